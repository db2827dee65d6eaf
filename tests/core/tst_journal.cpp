// The journal and undo on a real catalogue and real files in a temporary work folder.
#include "catalogue/catalogue.h"
#include "catalogue/clean_up.h"
#include "catalogue/journal.h"
#include "catalogue/undo.h"
#include "fixtures/bound_query.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets QVariant hold an UndoProblem, which addColumn and QFETCH need for the problem column.
Q_DECLARE_METATYPE(UndoProblem)

namespace {

// A temporary work folder with a catalogue, its journal and an apps folder. Each test builds its
// own, so nothing carries over to the next test or data row.
class Fixture
{
public:
    Fixture() : apps(tmp.filePath(QStringLiteral("apps/"))) { QDir().mkpath(apps); }

    QString Path(const QString &relative) const { return tmp.filePath(relative); }

    // Makes missing parent folders and replaces the content of a file already there. The file is
    // closed on return, so the size and date read next are final.
    QString WriteFile(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // A present row of the file, as a scan stores it.
    qint64 AddRow(const QString &path, const QString &package, int revision)
    {
        const QFileInfo fi(path);
        // The hash is made from the path, not the content, and padded with zeros to 32 digits: it
        // only fills the column.
        BoundQuery(db.connection(),
                   QStringLiteral("INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, "
                                  "FileSize, FileDate, FileExists, SigningSchemes) VALUES (?, '1', ?, ?, ?, ?, ?, ?, ?, 1, 'unsigned')"),
                   {package, revision, package, fi.fileName(), Catalogue::FolderText(fi.absolutePath()),
                    QString::number(qHash(path), 16).rightJustified(32, QLatin1Char('0')), fi.size(),
                    Catalogue::FileDateText(path)});
        return db.connection().LastInsertRowId();
    }

    // Each row's path, by Id.
    QMap<qint64, QString> Rows()
    {
        QMap<qint64, QString> rows;
        // FilePath must end in a slash for the joined text to equal the paths that tests compare
        // it with.
        Sqlite::Statement st = db.connection().Prepare(QStringLiteral("SELECT Id, FilePath || FileName FROM Apps"));
        while (st.Step())
            rows.insert(st.Int(0), st.Text(1));
        return rows;
    }

    // Every file and folder below the work folder but the databases, with each file's bytes.
    QMap<QString, QByteArray> Tree() const
    {
        QMap<QString, QByteArray> tree;
        // Hidden entries count too, so a leftover copy whose name starts with a dot makes a
        // comparison fail, as does a folder that was made and not removed.
        QDirIterator it(apps, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            tree.insert(path, it.fileInfo().isDir() || !f.open(QIODevice::ReadOnly) ? QByteArray("<folder>") : f.readAll());
        }
        return tree;
    }

    // Oldest first and with undone operations included, as the tests rely on: last() is the
    // newest.
    QList<JournalOperation> Operations() { return db.journal().Operations(true); }

    // The order of the three members matters. apps and db are built from tmp, and destruction runs
    // backwards, so the catalogue is closed before its folder is deleted.
    QTemporaryDir tmp;
    QString apps;
    Catalogue db{tmp.path()};
};

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void renameThenUndoPutsFilesAndRowsBack();
    void undoGoesBackOneOperationAtATime();
    void cleanUpThenUndo_data();
    void cleanUpThenUndo();
    void undoRefusedLeavesEverything_data();
    void undoRefusedLeavesEverything();
    void goneFileIsLeftOut();
    void anotherProgramsOperationIsLeftAlone();
    void startPutsBackWhatACrashLeft();
};

void TestJournal::renameThenUndoPutsFilesAndRowsBack()
{
    Fixture fx;
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), "aaaa");
    const QString b = fx.WriteFile(QStringLiteral("apps/b.apk"), "bbbbb");
    const QString c = fx.WriteFile(QStringLiteral("apps/c.apk"), "cc");
    const qint64 ia = fx.AddRow(a, QStringLiteral("com.a"), 1);
    const qint64 ib = fx.AddRow(b, QStringLiteral("com.b"), 1);
    const qint64 ic = fx.AddRow(c, QStringLiteral("com.c"), 1);
    const QMap<QString, QByteArray> tree = fx.Tree();
    const QMap<qint64, QString> rows = fx.Rows();
    QVERIFY(!Journal::Exists(fx.tmp.path()));

    {
        // One run: a into folders made for it, b into the place a left, c stays.
        const JournalScope run(fx.db, JournalKind::Rename);
        QVERIFY(fx.db.RenameAppFile(ia, a, fx.apps + QStringLiteral("new/deep/x.apk")));
        QVERIFY(fx.db.RenameAppFile(ib, b, a));
        // A rename to the same path succeeds but moves nothing, so the journal holds two moves for
        // three calls.
        QVERIFY(fx.db.RenameAppFile(ic, c, c));
    }
    // Five bytes show that b's content now lies at a's path; a's own had four.
    QCOMPARE(QFile(a).size(), qint64(5));
    QCOMPARE(fx.Rows().value(ib), a);
    QList<JournalOperation> ops = fx.Operations();
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.first().Kind, JournalKind::Rename);
    QCOMPARE(StateText(ops.first()), QStringLiteral("done"));
    QCOMPARE(ops.first().Moves.size(), 2);
    QCOMPARE(ops.first().Moves.at(0).From, a);
    QCOMPARE(ops.first().Moves.at(0).To, fx.apps + QStringLiteral("new/deep/x.apk"));
    QCOMPARE(ops.first().Moves.at(0).Size, qint64(4));
    QCOMPARE(ops.first().Moves.at(0).RowId, ia);

    const std::optional<UndoResult> undone = UndoLastOperation(fx.db);
    // An empty optional means there was nothing to undo; a refused undo gives a result with
    // Refused set.
    QVERIFY(undone);
    QVERIFY(!undone->Refused);
    QCOMPARE(undone->BackCount(), 2);
    QCOMPARE(undone->LeftCount(), 0);
    // Newest first: b leaves a's place before a comes back to it.
    QCOMPARE(undone->Files.first().From, b);
    QVERIFY(undone->Files.first().Moved);
    // Every file with its bytes back, the folders the run made gone, every row as it was.
    QCOMPARE(fx.Tree(), tree);
    QCOMPARE(fx.Rows(), rows);
    ops = fx.Operations();
    QCOMPARE(StateText(ops.first()), QStringLiteral("undone"));
    QVERIFY(!UndoLastOperation(fx.db));
}

