/*
 * Drives the scan, fetch and report dialogs as a user would and checks what they show, return and
 * store. StartScan and StartFetch return when the dialog has closed, so a test that must act
 * meanwhile queues conditions and actions in Steps, starts it, and only then starts the dialog;
 * the dialog's own event loop polls them. A ScriptedPrompt set up beforehand holds the message
 * boxes a test expects and is asked at the end whether they came. The fixtures give each test its
 * own temporary folder, which the dialog under test shares with the database objects the test
 * queries afterwards. Scans run real or scripted aapt processes, and fetches talk to local
 * servers, so both results and failures are under the test's control.
 */
#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "catalogue/scan_dialog.h"
#include "common/elided_label.h"
#include "common/progress_clock.h"
#include "common/report_dialog.h"
#include "fixtures/apk_builder.h"
#include "fixtures/store_server.h"
#include "fixtures/closed_port.h"
#include "gui/scripted_prompt.h"
#include "store/store_details.h"
#include "store/fetch_dialog.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Steps that run while a modal dialog is up, from its own event loop: each
// waits for its condition, then acts. A condition that never comes fails the
// test.
class Steps : public QObject
{
public:
    // Returns the object itself so calls can be chained. Steps run in the order added, and the
    // lambdas often hold references to locals of the test, which must outlive the event loop that
    // runs them.
    Steps &Then(std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.append({std::move(ready), std::move(act)});
        return *this;
    }
    // Call it once, just before the blocking StartScan or StartFetch: the timer fires only while
    // an event loop runs, and a second call would connect Poll twice. The first step's time limit
    // counts from here.
    void Start()
    {
        m_deadline = QDeadlineTimer(StepTimeoutMs);
        // Connecting by member pointer works without Q_OBJECT, so this class needs no moc run.
        connect(&m_timer, &QTimer::timeout, this, &Steps::Poll);
        m_timer.start(10);
    }
    // True once no step is left to start, which includes the time the last action is still
    // running. Tests check it after the dialog returns, to catch a dialog that closed before its
    // steps had their turn.
    bool Done() const { return m_steps.isEmpty(); }

private:
    static constexpr int StepTimeoutMs = 120000;

    // Runs at most one step per tick, so events are handled between an action and the test of the
    // next condition.
    void Poll()
    {
        if (m_steps.isEmpty()) {
            m_timer.stop();
            return;
        }
        if (!m_steps.first().first()) {
            // The limit is looked at only after the condition has failed, so a condition that
            // comes true late but before this poll still counts.
            if (m_deadline.hasExpired()) {
                QTest::qFail("a step waited in vain", __FILE__, __LINE__);
                // Dropping the remaining steps makes Done() true and lets the next tick stop the
                // timer. The failure is already recorded by qFail, so the test does not pass
                // because of it.
                m_steps.clear();
            }
            return;
        }
        // Taken off the list before it runs, since an action may spin the event loop or close the
        // dialog. A QVERIFY that fails inside an action leaves only that lambda, not the test
        // function.
        const auto act = m_steps.takeFirst().second;
        act();
        // Each step gets the full limit, counted from the end of the action before it, so a slow
        // action does not use up the next one's time.
        m_deadline = QDeadlineTimer(StepTimeoutMs);
    }

    QList<std::pair<std::function<bool()>, std::function<void()>>> m_steps;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
};

// A missing label comes back as a readable text instead of a crash, so the comparison that fails
// names the label it did not find.
QString LabelText(const QWidget &dialog, const char *name)
{
    const auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QString::fromLatin1(name));
}

// Reads the unshortened text, since what an ElidedLabel displays depends on its width. A missing
// label gives an empty string, so a step waiting for a certain item would run into its time limit.
QString ItemText(const QWidget &dialog, const char *name)
{
    const auto *label = dialog.findChild<ElidedLabel *>(QString::fromLatin1(name));
    return label ? label->FullText() : QString();
}

// Null when the dialog has no child of that name; the callers use the result without a check. The
// same button serves as Cancel during the work and as Close after it, so tests tell the two apart
// by its text.
QPushButton *Button(const QWidget &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("Button"));
}

// The ways a user can ask a dialog to go away. They take different paths through Qt: a button
// click, a key event handled by the dialog, and a close event.
enum class CloseBy { Button, Escape, CloseBox };

// Only asks. While a worker is running the dialog is expected to stay visible when this returns,
// and to close later.
void RequestClose(QDialog &dialog, CloseBy how)
{
    switch (how) {
    case CloseBy::Button:
        Button(dialog)->click();
        break;
    case CloseBy::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case CloseBy::CloseBox:
        dialog.close();
        break;
    }
}

