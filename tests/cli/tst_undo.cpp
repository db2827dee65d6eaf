// Undo and the journal through quillbox-cli as a user runs it, on real APKs read by the
// real aapt; crashes are real too: the tool kills itself through its test hook.
#include "catalogue/journal.h"
#include "fixtures/apk_builder.h"
#include "fixtures/cli_runner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three files of one package: version code 3, and two copies of 5.
class Collection
{
public:
    // Writes the packages but does not scan them, so the tests run scan themselves before they
    // rename, clean or undo. b.apk and c.apk share package and version code but differ in content,
    // so both want the name v5.apk in a rename, and a clean-up finds files to move away.
    Collection()
    {
        QDir().mkpath(work);
        ApkRecipe recipe;
        recipe.package = QStringLiteral("com.p");
        recipe.label = QStringLiteral("Pad");
        for (const auto &[name, code, asset] : {std::tuple{"a.apk", 3, ""}, std::tuple{"b.apk", 5, ""},
                                                 std::tuple{"c.apk", 5, "other"}}) {
            recipe.versionCode = code;
            recipe.asset = QByteArray(asset);
            BuildApk(apps + QLatin1String(name), recipe);
        }
    }

    // Puts the work folder in front of the arguments. With killAfterMoves above 0 the tool kills
    // itself after that many moves; 0 leaves the variable unset and the run goes to its end.
    CliRun Run(const QStringList &args, int killAfterMoves = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (killAfterMoves > 0)
            env.insert(QStringLiteral("QUILLBOX_TEST_KILL_AFTER_MOVES"), QString::number(killAfterMoves));
        return RunCli(QStringList{QStringLiteral("--workdir"), work} + args, QString(), {}, env);
    }

    // Every file below the folder with its bytes' size, and every listed row's Id and path.
    QStringList State() const
    {
        // Starts the tool itself to list the rows. After a crash that start would already repair
        // things, so a test must look at the journal before it calls this.
        QStringList state;
        QDirIterator it(apps, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Folders are entered with size -1, so an empty folder left behind by a rename makes
            // two states differ as well.
            state << path + QLatin1Char(' ') + QString::number(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
        }
        const CliRun list = Run({QStringLiteral("list"), apps, QStringLiteral("--recurse")});
        // The first line is the heading and is dropped. Cell 1 is the Id, cell 7 the folder and
        // cell 6 the file name, joined to a full path.
        for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            state << QStringLiteral("row ") + cells.at(1) + QLatin1Char(' ') + cells.at(7) + cells.at(6);
        }
        // The order in which a folder is read is not fixed, so unsorted lists could differ with
        // nothing changed.
        state.sort();
        return state;
    }

    // Must stay the first member: the two paths below are made from it, and members are
    // initialised in the order of their declaration.
    QTemporaryDir tmp;
    QString work = tmp.filePath(QStringLiteral("work"));
    QString apps = tmp.filePath(QStringLiteral("apps/"));
};

// Sends each file to a folder named after its package, as com.p/v3.apk for a.apk, so that an undo
// also has a new folder to remove.
const QStringList RenameArgs(const QString &apps)
{
    return {QStringLiteral("rename"), apps, QStringLiteral("--pattern"), QStringLiteral("%apkpackage%/v%apkrevision%")};
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void undoAfterRenameAndCleanUp();
    void undoRefused_data();
    void undoRefused();
    void crashIsUndoneAtTheNextStart_data();
    void crashIsUndoneAtTheNextStart();
};

// Runs before the other tests, and a skip here skips them all, as none can scan without aapt.
void TestUndo::initTestCase()
{
    if (AaptPath().isEmpty())
        QSKIP("aapt is not installed");
}

