/*
 * Runs a separate probe program for each case, because the misuse under test ends the process and
 * would take the test down with it. Probe passes the scenario's name and a database path, waits,
 * and returns how the program ended and what it wrote to standard error. One group of scenarios
 * must exit normally with code 0, the other must crash with a message that names the cause. Both
 * are skipped when the probe reports that it has no check to test.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A database connection used by a thread other than the one that opened it ends the program at
// once, naming the file: SQLite is opened without its own locking, so such a use would
// otherwise corrupt the connection without any error.
class TestConnectionThread : public QObject
{
    Q_OBJECT

private slots:
    void useOnTheOpeningThreadRuns_data();
    void useOnTheOpeningThreadRuns();
    void useOnAnotherThreadAborts_data();
    void useOnAnotherThreadAborts();

private:
    struct Run
    {
        QProcess::ExitStatus status = QProcess::NormalExit;
        int code = -1;
        QString err;
        bool checkMissing = false; // the probe was built without the check
    };
    Run Probe(const QString &which, const QString &database);
};

TestConnectionThread::Run TestConnectionThread::Probe(const QString &which, const QString &database)
{
    QProcess probe;
    // The macro has to expand to a string literal, the path of the probe, for QStringLiteral to
    // accept it.
    probe.start(QStringLiteral(QUILLBOX_CONNECTION_PROBE), {which, database});
    if (!probe.waitForFinished(60000))
        probe.kill();
    Run run;
    run.status = probe.exitStatus();
    run.code = probe.exitCode();
    run.err = QString::fromUtf8(probe.readAllStandardError());
    // Exit code 3 is how the probe says so. It counts only after a normal exit, as QProcess gives
    // no valid exit code for a crash.
    run.checkMissing = run.status == QProcess::NormalExit && run.code == 3;
    return run;
}

void TestConnectionThread::useOnTheOpeningThreadRuns_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("every use on one thread") << QStringLiteral("same-thread");
    // The check belongs to the open connection, not to the file: another thread may open the same
    // database once the first has closed it.
    QTest::newRow("closed, then opened and used by another thread") << QStringLiteral("reopened-on-other-thread");
}

void TestConnectionThread::useOnTheOpeningThreadRuns()
{
    QFETCH(QString, which);
    QTemporaryDir tmp;
    const Run run = Probe(which, tmp.filePath(QStringLiteral("Probe.db3")));
    if (run.checkMissing)
        QSKIP("The probe was built without the connection thread check (no assertions in this build)");
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.code == 0, qPrintable(run.err));
}

void TestConnectionThread::useOnAnotherThreadAborts_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("statement run") << QStringLiteral("exec-on-other-thread");
    QTest::newRow("prepared statement stepped") << QStringLiteral("step-on-other-thread");
    QTest::newRow("transaction begun") << QStringLiteral("transaction-on-other-thread");
    // Closing counts as a use too.
    QTest::newRow("closed") << QStringLiteral("closed-on-other-thread");
}

void TestConnectionThread::useOnAnotherThreadAborts()
{
    QFETCH(QString, which);
    QTemporaryDir tmp;
    const QString database = tmp.filePath(QStringLiteral("Probe.db3"));
    const Run run = Probe(which, database);
    if (run.checkMissing)
        QSKIP("The probe was built without the connection thread check (no assertions in this build)");
    QVERIFY2(run.status == QProcess::CrashExit, qPrintable(QStringLiteral("exit code %1: %2").arg(run.code).arg(run.err)));
    QVERIFY2(run.err.contains(QStringLiteral("sqlite_db.cpp")), qPrintable(run.err));
    // The path may be printed with native separators or with Qt's forward slashes; either is
    // accepted.
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(database)) || run.err.contains(database), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("thread other than the one that opened it")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestConnectionThread)
#include "tst_connection_thread.moc"