void TestJournal::undoGoesBackOneOperationAtATime()
{
    Fixture fx;
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), "a");
    const QString b = fx.WriteFile(QStringLiteral("apps/b.apk"), "b");
    const qint64 ia = fx.AddRow(a, QStringLiteral("com.a"), 1);
    const qint64 ib = fx.AddRow(b, QStringLiteral("com.b"), 1);
    // Outside a scope each rename that moves a file is an operation of its own.
    QVERIFY(fx.db.RenameAppFile(ia, a, fx.apps + QStringLiteral("a1.apk")));
    QVERIFY(fx.db.RenameAppFile(ib, b, fx.apps + QStringLiteral("b1.apk")));
    // This one moves nothing, so it adds no operation: three calls, two entries.
    QVERIFY(fx.db.RenameAppFile(ib, fx.apps + QStringLiteral("b1.apk"), fx.apps + QStringLiteral("b1.apk")));
    QCOMPARE(fx.Operations().size(), 2);

    std::optional<UndoResult> undone = UndoLastOperation(fx.db);
    QVERIFY(undone && !undone->Refused);
    // The newest goes first: b is back while a still has its new name.
    QCOMPARE(undone->Operation.Id, fx.Operations().last().Id);
    QVERIFY(QFile::exists(b));
    QVERIFY(QFile::exists(fx.apps + QStringLiteral("a1.apk")));
    undone = UndoLastOperation(fx.db);
    QVERIFY(undone && !undone->Refused);
    QVERIFY(QFile::exists(a));
    QCOMPARE(fx.Rows().value(ia), a);
    QCOMPARE(fx.Rows().value(ib), b);
    QVERIFY(!UndoLastOperation(fx.db));
    for (const JournalOperation &op : fx.Operations())
        QCOMPARE(StateText(op), QStringLiteral("undone"));
}

void TestJournal::cleanUpThenUndo_data()
{
    QTest::addColumn<bool>("surplusThere"); // a surplus folder with a file of a clashing name before
    QTest::newRow("surplus folder made by the clean-up") << false;
    QTest::newRow("surplus folder there before, with a taken name") << true;
}