// Records whether the worker was still running when the dialog closed.
struct CloseWatch
{
    // Connect before asking the dialog to close, or the signal could be missed. The lambda keeps a
    // pointer to this object, so it must stay in place for as long as the dialog can finish.
    void Watch(QDialog &dialog, QThread *worker)
    {
        m_worker = worker;
        QObject::connect(&dialog, &QDialog::finished, &dialog, [this] {
            closed = true;
            // The worker deletes itself, so it may be gone by now; the QPointer is then null and
            // that counts as not running.
            runningAtClose = m_worker && m_worker->isRunning();
        });
    }
    QPointer<QThread> m_worker;
    // Needed beside runningAtClose, which is false from the start and so proves nothing unless the
    // dialog is known to have finished.
    bool closed = false;
    bool runningAtClose = false;
};

// A catalogue and icon store in a temporary working folder, a folder of APKs,
// and the main window's refill counted.
struct ScanFixture
{
    // The folder path gets a trailing slash because file names are simply appended to it. The
    // parameter lets a test choose a folder name long enough to force shortening.
    ScanFixture(const QString &folderName = QStringLiteral("apps"))
        : apps(tmp.filePath(folderName) + QLatin1Char('/')), catalogue(tmp.path()), icons(tmp.path())
    {
        QDir().mkpath(apps);
        catalogue.SetIconStore(&icons);
    }

    // The package name comes from the file name up to its first dot: "a.apk" becomes
    // com.example.a. Files whose names differ only after that dot would share a package.
    QString Apk(const QString &name, int versionCode = 1)
    {
        ApkRecipe recipe;
        recipe.package = QStringLiteral("com.example.") + QFileInfo(name).baseName();
        recipe.versionCode = versionCode;
        BuildApk(apps + name, recipe);
        return apps + name;
    }

    // Writes a shell script that stands in for aapt and makes it executable by its owner. The path
    // is fixed, so a second call in the same fixture replaces the first script.
    QString FakeAapt(const QString &body)
    {
        const QString path = tmp.filePath(QStringLiteral("fake-aapt"));
        WriteBytes(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    // The callback counts into this fixture, so the fixture must outlive the dialog that gets it.
    // Tests declare it first for that reason.
    std::function<void()> FillGrid()
    {
        return [this] { ++fills; };
    }

    // Counts the catalogue rows whose file is marked as existing, read through the fixture's own
    // connection and not through the dialog.
    qint64 PresentRows()
    {
        return catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileExists <> 0"))
            .toLongLong();
    }

    // Must stay the first member: the others are built from its path, and as members are destroyed
    // in reverse order, the folder is removed only after the catalogue and icon store are gone.
    QTemporaryDir tmp;
    QString apps;
    Catalogue catalogue;
    IconStore icons;
    QWidget owner;
    int fills = 0;
};

// A store database and icon store in a temporary working folder, and the main
// window's refill counted.
struct FetchFixture
{
    FetchFixture() : play(tmp.path()), icons(tmp.path()) {}

    std::function<void()> FillGrid()
    {
        return [this] { ++fills; };
    }

    // Declared first for the same reason as in ScanFixture: the database objects open in this
    // folder and must be gone before it is removed.
    QTemporaryDir tmp;
    StoreDetails play;
    IconStore icons;
    QWidget owner;
    int fills = 0;
};

// A small page with the fields a details page carries, such as rating, price, category, version
// and description. Only the title varies, so each package can be given a page of its own.
QByteArray StorePage(const QString &title)
{
    return QStringLiteral("<html><head>\n"
                          "<meta itemprop=\"ratingValue\" content=\"4.1\"><meta itemprop=\"ratingCount\" content=\"12\">\n"
                          "<meta itemprop=\"price\" content=\"0\">\n"
                          "</head><body>\n"
                          "<div class=\"document-title\" itemprop=\"name\"><div>%1</div></div>\n"
                          "<a class=\"document-subtitle category\" href=\"/store/apps/category/TOOLS\">Tools</a>\n"
                          "<div itemprop=\"softwareVersion\"> 1.0 </div>\n"
                          "<div class=\"id-app-orig-desc\">A tool.</div>\n"
                          "</body></html>\n")
        .arg(title)
        .toUtf8();
}

// A loopback port that takes connections and never answers them, until it is closed.
class MuteServer
{
public:
    // Listens without ever calling accept. The kernel completes the handshake for connections
    // waiting in the queue, so a client connects, sends its request and then waits for an answer.
    MuteServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads back which.
        // If any of the three calls fails, m_port stays 0.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 && ::listen(m_fd, 16) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~MuteServer() { Close(); }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Resets the waiting connections and refuses new ones.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the socket as closed, so the destructor does not close the same number again after
        // a test has called Close() itself.
        m_fd = -1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

// Lets CloseBy be a column of test data. The macro specialises a template and has to stand at
// global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(CloseBy)

class TestProgressDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for
    // the one it is named after. QFETCH must use the column's exact name and type.
    void clockAndEstimate_data();
    void clockAndEstimate();
    void scanListsFailedFileWithReason_data();
    void scanListsFailedFileWithReason();
    void secondScanCountsKnownUnreadable();
    void scanEndMessage_data();
    void scanEndMessage();
    void cancelDuringScanClosesAfterTheEnd_data();
    void cancelDuringScanClosesAfterTheEnd();
    void fetchStoresDetailsAndListsFailures();
    void notListedIsNoFailure_data();
    void notListedIsNoFailure();
    void unreachableStoreIsSaidOnce();
    void cancelDuringFetchClosesAfterTheEnd_data();
    void cancelDuringFetchClosesAfterTheEnd();
    void reportOfManyFilesFitsTheScreen();
    void reportShowsExtraOnRequest();
};

void TestProgressDialogs::clockAndEstimate_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("estimate"); // empty: none

    QTest::newRow("at the start") << qint64(0) << 0 << 0 << u"00:00:00"_qs << QString();
    // Part seconds are cut off, not rounded: 3999 ms shows as 3 s. With no item finished there is
    // no pace to go by, hence no estimate.
    QTest::newRow("first item still running") << qint64(3999) << 0 << 12 << u"00:00:03"_qs << QString();
    // Five items in 50 s make 10 s each; the 15 left take 150 s, which is 00:02:30.
    QTest::newRow("5 of 20 after 50 s") << qint64(50000) << 5 << 20 << u"00:00:50"_qs << u"00:02:30"_qs;
    QTest::newRow("all done") << qint64(10000) << 4 << 4 << u"00:00:10"_qs << u"00:00:00"_qs;
    // 25 h and 61 s are 90061 s. Less one day of 86400 s that leaves 3661 s, shown as 01:01:01.
    // With one of two items done, the time left equals the time spent and wraps alike.
    QTest::newRow("longer than a day wraps") << qint64((25 * 3600 + 61) * 1000) << 1 << 2 << u"01:01:01"_qs
                                             << u"01:01:01"_qs;
}

void TestProgressDialogs::clockAndEstimate()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, position);
    QFETCH(int, total);
    QFETCH(QString, clock);
    QFETCH(QString, estimate);
    QCOMPARE(ClockText(elapsed), clock);
    const auto left = EstimateTimeLeft(elapsed, position, total);
    // No estimate is turned into an empty string to match the empty column, which keeps it apart
    // from an estimate of zero, shown as 00:00:00.
    QCOMPARE(left ? ClockText(*left) : QString(), estimate);
}

