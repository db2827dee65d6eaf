/*
 * Checks that a second claim on the same name and folder fails and signals the first holder, while
 * a leftover socket file alone blocks no claim.
 */
#include "single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartHandsOver();
    void staleSocketIsTakenOver();
};

void TestInstance::laterStartHandsOver()
{
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("Quillbox"), dir.path());
    QVERIFY(first.Claim());
    QSignalSpy activated(&first, &SingleInstance::Activated);

    SingleInstance second(QStringLiteral("Quillbox"), dir.path());
    QVERIFY(!second.Claim());
    // wait() runs the event loop and passes only if the signal arrives meanwhile, not if it came
    // before.
    QVERIFY(activated.wait(5000));
}

void TestInstance::staleSocketIsTakenOver()
{
    // A crashed run leaves its socket file; no lock is held any more.
    QTemporaryDir dir;
    // A plain empty file plays the leftover; nothing listens behind it.
    QFile stale(dir.filePath(QStringLiteral("Quillbox.socket")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(QStringLiteral("Quillbox"), dir.path());
    QVERIFY(instance.Claim());
}

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