void TestUndo::undoAfterRenameAndCleanUp()
{
    Collection c;
    QCOMPARE(c.Run({QStringLiteral("scan"), c.apps, QStringLiteral("--aapt"), AaptPath()}).code, 0);
    const QStringList original = c.State();
    // Makes sure that the state to compare with holds all three rows; an empty listing would match
    // another empty one.
    QCOMPARE(original.filter(QStringLiteral("row ")).size(), 3);

    CliRun r = c.Run(RenameArgs(c.apps));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QStringLiteral(" -> ")), 3);
    QVERIFY(c.State() != original);
    r = c.Run({QStringLiteral("undo")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading, one line for each of the three files and the closing count.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(QRegularExpression(QStringLiteral("^Undone: the rename of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(lines.first()).hasMatch(), qPrintable(lines.first()));
    QVERIFY(lines.contains(c.apps + QStringLiteral("com.p/v3.apk -> ") + c.apps + QStringLiteral("a.apk")));
    QCOMPARE(lines.last(), QStringLiteral("3 file(s) back at their old places."));
    QVERIFY(r.err.isEmpty());
    // Files, rows and the folder the rename made: all as before.
    QCOMPARE(c.State(), original);

    // Works on the files the undo has just put back, so it also shows that the catalogue is fit
    // for use after an undo. Of the three files one stays listed and two are moved away.
    r = c.Run({QStringLiteral("clean"), c.apps, QStringLiteral("--yes")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QStringLiteral(" -> ")), 2);
    QCOMPARE(c.State().filter(QStringLiteral("row ")).size(), 1);
    r = c.Run({QStringLiteral("undo")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Undone: the clean-up of ")));
    // The Ids are part of the state, so the rows of the two files must come back as they were and
    // not as new ones.
    QCOMPARE(c.State(), original);

    // Both are undone: a third undo has nothing left.
    r = c.Run({QStringLiteral("undo")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("Nothing to undo.\n"));
    r = c.Run({QStringLiteral("journal")});
    QCOMPARE(r.code, 0);
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading and the two operations, the older one first. An undo changes the state of its
    // operation and adds no line of its own.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QStringLiteral("Id\tTime\tKind\tFiles\tState"));
    const QRegularExpression row(QStringLiteral("^\\d+\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t(.*)$"));
    QCOMPARE(row.match(rows.at(1)).captured(1), QStringLiteral("rename\t3\tundone"));
    QCOMPARE(row.match(rows.at(2)).captured(1), QStringLiteral("clean-up\t2\tundone"));
}

// Both faults hit only one of the three files, so the refusal has to cover two files that could
// have gone back without trouble.
void TestUndo::undoRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file changed") << "change" << "com.p/v3.apk: the file has changed since it was moved";
    QTest::newRow("an old place taken") << "take" << "com.p/v3.apk: its old place is taken: ";
}

void TestUndo::undoRefused()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Collection c;
    QCOMPARE(c.Run({QStringLiteral("scan"), c.apps, QStringLiteral("--aapt"), AaptPath()}).code, 0);
    QCOMPARE(c.Run(RenameArgs(c.apps)).code, 0);
    // After the rename a.apk is free, so opening it to append creates a new file in the old place.
    // For the other fault the same byte is added to the moved file.
    QFile file(fault == QLatin1String("change") ? c.apps + QStringLiteral("com.p/v3.apk") : c.apps + QStringLiteral("a.apk"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    // Taken after the fault was made, so the comparison below shows what the refused undo did and
    // nothing else.
    const QStringList before = c.State();

    const CliRun r = c.Run({QStringLiteral("undo")});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral(" was not undone; nothing was moved:\n")), qPrintable(r.err));
    QVERIFY2(r.err.contains(c.apps + message), qPrintable(r.err));
    QCOMPARE(c.State(), before);
    // The operation still counts as done, so it can be undone once the cause is removed.
    QVERIFY(c.Run({QStringLiteral("journal")}).out.endsWith(QStringLiteral("\trename\t3\tdone\n")));
}

void TestUndo::crashIsUndoneAtTheNextStart_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("killAfter"); // moves
    QTest::newRow("rename, killed after the first of three moves") << "rename" << 1;
    QTest::newRow("rename, killed between the second and the third") << "rename" << 2;
    QTest::newRow("clean-up, killed between its two moves") << "clean" << 1;
    QTest::newRow("undo of a rename, killed after the first file went back") << "undo" << 1;
}

void TestUndo::crashIsUndoneAtTheNextStart()
{
    QFETCH(QString, command);
    QFETCH(int, killAfter);
    Collection c;
    QCOMPARE(c.Run({QStringLiteral("scan"), c.apps, QStringLiteral("--aapt"), AaptPath()}).code, 0);
    const QStringList original = c.State();
    QStringList args;
    if (command == QLatin1String("rename")) {
        args = RenameArgs(c.apps);
    } else if (command == QLatin1String("clean")) {
        args = {QStringLiteral("clean"), c.apps, QStringLiteral("--yes")};
    } else {
        // This rename runs to its end. Only the undo after it is killed, and its moves are counted
        // from one again.
        QCOMPARE(c.Run(RenameArgs(c.apps)).code, 0);
        args = {QStringLiteral("undo")};
    }

    QCOMPARE(c.Run(args, killAfter).code, -1);
    {
        // The journal knew of each move before it was made: the last file moved is at its new
        // place, and its entry says no more than that it was planned.
        Journal journal(c.work);
        // The last entry is the operation that was cut short. It is read here directly, before the
        // tool starts again and settles it.
        const JournalOperation cut = journal.Operations(true).last();
        QCOMPARE(cut.IsSettled(), false);
        if (command == QLatin1String("undo")) {
            QCOMPARE(cut.state, JournalOperation::State::Undoing);
            // One file went back before the kill, and it is the one moved last: an undo takes the
            // moves in reverse order.
            QVERIFY(QFile::exists(cut.Moves.last().From));
        } else {
            QCOMPARE(cut.state, JournalOperation::State::Running);
            // Moves are entered one by one, each just before it is made. Killed after 2 of 3, the
            // journal holds two, and the third is not mentioned.
            QCOMPARE(cut.Moves.size(), killAfter);
            QCOMPARE(cut.Moves.last().state, JournalMove::State::Planned);
            QVERIFY(QFile::exists(cut.Moves.last().To));
            QVERIFY(!QFile::exists(cut.Moves.last().From));
        }
    }

    // The next start, whatever its command, puts everything back first and says so.
    const CliRun next = c.Run({QStringLiteral("count"), c.apps});
    QCOMPARE(next.code, 0);
    QCOMPARE(next.out, QStringLiteral("3\n"));
    // A cut rename or clean-up is taken back, so only the moves made count: 1 or 2. A cut undo is
    // carried on to its end and reports all 3 files, also the one that was back before the kill.
    const QString said = command == QLatin1String("undo") ? QStringLiteral(" was cut short; it was finished: 3 file(s)")
                                                          : QStringLiteral(" was cut short; it was undone: %1 file(s)").arg(killAfter);
    QVERIFY2(next.err.contains(said), qPrintable(next.err));
    QCOMPARE(c.State(), original);
    const CliRun journal = c.Run({QStringLiteral("journal")});
    // The start before has settled the matter, so this one has nothing to repair and nothing to
    // report.
    QVERIFY(journal.err.isEmpty());
    QVERIFY2(journal.out.endsWith(command == QLatin1String("undo") ? QStringLiteral("\tundone\n") : QStringLiteral("\trolled back\n")),
             qPrintable(journal.out));
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