void TestProgressDialogs::scanListsFailedFileWithReason_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("interactive") << true;
    QTest::newRow("automatic") << false;
}

void TestProgressDialogs::scanListsFailedFileWithReason()
{
    QFETCH(bool, interactive);
    // A long folder name: the file label must shorten it, not widen the dialog.
    ScanFixture fx(QStringLiteral("apps-") + QString(150, QLatin1Char('x')));
    fx.Apk(QStringLiteral("a.apk"));
    fx.Apk(QStringLiteral("c.apk"));
    const QString broken = fx.apps + QStringLiteral("b.apk");
    WriteBytes(broken, "This is no package.\n");

    // An automatic scan names the file in no box: it runs at every start,
    // and an unreadable file stays unreadable.
    ScriptedPrompt prompt;
    // In the automatic row nothing is announced to the prompt, so a box there would be one too
    // many.
    if (interactive)
        prompt.ExpectMessage(u"Reading Files..."_qs, u"Done: 2 read, 1 failed\r\nThe following file(s) failed to process: \r\n"_qs
                                                         + broken + u": aapt printed nothing"_qs);
    ScanDialog dialog(&fx.owner, fx.tmp.path(), fx.FillGrid());
    Steps steps;
    QString clock;
    if (interactive) {
        // It stays open at the end until the user closes it, with the clock stopped.
        steps.Then([&] { return dialog.CanCloseNow(); }, [&] {
            QVERIFY(dialog.isVisible());
            // The main window is refilled as soon as the scan ends, while the dialog is still
            // open. The same count after closing shows that closing does not refill it again.
            QCOMPARE(fx.fills, 1);
            QCOMPARE(Button(dialog)->text(), u"&Close"_qs);
            QVERIFY(Button(dialog)->isEnabled());
            QCOMPARE(LabelText(dialog, "LabelWait"), u"Done: 2 read, 1 failed"_qs);
            clock = LabelText(dialog, "LabelTimeElapsed");
            // qWait keeps events running, so a clock still ticking would go on. The text shows
            // whole seconds, and 2.2 s is long enough for it to change at least twice.
            QTest::qWait(2200);
            QCOMPARE(LabelText(dialog, "LabelTimeElapsed"), clock);
            Button(dialog)->click();
        });
    }
    steps.Start();
    const ScanOutcome outcome = dialog.StartScan(fx.apps, false, interactive, {AaptPath(), false, 0});

    QVERIFY(steps.Done());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(fx.fills, 1);
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(outcome.FailedFiles.size(), 1);
    // Only the start is compared, because the reason may go on after these words.
    QVERIFY(outcome.FailedFiles.first().startsWith(broken + u": aapt printed nothing"_qs));
    QCOMPARE(outcome.EndText, u"Done: 2 read, 1 failed"_qs);
    QVERIFY(outcome.ErrorMessage.isEmpty());
    // The two readable packages have rows; the broken file adds none that counts as present. The
    // progress text still ends at 3 of 3, since a failed file is a file dealt with.
    QCOMPARE(fx.PresentRows(), qint64(2));
    QCOMPARE(LabelText(dialog, "LabelProgress"), u"3 / 3"_qs);

    const auto *fileLabel = dialog.findChild<ElidedLabel *>(u"LabelFileName"_qs);
    QVERIFY(fileLabel->FullText().startsWith(fx.apps));
    // U+2026 is the ellipsis. Together with the next check it shows that the folder part was
    // shortened and the file name kept whole, so the user can still see which file is being read.
    QVERIFY(fileLabel->text().contains(QChar(0x2026)));
    QVERIFY(fileLabel->text().endsWith(QFileInfo(fileLabel->FullText()).fileName()));
    QVERIFY(dialog.width() < 700);
    // With automatic detection, a file name containing something like a tag could be drawn as rich
    // text.
    QCOMPARE(fileLabel->textFormat(), Qt::PlainText);
}