// Cleans up four files, three of com.p (revisions 3, 5 and 5) and one of com.q. Two move and two
// stay listed, then one undo has to restore files, rows and list.
void TestJournal::cleanUpThenUndo()
{
    QFETCH(bool, surplusThere);
    Fixture fx;
    fx.AddRow(fx.WriteFile(QStringLiteral("apps/p3.apk"), "3"), QStringLiteral("com.p"), 3);
    fx.AddRow(fx.WriteFile(QStringLiteral("apps/games/p5a.apk"), "5a"), QStringLiteral("com.p"), 5);
    fx.AddRow(fx.WriteFile(QStringLiteral("apps/games/p5b.apk"), "5b"), QStringLiteral("com.p"), 5);
    fx.AddRow(fx.WriteFile(QStringLiteral("apps/q.apk"), "q"), QStringLiteral("com.q"), 1);
    // This file gets no row, and its bytes differ from those of apps/p3.apk, so the comparison of
    // trees would show it overwritten. Without it, the same comparison requires the folder made by
    // the clean-up to be gone.
    if (surplusThere)
        fx.WriteFile(QStringLiteral("apps/surplus_files/p3.apk"), "clash");
    const QMap<QString, QByteArray> tree = fx.Tree();
    const QMap<qint64, QString> rows = fx.Rows();
    const AppRows before = fx.db.GetAppList({.Folder = fx.apps, .IncludeSubfolders = true});

    const QList<CleanUpMove> moves = CleanUpFiles(fx.db, before, fx.apps);
    QCOMPARE(moves.size(), 2);
    QCOMPARE(fx.db.GetAppList({.Folder = fx.apps, .IncludeSubfolders = true}).size(), 2);
    const QList<JournalOperation> ops = fx.Operations();
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.first().Kind, JournalKind::CleanUp);
    QCOMPARE(ops.first().Moves.size(), 2);

    const std::optional<UndoResult> undone = UndoLastOperation(fx.db);
    QVERIFY(undone && !undone->Refused);
    QCOMPARE(undone->BackCount(), 2);
    QCOMPARE(fx.Tree(), tree);
    QCOMPARE(fx.Rows(), rows);
    const AppRows after = fx.db.GetAppList({.Folder = fx.apps, .IncludeSubfolders = true});
    QCOMPARE(after.size(), before.size());
    // Compared by position, so the order has to come back too; the size check above keeps at() in
    // range.
    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(after.at(i).Id, before.at(i).Id);
        QCOMPARE(after.at(i).FilePath + after.at(i).FileName, before.at(i).FilePath + before.at(i).FileName);
        QCOMPARE(after.at(i).Status(), before.at(i).Status());
    }
}

// The fault text picks a branch in the test; a text other than grow, touch or replace ends in the
// last branch, which takes the old place.
void TestJournal::undoRefusedLeavesEverything_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<UndoProblem>("problem");
    QTest::newRow("the file grew") << "grow" << UndoProblem::Changed;
    QTest::newRow("the file got another date") << "touch" << UndoProblem::Changed;
    QTest::newRow("another file of the same size in its place") << "replace" << UndoProblem::Changed;
    QTest::newRow("its old place is taken") << "take" << UndoProblem::PlaceTaken;
}

// Undo is all or nothing here, so both files must be checked before either moves. Had it moved
// files as it went, y would be back at b by the time the fault on x was found.
void TestJournal::undoRefusedLeavesEverything()
{
    QFETCH(QString, fault);
    QFETCH(UndoProblem, problem);
    Fixture fx;
    // Both contents have four bytes, and so has the "zzzz" written later, so the replaced file
    // can't be told by its size.
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), "aaaa");
    const QString b = fx.WriteFile(QStringLiteral("apps/b.apk"), "bbbb");
    const qint64 ia = fx.AddRow(a, QStringLiteral("com.a"), 1);
    const qint64 ib = fx.AddRow(b, QStringLiteral("com.b"), 1);
    const QString x = fx.apps + QStringLiteral("x.apk");
    const QString y = fx.apps + QStringLiteral("y.apk");
    {
        const JournalScope run(fx.db, JournalKind::Rename);
        QVERIFY(fx.db.RenameAppFile(ia, a, x));
        QVERIFY(fx.db.RenameAppFile(ib, b, y));
    }
    // The fault is on the first file: the second, which would go back first, stays too.
    if (fault == QLatin1String("grow")) {
        QFile f(x);
        QVERIFY(f.open(QIODevice::Append));
        f.write("!");
    } else if (fault == QLatin1String("touch")) {
        QFile f(x);
        // ReadWrite keeps the content, where WriteOnly would cut the file to nothing and change
        // its size as well as its date.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QFileInfo(x).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
    } else if (fault == QLatin1String("replace")) {
        QVERIFY(QFile::remove(x));
        fx.WriteFile(QStringLiteral("apps/x.apk"), "zzzz");
    } else {
        fx.WriteFile(QStringLiteral("apps/a.apk"), "mine");
    }
    // Taken after the fault, so they show what the undo did and not what the test did.
    const QMap<QString, QByteArray> tree = fx.Tree();
    const QMap<qint64, QString> rows = fx.Rows();

    const std::optional<UndoResult> refused = UndoLastOperation(fx.db);
    QVERIFY(refused);
    QVERIFY(refused->Refused);
    QCOMPARE(refused->BackCount(), 0);
    QCOMPARE(refused->Files.size(), 2);
    // Newest first, so y heads the list. From and To keep the direction of the recorded move: To
    // is where the file lies now. y has no problem of its own and still stays.
    QCOMPARE(refused->Files.at(0).To, y);
    QCOMPARE(refused->Files.at(0).Problem, UndoProblem::None);
    QCOMPARE(refused->Files.at(1).To, x);
    QCOMPARE(refused->Files.at(1).Problem, problem);
    QCOMPARE(fx.Tree(), tree);
    QCOMPARE(fx.Rows(), rows);
    // Still done, so the same operation can be undone later; the take case goes on to do that.
    QCOMPARE(StateText(fx.Operations().first()), QStringLiteral("done"));

    // Once the old place is free again, the undo goes through.
    if (fault == QLatin1String("take")) {
        QVERIFY(QFile::remove(a));
        const std::optional<UndoResult> undone = UndoLastOperation(fx.db);
        QVERIFY(undone && !undone->Refused);
        QCOMPARE(fx.Rows().value(ia), a);
        QCOMPARE(fx.Rows().value(ib), b);
        QVERIFY(!QFile::exists(x) && !QFile::exists(y));
    }
}