// A file reported as failed once is not reported again while it stays as it is: counted, listed on request.
void TestProgressDialogs::secondScanCountsKnownUnreadable()
{
    ScanFixture fx;
    fx.Apk(QStringLiteral("a.apk"));
    fx.Apk(QStringLiteral("c.apk"));
    const QString broken = fx.apps + QStringLiteral("b.apk");
    WriteBytes(broken, "This is no package.\n");
    {
        // The first scan has its own dialog, destroyed before the second one is made. What it
        // learned about the broken file can therefore reach the second scan only through the
        // working folder.
        ScanDialog first(&fx.owner, fx.tmp.path(), fx.FillGrid());
        QCOMPARE(first.StartScan(fx.apps, false, false, {AaptPath(), false, 0}).FailedFiles.size(), 1);
    }

    ScriptedPrompt prompt;
    prompt.ExpectMessage(u"Reading Files..."_qs, u"Done: 2 read, 0 failed\r\n1 file known to be unreadable\r\n"_qs + broken
                                                     + u": aapt printed nothing"_qs);
    ScanDialog dialog(&fx.owner, fx.tmp.path(), fx.FillGrid());
    Steps steps;
    steps.Then([&] { return dialog.CanCloseNow(); }, [&] {
        QCOMPARE(LabelText(dialog, "LabelWait"), u"Done: 2 read, 0 failed, 1 file known to be unreadable"_qs);
        Button(dialog)->click();
    });
    steps.Start();
    const ScanOutcome outcome = dialog.StartScan(fx.apps, false, true, {AaptPath(), false, 0});
    QVERIFY(steps.Done());
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QVERIFY(outcome.FailedFiles.isEmpty());
    QCOMPARE(outcome.KnownUnreadable.size(), 1);
    // The known file must not appear under the heading for new failures. As nothing newly failed,
    // the box is a plain notice and not a warning.
    QVERIFY(!prompt.Messages().constFirst().contains(u"failed to process"_qs));
    QCOMPARE(prompt.Shown().constFirst().Icon, QMessageBox::Information);
}

void TestProgressDialogs::scanEndMessage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("message"); // empty: no box

    // Finding nothing to do is worth a box only when the user asked for the scan. A missing folder
    // or a tool that cannot run is reported in both modes. The texts are openings, as a path or
    // reason follows.
    QTest::newRow("empty folder, interactive") << u"empty"_qs << true << u"No changes detected."_qs;
    QTest::newRow("empty folder, automatic") << u"empty"_qs << false << QString();
    QTest::newRow("missing folder, interactive") << u"missing"_qs << true << u"The folder does not exist: "_qs;
    QTest::newRow("missing folder, automatic") << u"missing"_qs << false << u"The folder does not exist: "_qs;
    QTest::newRow("no aapt, interactive") << u"no aapt"_qs << true << u"The scan stopped on an error: "_qs;
    QTest::newRow("no aapt, automatic") << u"no aapt"_qs << false << u"The scan stopped on an error: "_qs;
}

void TestProgressDialogs::scanEndMessage()
{
    QFETCH(QString, folder);
    QFETCH(bool, interactive);
    QFETCH(QString, message);
    ScanFixture fx;
    const QString path = folder == u"missing"_qs ? fx.tmp.filePath(u"gone/"_qs) : fx.apps;
    QString aapt = AaptPath();
    if (folder == u"no aapt"_qs) {
        // One package gives the scan something to run the missing tool on; in an empty folder the
        // error would not come up.
        fx.Apk(u"a.apk"_qs);
        aapt = fx.tmp.filePath(u"no-such-aapt"_qs);
    }

    ScriptedPrompt prompt;
    if (!message.isEmpty())
        prompt.ExpectMessage(u"Reading Files..."_qs, message);
    ScanDialog dialog(&fx.owner, fx.tmp.path(), fx.FillGrid());
    Steps steps;
    // An interactive scan waits for Close even after an error or with nothing found, so without
    // this step StartScan would not return.
    if (interactive)
        steps.Then([&] { return dialog.CanCloseNow(); }, [&] { Button(dialog)->click(); });
    steps.Start();
    const ScanOutcome outcome = dialog.StartScan(path, true, interactive, {aapt, false, 0});

    QVERIFY(steps.Done());
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(prompt.Messages().size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(outcome.FolderMissing, folder == u"missing"_qs);
    // A missing folder has its own flag and leaves ErrorMessage empty; only the tool that cannot
    // be run sets it. The grid is refilled once in each case, including those that read nothing.
    QCOMPARE(outcome.ErrorMessage.isEmpty(), folder != u"no aapt"_qs);
    QCOMPARE(outcome.EndText.startsWith(u"Stopped on an error"_qs), folder == u"no aapt"_qs);
    QCOMPARE(fx.fills, 1);
}

void TestProgressDialogs::cancelDuringScanClosesAfterTheEnd_data()
{
    QTest::addColumn<CloseBy>("how");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("staysOpen"); // shows "Close" at the end

    // Only Cancel in an interactive scan keeps the dialog open to show the result. Escape and the
    // close box already say that the user wants it gone, and an automatic scan has nobody waiting
    // to read it.
    QTest::newRow("Cancel, interactive") << CloseBy::Button << true << true;
    QTest::newRow("Cancel, automatic") << CloseBy::Button << false << false;
    QTest::newRow("Escape, interactive") << CloseBy::Escape << true << false;
    QTest::newRow("close box, interactive") << CloseBy::CloseBox << true << false;
    QTest::newRow("close box, automatic") << CloseBy::CloseBox << false << false;
}

void TestProgressDialogs::cancelDuringScanClosesAfterTheEnd()
{
    QFETCH(CloseBy, how);
    QFETCH(bool, interactive);
    QFETCH(bool, staysOpen);
    ScanFixture fx;
    for (const char *name : {"a.apk", "b.apk", "c.apk"})
        fx.Apk(QString::fromLatin1(name));
    // The tool holds the first file until the test lets it go.
    const QString started = fx.tmp.filePath(u"started"_qs);
    const QString gate = fx.tmp.filePath(u"gate"_qs);
    // The script reports that it has started, then sleeps until the gate file exists. The exec
    // hands over to the real tool with the same arguments, so output and exit status are the
    // tool's own. Once the gate is there, later calls go straight through. Passing all three paths
    // to one arg() call keeps a percent sign in a path from being taken for a placeholder.
    const QString aapt = fx.FakeAapt(u"touch '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\nexec '%3' \"$@\"\n"_qs
                                         .arg(started, gate, AaptPath()));

    ScriptedPrompt prompt;
    ScanDialog dialog(&fx.owner, fx.tmp.path(), fx.FillGrid());
    CloseWatch watch;
    QPointer<QThread> worker;
    Steps steps;
    steps.Then([&] { return QFile::exists(started); }, [&] {
        worker = dialog.Worker();
        QVERIFY(worker);
        // Set up before the request to close, so even a dialog that wrongly finished at once would
        // be recorded with its worker still running.
        watch.Watch(dialog, worker);
        RequestClose(dialog, how);
        // Asked to stop, not yet ended: the dialog waits for the worker.
        QVERIFY(dialog.isVisible());
        QVERIFY(!Button(dialog)->isEnabled());
        QVERIFY(dialog.Worker());
        // Opened last: until then the tool blocks the worker, so the checks above cannot race with
        // the end of the scan.
        WriteBytes(gate, "");
    });
    if (staysOpen) {
        // After Cancel the same button turns into Close, and this second click ends the dialog. In
        // the other rows StartScan must return without it.
        steps.Then([&] { return dialog.CanCloseNow(); }, [&] {
            QVERIFY(dialog.isVisible());
            QCOMPARE(Button(dialog)->text(), u"&Close"_qs);
            Button(dialog)->click();
        });
    }
    steps.Start();
    const ScanOutcome outcome = dialog.StartScan(fx.apps, false, interactive, {aapt, false, 0});

    QVERIFY(steps.Done());
    QVERIFY(watch.closed);
    QVERIFY(!watch.runningAtClose);
    QVERIFY(outcome.Cancelled);
    // Whether the file in hand still counts depends on when the worker notices the request, so the
    // expected text is built from the position reported and not from a fixed number.
    QCOMPARE(outcome.EndText, u"Cancelled after %1 of 3"_qs.arg(outcome.Position));
    QCOMPARE(LabelText(dialog, "LabelWait"), outcome.EndText);
    QCOMPARE(fx.fills, 1);
    // The file being read may finish; no other is read.
    QVERIFY(fx.PresentRows() <= 1);
    QVERIFY(outcome.FailedFiles.isEmpty());
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    // The worker frees itself.
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
}

void TestProgressDialogs::fetchStoresDetailsAndListsFailures()
{
    StoreServer server;
    server.SetPage(u"com.a"_qs, StorePage(u"Alpha"_qs));
    server.SetPage(u"com.b"_qs, StorePage(u"Beta"_qs));
    // A 503 says nothing about the package itself, so it counts as a failure, while the 404 below
    // is a valid answer. That gives two fetched, one failed and one listed apart.
    server.SetStatus(u"com.c"_qs, "503 Service Unavailable");
    // A package the store does not list is no failure.
    server.SetStatus(u"com.d"_qs, "404 Not Found");
    FetchFixture fx;

    ScriptedPrompt prompt;
    // The package the store does not list is named apart from the failure.
    prompt.ExpectMessage(u"Getting Info..."_qs,
                         u"Done: 2 fetched, 1 failed\r\nThe store information of the following package(s) could not be fetched: \r\ncom.c: the store answered with HTTP status 503\r\n\r\nNo store details for: \r\ncom.d\r\n"_qs);
    FetchDialog dialog(&fx.owner, fx.tmp.path(), server.Host(), server.CaFile(), fx.FillGrid());
    // It closes by itself at the end.
    const FetchOutcome outcome = dialog.StartFetch({u"com.a"_qs, u"com.b"_qs, u"com.c"_qs, u"com.d"_qs}, false);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(fx.fills, 1);
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(outcome.Failures, QStringList{u"com.c: the store answered with HTTP status 503"_qs});
    QCOMPARE(outcome.NotListed, QStringList{u"com.d"_qs});
    QCOMPARE(prompt.Shown().last().Icon, QMessageBox::Warning);
    // The fixture's store was opened before the fetch, so these checks read what the dialog wrote
    // into the shared folder.
    QVERIFY(fx.play.HasStoreInfo(u"com.a"_qs));
    QVERIFY(fx.play.HasStoreInfo(u"com.b"_qs));
    QVERIFY(!fx.play.HasStoreInfo(u"com.c"_qs));
    QVERIFY(!fx.play.HasStoreInfo(u"com.d"_qs));
    // The count is of packages finished before the current one: com.d is the fourth, so it stays
    // at 3 of 4. A completed scan, by contrast, ends with both numbers equal.
    QCOMPARE(LabelText(dialog, "LabelProgress"), u"3 / 4"_qs);
    QCOMPARE(ItemText(dialog, "LabelCurrentPackage"), u"com.d"_qs);
}

void TestProgressDialogs::notListedIsNoFailure_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("404") << QByteArray("404 Not Found");
    QTest::newRow("410") << QByteArray("410 Gone");
}