// A file that is missing doesn't block the undo, unlike one that has changed: the rest goes back
// without it.
void TestJournal::goneFileIsLeftOut()
{
    Fixture fx;
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), "a");
    const QString b = fx.WriteFile(QStringLiteral("apps/b.apk"), "b");
    const qint64 ia = fx.AddRow(a, QStringLiteral("com.a"), 1);
    const qint64 ib = fx.AddRow(b, QStringLiteral("com.b"), 1);
    {
        const JournalScope run(fx.db, JournalKind::Rename);
        QVERIFY(fx.db.RenameAppFile(ia, a, fx.apps + QStringLiteral("x.apk")));
        QVERIFY(fx.db.RenameAppFile(ib, b, fx.apps + QStringLiteral("y.apk")));
    }
    QVERIFY(QFile::remove(fx.apps + QStringLiteral("y.apk")));
    const std::optional<UndoResult> undone = UndoLastOperation(fx.db);
    QVERIFY(undone && !undone->Refused);
    QCOMPARE(undone->Files.at(0).Problem, UndoProblem::Gone);
    QCOMPARE(undone->BackCount(), 1);
    // The gone file counts neither as back nor as left, so the two files give counts of 1 and 0.
    QCOMPARE(undone->LeftCount(), 0);
    QVERIFY(QFile::exists(a));
    QVERIFY(!QFile::exists(b));
    QCOMPARE(fx.Rows().value(ia), a);
    QCOMPARE(StateText(fx.Operations().first()), QStringLiteral("undone"));
}

// A second JournalLock stands for another program at work. While it is held, renames and undo
// throw and settling leaves the running operation alone; once it is released, the same operation
// counts as interrupted.
void TestJournal::anotherProgramsOperationIsLeftAlone()
{
    Fixture fx;
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), "a");
    const qint64 ia = fx.AddRow(a, QStringLiteral("com.a"), 1);
    QVERIFY(fx.db.RenameAppFile(ia, a, fx.apps + QStringLiteral("x.apk")));
    // Another program opens an operation and holds the work folder.
    Journal other(fx.tmp.path());
    const qint64 running = other.Begin(JournalKind::Rename);
    auto held = std::make_unique<JournalLock>(fx.tmp.path());
    QVERIFY(held->IsHeld());

    QVERIFY_THROWS_EXCEPTION(JournalBusyError, fx.db.RenameAppFile(ia, fx.apps + QStringLiteral("x.apk"), a));
    QVERIFY_THROWS_EXCEPTION(JournalBusyError, UndoLastOperation(fx.db));
    // No exception here, unlike the two calls above: an operation under a held lock is work in
    // progress, not what a crash left.
    QVERIFY(SettleInterrupted(fx.db).isEmpty());
    QVERIFY(QFile::exists(fx.apps + QStringLiteral("x.apk")));
    QCOMPARE(fx.Rows().value(ia), fx.apps + QStringLiteral("x.apk"));
    QCOMPARE(fx.Operations().last().state, JournalOperation::State::Running);
    QVERIFY(Journal::HasUnsettled(fx.tmp.path()));

    // Its program ended without moving a file: the empty operation goes at the next start.
    held.reset();
    // The list is empty again, but for another reason: the operation had no moves, so it is
    // removed without a result, as the lookup below confirms.
    QVERIFY(SettleInterrupted(fx.db).isEmpty());
    QVERIFY(!Journal::HasUnsettled(fx.tmp.path()));
    QVERIFY(!other.Operation(running));
    QVERIFY(UndoLastOperation(fx.db));
    QCOMPARE(fx.Rows().value(ia), a);
}