void TestProgressDialogs::notListedIsNoFailure()
{
    QFETCH(QByteArray, status);
    StoreServer server;
    server.SetPage(u"com.a"_qs, StorePage(u"Alpha"_qs));
    server.SetStatus(u"com.gone"_qs, status);
    FetchFixture fx;

    ScriptedPrompt prompt;
    // Gives only the opening of the message; the whole text is compared further down.
    prompt.ExpectMessage(u"Getting Info..."_qs, u"Done: 1 fetched, 0 failed"_qs);
    FetchDialog dialog(&fx.owner, fx.tmp.path(), server.Host(), server.CaFile(), fx.FillGrid());
    // The package without details comes first, so a stored com.a shows that the fetch carried on
    // after it.
    const FetchOutcome outcome = dialog.StartFetch({u"com.gone"_qs, u"com.a"_qs}, false);

    // A notice, not a warning: only the heading of the packages without details, no failure.
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(prompt.Messages(), QStringList{u"Done: 1 fetched, 0 failed\r\nNo store details for: \r\ncom.gone\r\n"_qs});
    QCOMPARE(prompt.Shown().last().Icon, QMessageBox::Information);
    QVERIFY(outcome.Failures.isEmpty());
    QCOMPARE(outcome.NotListed, QStringList{u"com.gone"_qs});
    QCOMPARE(outcome.EndText, u"Done: 1 fetched, 0 failed"_qs);
    QCOMPARE(LabelText(dialog, "LabelWait"), outcome.EndText);
    // Asked once, nothing stored.
    QCOMPARE(server.Requests().filter(u"id=com.gone&"_qs).size(), 1);
    QVERIFY(!fx.play.HasStoreInfo(u"com.gone"_qs));
    QVERIFY(fx.play.HasStoreInfo(u"com.a"_qs));
}

void TestProgressDialogs::unreachableStoreIsSaidOnce()
{
    FetchFixture fx;
    ScriptedPrompt prompt;
    prompt.ExpectMessage(u"Getting Info..."_qs, u"The fetch stopped on an error: \r\nThe store could not be reached: "_qs);
    FetchDialog dialog(&fx.owner, fx.tmp.path(), QStringLiteral("localhost:%1").arg(ClosedPort()), QString(),
                       fx.FillGrid());
    // Three packages but one message: a store that cannot be reached stops the whole fetch at the
    // first package. It is no package's fault, so Failures stays empty.
    const FetchOutcome outcome = dialog.StartFetch({u"com.a"_qs, u"com.b"_qs, u"com.c"_qs}, false);

    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QCOMPARE(prompt.Messages().size(), 1);
    QCOMPARE(prompt.Messages().first().count(u"could not be reached"_qs), 1);
    QVERIFY(outcome.Failures.isEmpty());
    QCOMPARE(LabelText(dialog, "LabelProgress"), u"0 / 3"_qs);
    // Not "Done": nothing was fetched.
    QCOMPARE(outcome.EndText, u"Stopped on an error after 0 of 3"_qs);
}

void TestProgressDialogs::cancelDuringFetchClosesAfterTheEnd_data()
{
    QTest::addColumn<CloseBy>("how");
    QTest::newRow("Cancel") << CloseBy::Button;
    QTest::newRow("Escape") << CloseBy::Escape;
    QTest::newRow("close box") << CloseBy::CloseBox;
}

void TestProgressDialogs::cancelDuringFetchClosesAfterTheEnd()
{
    QFETCH(CloseBy, how);
    MuteServer server;
    FetchFixture fx;

    ScriptedPrompt prompt;
    // The request that was cut off may be listed.
    prompt.AllowMessage(u"Getting Info..."_qs, u"com.a: "_qs);
    FetchDialog dialog(&fx.owner, fx.tmp.path(), server.Host(), QString(), fx.FillGrid());
    CloseWatch watch;
    QPointer<QThread> worker;
    Steps steps;
    // The label names com.a once the worker has turned to it. The server never answers, so the
    // fetch cannot get past this package before the step acts.
    steps.Then([&] { return ItemText(dialog, "LabelCurrentPackage") == u"com.a"_qs; }, [&] {
        worker = dialog.Worker();
        QVERIFY(worker);
        watch.Watch(dialog, worker);
        RequestClose(dialog, how);
        QVERIFY(dialog.isVisible());
        QVERIFY(!Button(dialog)->isEnabled());
        QVERIFY(dialog.Worker());
        // Ends the request however long the client would wait for it.
        server.Close();
    });
    steps.Start();
    // No second step is queued, so after a request to close the dialog has to go away by itself in
    // all three rows, Cancel included.
    const FetchOutcome outcome = dialog.StartFetch({u"com.a"_qs, u"com.b"_qs, u"com.c"_qs}, true);

    QVERIFY(steps.Done());
    QVERIFY(watch.closed);
    QVERIFY(!watch.runningAtClose);
    QVERIFY(outcome.Cancelled);
    QCOMPARE(fx.fills, 1);
    QCOMPARE(outcome.Position, 0);
    // Only the package being fetched can have failed. An empty list passes too, and com.b and
    // com.c must not appear, as they were not tried.
    for (const QString &failure : outcome.Failures)
        QVERIFY2(failure.startsWith(u"com.a: "_qs), qPrintable(failure));
    QVERIFY(!fx.play.HasStoreInfo(u"com.b"_qs));
    QVERIFY2(prompt.Finished(), qPrintable(prompt.Report()));
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
}