// Leaves four moves of one operation at four different stages and has SettleInterrupted bring them
// all back. The second Journal plays the program that crashed: its operation is begun and never
// finished, and no lock is held.
void TestJournal::startPutsBackWhatACrashLeft()
{
    // The states a crash leaves between two moves, as the journal and the files show them;
    // the crash itself is in the command-line suite.
    Fixture fx;
    const QString done = fx.WriteFile(QStringLiteral("apps/done.apk"), "done");
    const QString moved = fx.WriteFile(QStringLiteral("apps/moved.apk"), "moved");
    const QString copied = fx.WriteFile(QStringLiteral("apps/copied.apk"), "copied");
    const QString planned = fx.WriteFile(QStringLiteral("apps/planned.apk"), "planned");
    const qint64 iDone = fx.AddRow(done, QStringLiteral("com.d"), 1);
    const qint64 iMoved = fx.AddRow(moved, QStringLiteral("com.m"), 1);
    const qint64 iCopied = fx.AddRow(copied, QStringLiteral("com.c"), 1);
    const qint64 iPlanned = fx.AddRow(planned, QStringLiteral("com.p"), 1);
    const QMap<QString, QByteArray> tree = fx.Tree();
    const QMap<qint64, QString> rows = fx.Rows();
    const QString to = fx.apps + QStringLiteral("to/");
    {
        Journal journal(fx.tmp.path());
        const qint64 op = journal.Begin(JournalKind::CleanUp);
        // Moved, its row and its entry written.
        const qint64 m1 = journal.AddMove(op, iDone, done, to + QStringLiteral("done.apk"), FileStamp::Of(done), to);
        QVERIFY(QDir().mkpath(to));
        QCOMPARE(MoveFileNoReplace(done, to + QStringLiteral("done.apk")), MoveResult::Moved);
        QVERIFY(fx.db.MoveRowPath(iDone, done, to + QStringLiteral("done.apk")));
        journal.SetMoveState(m1, JournalMove::State::Moved);
        // Moved, but neither its row nor its entry knows.
        journal.AddMove(op, iMoved, moved, to + QStringLiteral("moved.apk"), FileStamp::Of(moved));
        QCOMPARE(MoveFileNoReplace(moved, to + QStringLiteral("moved.apk")), MoveResult::Moved);
        // A copy to another file system that had taken its name when the source was still there:
        // the same bytes and time.
        const QDateTime time(QDate(2020, 5, 4), QTime(3, 2, 1));
        // Now both names exist and the source was never lost, so settling has to drop the copy and
        // keep the original.
        QVERIFY(QFile::copy(copied, to + QStringLiteral("copied.apk")));
        for (const QString &path : QStringList{copied, to + QStringLiteral("copied.apk")}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        // Recorded after the times are set, as a stamp taken earlier would not match the file.
        // Tree() holds no times, so the final comparison is not upset.
        journal.AddMove(op, iCopied, copied, to + QStringLiteral("copied.apk"), FileStamp::Of(copied));
        // Written, not yet moved: a copy of it begun and cut short.
        journal.AddMove(op, iPlanned, planned, to + QStringLiteral("planned.apk"), FileStamp::Of(planned));
        // Four of the seven bytes of "planned". No journal entry has this name, yet the file has
        // to be gone for the trees to match.
        fx.WriteFile(QStringLiteral("apps/to/.quillbox-copy-Ab12Cd"), "plan");
    }
    const QList<UndoResult> settled = SettleInterrupted(fx.db);
    QCOMPARE(settled.size(), 1);
    // The four include the two whose source never left its place.
    QCOMPARE(settled.first().BackCount(), 4);
    QCOMPARE(settled.first().LeftCount(), 0);
    QCOMPARE(fx.Tree(), tree);
    QCOMPARE(fx.Rows(), rows);
    QCOMPARE(fx.Operations().first().state, JournalOperation::State::RolledBack);
    QCOMPARE(StateText(fx.Operations().first()), QStringLiteral("rolled back"));
    QVERIFY(!Journal::HasUnsettled(fx.tmp.path()));
    // A rolled-back operation is settled and is not offered for undo.
    QVERIFY(!UndoLastOperation(fx.db));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