void TestProgressDialogs::reportOfManyFilesFitsTheScreen()
{
    // A hundred failures: a message box would be thousands of pixels high,
    // its button off the screen.
    QStringList items;
    for (int i = 0; i < 100; ++i)
        items << u"/home/user/apks/some-rather-long-folder-name/broken-%1.apk: aapt printed nothing"_qs.arg(i);
    QWidget owner;
    owner.show();
    ScriptedPrompt prompt;
    ReportDialog report(&owner, QMessageBox::Warning, u"Reading Files..."_qs, u"Done: 0 read, 100 failed"_qs, items,
                        [&](const QString &text) { prompt.SetClipboardText(text); });
    // Shown with show() and not run modally, so the test goes on and can use the dialog directly.
    // The window must be exposed before its frame and position mean anything.
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    const QRect area = report.screen()->availableGeometry();
    // Lets a run state the screen height it was set up for, so the fit is not tested on a larger
    // screen by mistake. Unset, the variable reads as 0 and the check is left out.
    if (const int expected = qEnvironmentVariableIntValue("QUILLBOX_EXPECT_SCREEN_HEIGHT"))
        QCOMPARE(report.screen()->geometry().height(), expected);
    QVERIFY2(area.contains(report.frameGeometry()),
             qPrintable(u"%1x%2 on %3x%4"_qs.arg(report.frameGeometry().width()).arg(report.frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    QVERIFY(report.ButtonOk()->isVisible());
    // The frame fitting is not enough: the button itself is checked, in global coordinates, to lie
    // within the usable area.
    QVERIFY(area.contains(QRect(report.ButtonOk()->mapToGlobal(QPoint(0, 0)), report.ButtonOk()->size())));
    QCOMPARE(report.TextLabel()->text(), u"Done: 0 read, 100 failed"_qs);
    // The whole list is there, scrolled, and copied as it is.
    QCOMPARE(report.List()->document()->blockCount(), 100);
    QVERIFY(report.List()->verticalScrollBar()->maximum() > 0);
    QVERIFY(report.List()->isReadOnly());
    report.ButtonCopy()->click();
    QCOMPARE(prompt.ClipboardTexts(), QStringList{items.join(QLatin1Char('\n'))});
    report.ButtonOk()->click();
    QVERIFY(!report.isVisible());
}

void TestProgressDialogs::reportShowsExtraOnRequest()
{
    QWidget owner;
    owner.show();
    ScriptedPrompt prompt;
    const QStringList failed{u"/apks/new.apk: aapt printed nothing"_qs};
    const QStringList known{u"/apks/old-1.apk: aapt printed nothing"_qs, u"/apks/old-2.apk: cut off"_qs};
    ReportDialog report(&owner, QMessageBox::Warning, u"Reading Files..."_qs, u"Done: 3 read, 1 failed"_qs, failed,
                        [&](const QString &text) { prompt.SetClipboardText(text); },
                        {u"2 files known to be unreadable"_qs, known});
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    // Counted, not listed, until asked for.
    QVERIFY(report.ExtraLabel()->isVisible());
    QCOMPARE(report.ExtraLabel()->text(), u"2 files known to be unreadable"_qs);
    QCOMPARE(report.List()->toPlainText(), failed.join(QLatin1Char('\n')));
    QVERIFY(report.ButtonShowExtra()->isVisible());
    report.ButtonShowExtra()->click();
    // The empty string becomes a blank line between the parts: one failure, the blank line, the
    // heading now with a colon, and two known files, five lines in all.
    const QString shown = (failed + QStringList{QString(), u"2 files known to be unreadable:"_qs} + known).join(QLatin1Char('\n'));
    QCOMPARE(report.List()->toPlainText(), shown);
    QVERIFY(!report.ButtonShowExtra()->isEnabled());
    // Copying after the extra part is shown takes both parts, so the clipboard matches what the
    // user sees.
    report.ButtonCopy()->click();
    QCOMPARE(prompt.ClipboardTexts(), QStringList{shown});
    QVERIFY(report.screen()->availableGeometry().contains(report.frameGeometry()));

    // Without failures of its own the list is hidden until shown.
    ReportDialog onlyKnown(&owner, QMessageBox::Information, u"Reading Files..."_qs, u"Done: 3 read, 0 failed"_qs, {},
                           {}, {u"2 files known to be unreadable"_qs, known});
    onlyKnown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onlyKnown));
    QVERIFY(!onlyKnown.List()->isVisible());
    QVERIFY(!onlyKnown.ButtonCopy()->isVisible());
    onlyKnown.ButtonShowExtra()->click();
    QVERIFY(onlyKnown.List()->isVisible());
    QVERIFY(onlyKnown.ButtonCopy()->isVisible());
    // With no failures before it, the heading comes first and no blank line is put in front.
    QCOMPARE(onlyKnown.List()->toPlainText(), (QStringList{u"2 files known to be unreadable:"_qs} + known).join(QLatin1Char('\n')));
    // Heading plus two files make three lines, so the list, hidden until now, must open tall
    // enough to show them all.
    QVERIFY(onlyKnown.List()->height() >= QFontMetrics(onlyKnown.List()->font()).lineSpacing() * 3);
}

// Supplies main() and runs the slots. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestProgressDialogs)
#include "tst_progress_dialogs.moc"
