/*
 * Exercises the store client and the fetch run against local servers. A test publishes pages,
 * files or status lines on a server, then either calls an HttpClient directly or lets FetchFixture
 * run a FetchWorker thread over a temporary folder. The fixture gathers the worker's signals into
 * lists, and once the run has ended the test compares them with the rows, links and icons found in
 * that folder. An ordinary server, made in initTestCase, is shared between tests together with its
 * pages, statuses and request log, so package names must not clash and a count of requests starts
 * from a remembered size.
 */
#include "catalogue/app_columns.h"
#include "catalogue/icon_store.h"
#include "image_scaling.h"
#include "fixtures/apk_builder.h"
#include "fixtures/bound_query.h"
#include "fixtures/mute_server.h"
#include "fixtures/closed_port.h"
#include "fixtures/shared_data.h"
#include "fixtures/store_server.h"
#include "store/store_details.h"
#include "store/http_client.h"
#include "store/fetch_worker.h"

#include <QPointer>
#include <QTest>

#include <csignal>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Values that PageHtml puts into a store page. The defaults alone make a page that a run stores
// without an error, so a test sets just the fields it is about.
struct Page
{
    // Written as HTML source, with the ampersand escaped; a stored label is expected to hold the
    // plain character again.
    QString title = QStringLiteral("Pad &amp; Paper");
    QString category = QStringLiteral("GAME_ACTION");
    QString price = QStringLiteral("0");
    QString rating = QStringLiteral("4.3");
    QString ratingCount = QStringLiteral("1234");
    // Left empty, the page's icon source is just the size suffix, and a run still stores such a
    // page without reporting an error.
    QString iconUrl;
    // Links without a size suffix. PageHtml adds one to each, and the links read back from the
    // database are expected without it.
    QStringList screenshots;
};

// Builds the page as text and returns it in UTF-8. Nothing is escaped on the way, so a caller
// passes values as they should stand in the HTML source. The byte array carries its own length,
// which lets a title with a NUL character reach the server whole.
QByteArray PageHtml(const Page &p)
{
    // The six values go in through one call of arg, which replaces the markers in a single pass.
    // Chained calls would also replace a marker that happens to stand inside an earlier value,
    // such as a title with a percent sign and a digit.
    QString html = QStringLiteral(
                       "<html><head>\n"
                       "<meta itemprop=\"ratingValue\" content=\"%1\"><meta itemprop=\"ratingCount\" content=\"%2\">\n"
                       "<meta itemprop=\"price\" content=\"%3\">\n"
                       "</head><body>\n"
                       "<div class=\"document-title\" itemprop=\"name\"><div>%4</div></div>\n"
                       "<a class=\"document-subtitle category\" href=\"/store/apps/category/%5\">Action</a>\n"
                       "<img class=\"cover-image\" src=\"%6=w300\" itemprop=\"image\">\n"
                       "<div itemprop=\"softwareVersion\"> 1.2.3 </div>\n"
                       "<div itemprop=\"numDownloads\"> 1,000 - 5,000 </div>\n"
                       "<div itemprop=\"fileSize\"> 5.0M </div>\n"
                       "<div class=\"id-app-orig-desc\">Draw <b>things</b>.</div>\n")
                       .arg(p.rating, p.ratingCount, p.price, p.title, p.category, p.iconUrl);
    // Repeated links are written as often as they are listed, which is how tests make a page that
    // shows one screenshot twice.
    for (const QString &shot : p.screenshots)
        html += QStringLiteral("<img class=\"screenshot\" src=\"%1=h310\" itemprop=\"screenshot\">\n").arg(shot);
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

// A store and icon database in a temporary working folder, and a fetch run over them.
struct FetchFixture
{
    // Both objects open on the folder that Fetch also hands to the worker, so a test reads the
    // same files the run writes, but through its own connections.
    FetchFixture() : play(tmp.path()), icons(tmp.path()) {}

    bool Fetch(const StoreServer &server, const QStringList &packages, bool refetch = false,
               int stopAtPosition = -1)
    {
        return Fetch(server.Host(), server.CaFile(), packages, refetch, stopAtPosition);
    }

    // Starts one worker and keeps the test's event loop going until the run is over. The loop is
    // needed: the worker waits in its progress and error signals until the handlers have run in
    // this thread. Returns false when the run has not ended within 120000 ms, two minutes.
    // Positions count from 0, so the default of -1 for stopAtPosition matches none of them and the
    // run is not cancelled.
    bool Fetch(const QString &host, const QString &caFile, const QStringList &packages, bool refetch = false,
               int stopAtPosition = -1)
    {
        // A fixture may run several fetches, so the lists of the previous one go first. The error
        // text is not cleared here; it is assigned anew when the run finishes.
        reports.clear();
        errors.clear();
        failures.clear();
        notListed.clear();
        ended = false;
        auto *worker = new FetchWorker(packages, refetch, tmp.path(), host, caFile);
        // The worker is its own context object, and a QThread object belongs to the thread that
        // made it, so the handler runs in the test's thread. The blocking connection holds the
        // worker until the handler returns. An interruption requested at a position is therefore
        // in place before the worker goes on with that package; a plain queued connection would
        // leave this to chance.
        QObject::connect(worker, &FetchWorker::OnProgress, worker,
                         [this, worker, stopAtPosition](int position, int total, const QString &package) {
                             reports << QStringLiteral("%1/%2 %3").arg(position).arg(total).arg(package);
                             if (position == stopAtPosition)
                                 worker->requestInterruption();
                         },
                         Qt::BlockingQueuedConnection);
        // Blocking as well, so the message is in the list before the worker continues, and the
        // list is touched by the test's thread alone.
        QObject::connect(worker, &FetchWorker::OnError, worker,
                         [this](const QString &message) { errors << message; }, Qt::BlockingQueuedConnection);
        // The results are copied out here because Fetch waits until the worker object is gone, and
        // nothing could be asked of it afterwards.
        QObject::connect(worker, &QThread::finished, worker, [this, worker] {
            error = worker->ErrorMessage();
            for (const FetchWorker::FetchFailure &f : worker->Failures())
                failures << f.PackageName;
            notListed = worker->NotListed();
            ended = true;
        });
        // Set before the start, since a server callback may look for the running worker as soon as
        // the first connection comes in.
        running = worker;
        worker->start();
        // Two things must have happened: the results are copied, and the worker object is deleted,
        // which turns the QPointer null. Waiting for the first alone could let a test destroy the
        // fixture and its folder while the worker still exists.
        return QTest::qWaitFor([&] { return ended && running.isNull(); }, 120000);
    }

    // Gives a count instead of a yes or no, so that a refetch that replaces a row (1) can be told
    // from one that adds a second (2). The name is bound as a parameter, so quotes in it do no
    // harm to the statement.
    qint64 Rows(const QString &package)
    {
        return BoundQuery(play.connection(), QStringLiteral("SELECT COUNT(1) FROM GooglePlayInfo WHERE PackageName = ?"),
                          {package})
            .toLongLong();
    }

    // Must stay the first member: members are built in the order of declaration and destroyed in
    // reverse, so the folder exists before the databases open in it and is removed after they are
    // closed.
    QTemporaryDir tmp;
    StoreDetails play;
    IconStore icons;
    // One text for each progress signal, with a position that counts from 0: the first of three
    // packages gives "0/3" and its name.
    QStringList reports;
    // Messages about single packages, from OnError. A run that goes on after a failure leaves its
    // text here and not in the error member.
    QStringList errors;
    QStringList failures;   // packages the run reports as not fetched
    QStringList notListed;  // packages the run reports the store does not list
    // The message that ended a whole run early. It stays empty after a run that merely had failing
    // packages, and after a cancelled one.
    QString error;
    bool ended = false;
    // Null before the first run and again once the worker is deleted, so a callback must check it
    // before use.
    QPointer<FetchWorker> running;   // the worker of the run in hand
};

// While it lives, no file of this process grows past the limit: a write beyond it fails as on
// a full disk (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    // The limit counts for each file by itself and not for their sum. It belongs to the process,
    // so it also holds for files written by other threads while this object lives.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // The signal is ignored before the limit drops. In the other order a write in between
        // could raise SIGXFSZ, whose default action ends the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges may not raise that one again, and the destructor has to restore the
        // old value.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        // The handler comes back after the limit is lifted, the reverse of the constructor, so
        // that no write meets the low limit with the signal active.
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // A copy would restore the old limit a first time when it goes, while the original is still
    // meant to hold it down.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = SIG_DFL;
};

// The real store pages of ../shared/data beside the project's root, or empty when there are none.
QString SharedStorePages()
{
    return SharedDataFolder(QStringLiteral("store"), QStringLiteral("translate.html"));
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills the table for the test of
// the same name, which then runs once for each row. The pages and statuses a test sets on the
// common server remain there for the tests after it.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void percentEncode_data();
    void percentEncode();
    void clientGetsTextAndBytes();
    void clientRefusesOversizedBody();
    void clientEndsATransferWhenCancelled();
    void fetchRunOverThreePackages();
    void badAnswerKeepsRowAndFails_data();
    void badAnswerKeepsRowAndFails();
    void unreachableStoreEndsTheRunWithOneMessage();
    void refetchReplacesTheRow();
    void packageWithIconGetsNoDownload();
    void cancelStopsThePackageInHand();
    void cancelEndsATransferThatGetsNoAnswer();
    void emptyListEndsAtOnce();
    void certificateForAnotherHostIsRefused();
    void silentServerGivesThreeAttempts();
    void fullDiskEndsTheRunKeepingEarlierRows();
    void oddPageFailsOnlyItsPackage_data();
    void oddPageFailsOnlyItsPackage();
    void refetchOfAPageWithManyScreenshots();
    void todaysRealPageIsStored();
    void notListedIsAskedOnce_data();
    void notListedIsAskedOnce();

private:
    // One server for the tests that need an ordinary store; each uses its own names.
    std::unique_ptr<StoreServer> m_server;
};

// Qt Test calls this once, ahead of the tests, which is why they use the server without checking
// the pointer.
void TestStore::initTestCase()
{
    m_server = std::make_unique<StoreServer>();
}

// The table shows which characters PercentEncode leaves alone and which it turns into a percent
// sign and two hex digits. The percent sign is itself encoded, to %25, so a text that has been
// through the function once changes if it goes through again.
void TestStore::percentEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain package") << "com.example.app_2-x" << "com.example.app_2-x";
    QTest::newRow("blank and controls") << QStringLiteral("a b\tc") << "a%20b%09c";
    QTest::newRow("specials") << "\"%<>[\\]^`{|}" << "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D";
    QTest::newRow("query characters stay") << "a&b=c?d#e/f'g" << "a&b=c?d#e/f'g";
    // Encoding works on UTF-8 bytes and not on characters: the accented letter takes two bytes, C3
    // and A9, and so gives two groups. The DEL character counts as a control and is encoded too.
    QTest::newRow("non-ASCII as UTF-8 bytes") << QStringLiteral("é\x7f") << "%C3%A9%7F";
}

void TestStore::percentEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(PercentEncode(text), encoded);
}

// Checks both ways of reading a body. GetText cuts it into lines and drops the line ends, while
// GetBytes returns it unchanged. The return value says that a response came, not that it was a
// good one, so a caller has to look at LastStatus as well.
void TestStore::clientGetsTextAndBytes()
{
    StoreServer &server = *m_server;
    // One sample holds the three kinds of line end, CR LF, LF and CR, and a last line with none. A
    // CR LF pair must count as one end, or an empty line would follow "one".
    server.SetFile(QStringLiteral("lines.txt"), "one\r\ntwo\nthree\rfour");
    // The length is given because the data starts with a NUL byte, at which a plain C string would
    // already end.
    server.SetFile(QStringLiteral("bytes.bin"), QByteArray("\x00\x01\xff", 3));
    HttpClient http(server.Host(), server.CaFile());
    QList<QByteArray> lines;
    QVERIFY(http.GetText(server.Url(QStringLiteral("/lines.txt")), lines));
    QCOMPARE(lines, QList<QByteArray>({"one", "two", "three", "four"}));
    QByteArray bytes;
    QVERIFY(http.GetBytes(server.Url(QStringLiteral("/bytes.bin")), bytes));
    QCOMPARE(bytes, QByteArray("\x00\x01\xff", 3));
    // A status other than 200 is still a response.
    QCOMPARE(http.LastStatus(), 200L);
    QVERIFY(http.GetText(server.Url(QStringLiteral("/missing")), lines));
    QVERIFY(lines.join().contains("not found"));
    QCOMPARE(http.LastStatus(), 404L);
    // Other schemes are never fetched, whatever a page links to.
    QVERIFY(!http.GetBytes(QStringLiteral("file:///etc/hostname"), bytes));
    // The array still held the three bytes of the earlier request, so being empty here shows that
    // a refused request clears its output.
    QVERIFY(bytes.isEmpty());
}

// The size limit is inclusive: a body of 100000 bytes is refused at a limit of 50000 and accepted
// at exactly 100000. A refusal leaves no partial body behind.
void TestStore::clientRefusesOversizedBody()
{
    StoreServer &server = *m_server;
    server.SetFile(QStringLiteral("big.bin"), QByteArray(100000, 'x'));
    HttpClient http(server.Host(), server.CaFile());
    QByteArray bytes;
    QVERIFY(!http.GetBytes(server.Url(QStringLiteral("/big.bin")), bytes, 50000));
    QVERIFY(bytes.isEmpty());
    QVERIFY(http.GetBytes(server.Url(QStringLiteral("/big.bin")), bytes, 100000));
    QCOMPARE(bytes.size(), 100000);
}

void TestStore::clientEndsATransferWhenCancelled()
{
    MuteServer mute;
    HttpClient http(mute.Host(), m_server->CaFile());
    // The check is asked while the client waits for an answer that never comes.
    int asked = 0;
    QByteArray bytes;
    // The check says no twice and yes from the third call on, so the request can end this way only
    // if the client asks again and again while it waits.
    QVERIFY(!http.GetBytes(http.StoreUrl(QStringLiteral("/a")), bytes, HttpClient::MaxImageSize,
                           [&] { return ++asked > 2; }));
    QVERIFY(http.LastCancelled());
    QVERIFY2(http.LastError().contains(QStringLiteral("cancelled")), qPrintable(http.LastError()));
    // No status line arrived, so the status is 0 and not one left from elsewhere.
    QCOMPARE(http.LastStatus(), 0L);
    // The next request starts afresh.
    QVERIFY(http.GetBytes(m_server->Url(QStringLiteral("/missing")), bytes, HttpClient::MaxImageSize, [] { return false; }));
    QVERIFY(!http.LastCancelled());
}

// One run meets three cases: a package the store does not list, a new one with icon and
// screenshots, and one that already has a row. The checks then follow the new package through each
// place its data goes to.
void TestStore::fetchRunOverThreePackages()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    Page page;
    page.iconUrl = server.Url(QStringLiteral("/img/icon.png"));
    page.screenshots = {server.Url(QStringLiteral("/shots/a")), server.Url(QStringLiteral("/shots/b")),
                        server.Url(QStringLiteral("/shots/a"))};
    server.SetPage(QStringLiteral("com.new"), PageHtml(page));
    // The page names the icon with its size suffix. This text waits at that address, so a run that
    // kept the suffix would store something that does not decode to the 64 by 64 picture expected
    // below.
    server.SetFile(QStringLiteral("img/icon.png=w300"), "wrong: the icon link is fetched without its size");
    server.SetFile(QStringLiteral("img/icon.png"), ImageBytes(QSize(64, 64), Qt::blue, "PNG"));
    // Sent with the ordinary 200 status, so the run has to tell from the page's content that the
    // package is not listed.
    server.SetPage(QStringLiteral("com.err"), "<html><div id=\"error-section\">We're sorry</div></html>\n");
    StoreInfo stored;
    stored.PackageName = QStringLiteral("com.stored");
    stored.Label = QStringLiteral("Kept");
    fx.play.SaveStoreInfo(stored);
    server.SetPage(QStringLiteral("com.stored"), PageHtml(Page()));

    QVERIFY(fx.Fetch(server, {QStringLiteral("com.err"), QStringLiteral("com.new"), QStringLiteral("com.stored")}));
    // Progress is reported for each package in the list, including the one that already has a row.
    QCOMPARE(fx.reports, QStringList({QStringLiteral("0/3 com.err"), QStringLiteral("1/3 com.new"),
                                      QStringLiteral("2/3 com.stored")}));
    QVERIFY(fx.error.isEmpty());
    QVERIFY(fx.errors.isEmpty());
    // The store's own page for a package it does not list.
    QCOMPARE(fx.notListed, QStringList{QStringLiteral("com.err")});

    QCOMPARE(fx.Rows(QStringLiteral("com.err")), qint64(0));
    QVERIFY(!fx.play.HasScreenshotLinks(QStringLiteral("com.err")));
    QCOMPARE(fx.Rows(QStringLiteral("com.stored")), qint64(1));
    QVERIFY(!server.Requests().contains(QStringLiteral("/store/apps/details?id=com.stored")));

    AppRow view;
    fx.play.FillStoreFields(QStringLiteral("com.new"), view);
    QCOMPARE(view.PlayLabel, QStringLiteral("Pad & Paper"));
    QCOMPARE(view.PlayPrice, QStringLiteral("0"));
    QCOMPARE(AppCellText(view, AppColumn::Rating), QStringLiteral("4.3"));
    QCOMPARE(AppCellText(view, AppColumn::RatingVotes), QStringLiteral("1234"));
    QCOMPARE(view.PlayCurrentVersion, QStringLiteral("1.2.3"));
    QCOMPARE(view.PlayInstalls, QStringLiteral("1,000 - 5,000"));
    // The single category value GAME_ACTION on the page is looked up and comes back as two texts,
    // the main category and the one below it.
    QCOMPARE(view.PlayMainCategory, QStringLiteral("Games"));
    QCOMPARE(view.PlaySubCategory, QStringLiteral("Action"));
    QCOMPARE(fx.play.GetStoreInfoDescription(QStringLiteral("com.new")), QStringLiteral("Draw <b>things</b>."));
    // The page shows one screenshot twice: it is stored once.
    QCOMPARE(fx.play.LoadScreenshotLinks(QStringLiteral("com.new")), page.screenshots.mid(0, 2));

    QVERIFY(fx.icons.HasIcon(QStringLiteral("com.new")));
    QCOMPARE(DecodeToFit(fx.icons.LoadIcon(QStringLiteral("com.new")), false, 0, 0).size(), QSize(64, 64));
    QVERIFY(server.Requests().contains(QStringLiteral("/img/icon.png")));
}

// Each row is one answer to a refetch of a package that already has a row. The first is the
// counter-check: a good page does replace the row, so the old label surviving in the others is due
// to the answer and not to the setup.
void TestStore::badAnswerKeepsRowAndFails_data()
{
    QTest::addColumn<QString>("server");     // "store" or "other host"
    QTest::addColumn<QByteArray>("status");  // status line and headers; empty: 200 OK
    QTest::addColumn<QByteArray>("body");    // the page; empty: none
    QTest::addColumn<QString>("cause");      // empty: the page is stored
    Page fresh;
    fresh.title = QStringLiteral("Fresh");
    const QByteArray good = PageHtml(fresh);
    QTest::newRow("200 good page") << "store" << QByteArray() << good << "";
    // The body is a complete details page, so the status alone must be enough to turn the answer
    // down.
    QTest::newRow("503 with a details page") << "store" << QByteArray("503 Service Unavailable") << good << "503";
    // The redirect is not followed; it counts as a failure whose message has to name the 302.
    QTest::newRow("302 with an empty body") << "store" << QByteArray("302 Found\nLocation: https://elsewhere.example/")
                                            << QByteArray() << "302";
    QTest::newRow("200 without the markers") << "store" << QByteArray()
                                             << QByteArray("<html><body><p>A page in another layout</p></body></html>\n")
                                             << "page not recognised";
    // A refused certificate fails the package, while a refused connection ends the whole run, as
    // the unreachable store test shows.
    QTest::newRow("certificate for another host") << "other host" << QByteArray() << good << "certificate";
}

void TestStore::badAnswerKeepsRowAndFails()
{
    QFETCH(QString, server);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, cause);
    // The server remembers pages and statuses between rows, so each row gets a package name of its
    // own, made from a hash of its tag.
    const QString package = QStringLiteral("com.answer.") + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
    std::unique_ptr<StoreServer> otherHost;
    StoreServer *store = m_server.get();
    if (server == QLatin1String("other host")) {
        otherHost = std::make_unique<StoreServer>(QStringLiteral("other.example"));
        store = otherHost.get();
    }
    if (!body.isEmpty())
        store->SetPage(package, body);
    if (!status.isEmpty())
        store->SetStatus(package, status);
    const QString host = store->Host();

    FetchFixture fx;
    StoreInfo kept;
    kept.PackageName = package;
    kept.Label = QStringLiteral("Kept");
    // Category 2 is GAME_ACTION, which is why a kept row must still show "Action" below.
    kept.Category = 2;
    fx.play.SaveStoreInfo(kept);
    // Refetch is on, because the package already has a row and the point is what happens to it.
    QVERIFY(fx.Fetch(host, store->CaFile(), {package}, true));
    QVERIFY(fx.error.isEmpty());
    QCOMPARE(fx.Rows(package), qint64(1));
    AppRow view;
    fx.play.FillStoreFields(package, view);
    if (cause.isEmpty()) {
        QCOMPARE(view.PlayLabel, QStringLiteral("Fresh"));
        QVERIFY(fx.errors.isEmpty());
        QVERIFY(fx.failures.isEmpty());
        return;
    }
    QCOMPARE(view.PlayLabel, QStringLiteral("Kept"));
    QCOMPARE(view.PlaySubCategory, QStringLiteral("Action"));
    QCOMPARE(fx.failures, QStringList{package});
    QCOMPARE(fx.errors.size(), 1);
    // The prefix is compared letter for letter, CR LF included, so a change to the worker's
    // wording shows up here.
    QVERIFY2(fx.errors.first().startsWith(QStringLiteral("An error occured: \r\n") + package + QStringLiteral(": ")),
             qPrintable(fx.errors.first()));
    QVERIFY2(fx.errors.first().contains(cause), qPrintable(fx.errors.first()));
}

// Separates two kinds of trouble. A connection that is refused ends the run at the first package,
// with one message in error. A server that answers with a bad status costs each package its own
// failure, and the run carries on to the last.
void TestStore::unreachableStoreEndsTheRunWithOneMessage()
{
    FetchFixture fx;
    StoreInfo kept;
    kept.PackageName = QStringLiteral("com.down.a");
    kept.Label = QStringLiteral("Kept");
    fx.play.SaveStoreInfo(kept);
    const QStringList packages{QStringLiteral("com.down.a"), QStringLiteral("com.down.b"), QStringLiteral("com.down.c")};
    QVERIFY(fx.Fetch(QStringLiteral("localhost:%1").arg(ClosedPort()), m_server->CaFile(), packages, true));
    QVERIFY2(fx.error.startsWith(QStringLiteral("The store could not be reached: ")), qPrintable(fx.error));
    QVERIFY2(fx.error.contains(QStringLiteral("Connection refused")), qPrintable(fx.error));
    // The one message says it all: no per-package error, and the later packages are not tried.
    QVERIFY(fx.errors.isEmpty());
    // Not even the package in hand counts as failed, since the trouble lies with the store and not
    // with the package.
    QVERIFY(fx.failures.isEmpty());
    QCOMPARE(fx.reports, QStringList{QStringLiteral("0/3 com.down.a")});
    AppRow view;
    fx.play.FillStoreFields(kept.PackageName, view);
    QCOMPARE(view.PlayLabel, QStringLiteral("Kept"));

    // A store that answers, even badly, fails each package and goes on.
    for (const QString &package : packages)
        m_server->SetStatus(package, "503 Service Unavailable");
    QVERIFY(fx.Fetch(*m_server, packages, true));
    QVERIFY(fx.error.isEmpty());
    QCOMPARE(fx.failures, packages);
    QCOMPARE(fx.errors.size(), 3);
}

// The second page has a new title, an empty rating and a count that is no number. The row must
// take over the missing values as well: both cells turn empty instead of keeping 4.3 and 1234 from
// the first run.
void TestStore::refetchReplacesTheRow()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    Page page;
    page.title = QStringLiteral("Old");
    server.SetPage(QStringLiteral("com.refetch"), PageHtml(page));
    QVERIFY(fx.Fetch(server, {QStringLiteral("com.refetch")}));
    page.title = QStringLiteral("New");
    page.rating.clear();
    page.ratingCount = QStringLiteral("n/a");
    server.SetPage(QStringLiteral("com.refetch"), PageHtml(page));
    QVERIFY(fx.Fetch(server, {QStringLiteral("com.refetch")}, true));
    QCOMPARE(fx.Rows(QStringLiteral("com.refetch")), qint64(1));
    AppRow view;
    fx.play.FillStoreFields(QStringLiteral("com.refetch"), view);
    QCOMPARE(view.PlayLabel, QStringLiteral("New"));
    QCOMPARE(AppCellText(view, AppColumn::Rating), QString());
    QCOMPARE(AppCellText(view, AppColumn::RatingVotes), QString());
}

// The stored icon is 48 pixels wide and the one the page offers 64, so the size of the decoded
// picture tells whether the stored one was overwritten.
void TestStore::packageWithIconGetsNoDownload()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    fx.icons.StoreIcon(QStringLiteral("com.hasicon"), ImageBytes(QSize(48, 48), Qt::red, "PNG"));
    Page page;
    page.iconUrl = server.Url(QStringLiteral("/img/unused.png"));
    server.SetPage(QStringLiteral("com.hasicon"), PageHtml(page));
    server.SetFile(QStringLiteral("img/unused.png"), ImageBytes(QSize(64, 64), Qt::blue, "PNG"));
    QVERIFY(fx.Fetch(server, {QStringLiteral("com.hasicon")}));
    QCOMPARE(fx.Rows(QStringLiteral("com.hasicon")), qint64(1));
    QVERIFY(!server.Requests().contains(QStringLiteral("/img/unused.png")));
    QCOMPARE(DecodeToFit(fx.icons.LoadIcon(QStringLiteral("com.hasicon")), false, 0, 0).size(), QSize(48, 48));
}

void TestStore::cancelStopsThePackageInHand()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    const QStringList packages{QStringLiteral("com.cancel.a"), QStringLiteral("com.cancel.b"), QStringLiteral("com.cancel.c")};
    for (const QString &p : packages)
        server.SetPage(p, PageHtml(Page()));
    // Cancelled as the second package starts: it is neither stored nor failed.
    QVERIFY(fx.Fetch(server, packages, false, 1));
    QCOMPARE(fx.reports.size(), 2);
    QCOMPARE(fx.Rows(QStringLiteral("com.cancel.a")), qint64(1));
    QCOMPARE(fx.Rows(QStringLiteral("com.cancel.b")), qint64(0));
    QCOMPARE(fx.Rows(QStringLiteral("com.cancel.c")), qint64(0));
    QVERIFY(fx.errors.isEmpty());
    QVERIFY(fx.failures.isEmpty());
    QVERIFY(!server.Requests().contains(QStringLiteral("/store/apps/details?id=com.cancel.c")));
}

// Here the cancel arrives during a transfer. The server's callback requests it once the connection
// is made, and the worker must leave its wait instead of sitting out the attempt.
void TestStore::cancelEndsATransferThatGetsNoAnswer()
{
    MuteServer mute;
    FetchFixture fx;
    mute.OnConnection = [&] {
        if (fx.running)
            fx.running->requestInterruption();
    };
    QVERIFY(fx.Fetch(mute.Host(), m_server->CaFile(), {QStringLiteral("com.mute.a"), QStringLiteral("com.mute.b")}));
    // One attempt, ended by the cancel: no retry, no second package, nothing stored or failed.
    QCOMPARE(mute.Connections(), qsizetype(1));
    QCOMPARE(fx.reports, QStringList{QStringLiteral("0/2 com.mute.a")});
    QCOMPARE(fx.Rows(QStringLiteral("com.mute.a")), qint64(0));
    QVERIFY(fx.errors.isEmpty());
    QVERIFY(fx.failures.isEmpty());
    QVERIFY(fx.error.isEmpty());
}

// A run with no packages still has to send its finished signal; without it Fetch would wait for
// its full time and return false.
void TestStore::emptyListEndsAtOnce()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    QVERIFY(fx.Fetch(server, {}));
    QVERIFY(fx.reports.isEmpty());
    QVERIFY(fx.error.isEmpty());
}

// Checks the refusal at the client itself. The client is given this server's own CA file, so what
// is left to object to is the host name in the certificate. The connection fails before any HTTP
// answer, hence no lines and a status of 0.
void TestStore::certificateForAnotherHostIsRefused()
{
    StoreServer server(QStringLiteral("other.example"));
    server.SetPage(QStringLiteral("com.a"), PageHtml(Page()));
    HttpClient http(server.Host(), server.CaFile());
    QList<QByteArray> lines;
    QVERIFY(!http.GetText(server.Url(QStringLiteral("/store/apps/details?id=com.a")), lines));
    QVERIFY(lines.isEmpty());
    QVERIFY2(http.LastError().contains(QStringLiteral("certificate")), qPrintable(http.LastError()));
    QCOMPARE(http.LastStatus(), 0L);
}

void TestStore::silentServerGivesThreeAttempts()
{
    // A server of its own, since the common one has to go on answering for the other tests.
    StoreServer server(QStringLiteral("localhost"), true);
    FetchFixture fx;
    QVERIFY(fx.Fetch(server, {QStringLiteral("com.a")}));
    QCOMPARE(fx.Rows(QStringLiteral("com.a")), qint64(0));
    // Polled and not compared at once, because the server may note the last request a little after
    // the client has given up on it. Three attempts lead to a single failure and a single message.
    QTRY_COMPARE(server.Requests().size(), 3);
    QVERIFY(fx.error.isEmpty());
    QCOMPARE(fx.failures, QStringList{QStringLiteral("com.a")});
    QCOMPARE(fx.errors.size(), 1);
}

void TestStore::fullDiskEndsTheRunKeepingEarlierRows()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    Page small;
    server.SetPage(QStringLiteral("com.full.a"), PageHtml(small));
    QByteArray big = PageHtml(small);
    // The description grows to 400000 bytes, well above the limit of 262144, while the pages
    // before and after it stay small.
    big.replace("Draw <b>things</b>.", QByteArray(400000, 'x'));
    server.SetPage(QStringLiteral("com.full.b"), big);
    server.SetPage(QStringLiteral("com.full.c"), PageHtml(small));
    // No file may grow past a quarter megabyte while the run goes, as on a full disk: the
    // large description does not fit. The worker writes through connections of its own,
    // so the limit is the process's.
    {
        // The inner block ends the limit before the checks, so that they run under normal
        // conditions.
        const FileSizeLimit full(256 * 1024);
        QVERIFY(fx.Fetch(server, {QStringLiteral("com.full.a"), QStringLiteral("com.full.b"),
                                  QStringLiteral("com.full.c")}));
    }
    // A write that fails for lack of space ends the run, with a message naming the database file.
    // Two progress reports show that the third package was not begun.
    QVERIFY2(fx.error.contains(QStringLiteral("GooglePlayInfo.db3")), qPrintable(fx.error));
    QCOMPARE(fx.reports.size(), 2);
    QCOMPARE(fx.Rows(QStringLiteral("com.full.a")), qint64(1));
    QCOMPARE(fx.Rows(QStringLiteral("com.full.b")), qint64(0));
    QCOMPARE(fx.Rows(QStringLiteral("com.full.c")), qint64(0));
}

void TestStore::oddPageFailsOnlyItsPackage_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("stored");
    // A NUL byte is text like any other.
    QTest::newRow("NUL in the title") << QStringLiteral("Nul") + QChar(0) + QStringLiteral("'s") << true;
    QTest::newRow("refused by the database") << QStringLiteral("Refused") << false;
}

void TestStore::oddPageFailsOnlyItsPackage()
{
    QFETCH(QString, title);
    QFETCH(bool, stored);
    StoreServer &server = *m_server;
    FetchFixture fx;
    // An ordinary trigger is kept in the database file itself, so it also fires for the worker's
    // own connection. It aborts just the insert of this one label, which stands for an error tied
    // to a single page, unlike a full disk.
    fx.play.connection().Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON GooglePlayInfo "
                                             "WHEN NEW.Label = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const QString odd = QStringLiteral("com.odd.") + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
    // Listed after the odd package, so its row proves that the run went on.
    const QString good = odd + QStringLiteral(".good");
    Page page;
    page.title = title;
    page.screenshots = {server.Url(QStringLiteral("/shots/odd"))};
    server.SetPage(odd, PageHtml(page));
    server.SetPage(good, PageHtml(Page()));

    QVERIFY(fx.Fetch(server, {odd, good}));
    QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
    QCOMPARE(fx.reports.size(), 2);
    QCOMPARE(fx.Rows(good), qint64(1));
    QCOMPARE(fx.Rows(odd), qint64(stored ? 1 : 0));
    AppRow view;
    fx.play.FillStoreFields(odd, view);
    // A refused package has no row, and FillStoreFields then leaves the fresh view's empty label
    // as it is.
    QCOMPARE(view.PlayLabel, stored ? title : QString());
    if (stored) {
        QVERIFY(fx.errors.isEmpty());
        QVERIFY(fx.failures.isEmpty());
        return;
    }
    QCOMPARE(fx.failures, QStringList{odd});
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY2(fx.errors.first().startsWith(QStringLiteral("An error occured: \r\n") + odd + QStringLiteral(": ")),
             qPrintable(fx.errors.first()));
    QVERIFY2(fx.errors.first().contains(QStringLiteral("refused")), qPrintable(fx.errors.first()));
    // Without its details row the package counts as not fetched: the next run tries it again.
    QVERIFY(!fx.play.HasStoreInfo(odd));
}

// Checks that links are stored once and in order at a size where comparing each one with the whole
// list would take billions of steps.
void TestStore::refetchOfAPageWithManyScreenshots()
{
    StoreServer &server = *m_server;
    FetchFixture fx;
    const QString package = QStringLiteral("com.many.shots");
    const int count = 100000;
    QStringList first;
    for (int i = 0; i < count; ++i)
        first << server.Url(QStringLiteral("/s/%1").arg(i));
    Page page;
    // Each link twice, the second time much later on the page.
    page.screenshots = first + first.mid(0, count / 2);
    server.SetPage(package, PageHtml(page));
    QVERIFY(fx.Fetch(server, {package}));
    QCOMPARE(fx.play.LoadScreenshotLinks(package), first);

    // The page now drops some links, repeats the rest and brings new ones.
    QStringList added;
    for (int i = 0; i < 1000; ++i)
        added << server.Url(QStringLiteral("/new/%1").arg(i));
    // The first half of the old links is missing now. The page holds 1000 new and 50000 old links,
    // each twice; after the run 101000 are stored, as links dropped from the page are kept.
    page.screenshots = added + first.mid(count / 2) + added + first.mid(count / 2);
    server.SetPage(package, PageHtml(page));
    QVERIFY(fx.Fetch(server, {package}, true));
    QVERIFY(fx.errors.isEmpty());
    // Every link once: those stored before in their order, then the new ones in page order.
    QCOMPARE(fx.play.LoadScreenshotLinks(package), first + added);
}

void TestStore::todaysRealPageIsStored()
{
    const QString pages = SharedStorePages();
    if (pages.isEmpty())
        QSKIP("The shared real store pages (../shared/data/store) are not beside this checkout");
    QFile file(pages + QStringLiteral("/translate.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString package = QStringLiteral("com.google.android.apps.translate");
    StoreServer &server = *m_server;
    server.SetPage(package, file.readAll());
    FetchFixture fx;
    // With an icon in hand the run fetches nothing beyond the loopback store.
    fx.icons.StoreIcon(package, ImageBytes(QSize(48, 48), Qt::red, "PNG"));
    // The common server has already logged other tests' requests, so the comparison starts at this
    // point.
    const qsizetype before = server.Requests().size();
    QVERIFY(fx.Fetch(server, {package}));
    QVERIFY2(fx.failures.isEmpty(), qPrintable(fx.errors.join(u'\n')));
    // Exactly one request, for the page itself, with language and country fixed in the address so
    // that the texts compared below do not depend on where the test runs.
    QCOMPARE(server.Requests().mid(before),
             QStringList{QStringLiteral("/store/apps/details?id=com.google.android.apps.translate&hl=en&gl=us")});

    // Read straight from the table, as some of these columns are not among the fields of an AppRow
    // used here. Bound values count from 1, result columns from 0.
    Sqlite::Statement st = fx.play.connection().Prepare(QStringLiteral(
        "SELECT Label, CurrentVersion, Category, Price, Installs, RatingValue, RatingCount, LargeIcon, Size, "
        "Developer, Updated, ContentRating, Description FROM GooglePlayInfo WHERE PackageName = ?"));
    st.Bind(1, package);
    QVERIFY(st.Step());
    QCOMPARE(st.Text(0), QStringLiteral("Google Translate"));
    QCOMPARE(st.Text(1), QStringLiteral("Varies with device"));
    // Compared through the lookup, so the test does not depend on the number given to the
    // category.
    QCOMPARE(st.Int(2), qint64(fx.play.GetCategoryIdByValue(QStringLiteral("TOOLS"))));
    QCOMPARE(st.Text(3), QStringLiteral("0"));
    QCOMPARE(st.Text(4), QStringLiteral("1,000,000,000+"));
    QCOMPARE(st.Real(5), 4.26508);
    QCOMPARE(st.Int(6), qint64(9039805));
    QVERIFY2(st.Text(7).startsWith(QStringLiteral("https://play-lh.googleusercontent.com/")), qPrintable(st.Text(7)));
    // An equals sign would start the size suffix, so the stored icon link must be free of it. The
    // same holds for each screenshot link below.
    QVERIFY(!st.Text(7).contains(u'='));
    QVERIFY(st.Text(8).isEmpty());
    QCOMPARE(st.Text(9), QStringLiteral("Google LLC"));
    QCOMPARE(st.Int(10), qint64(1783355190));
    QCOMPARE(st.Text(11), QStringLiteral("Everyone"));
    const QString description = st.Text(12);
    QVERIFY2(description.startsWith(QStringLiteral("\u2022 Text translation")), qPrintable(description.left(80)));
    QVERIFY(description.contains(QStringLiteral("<br>")));
    // Links in the description must not lead through the redirect address any more.
    QVERIFY(!description.contains(QStringLiteral("google.com/url?"), Qt::CaseInsensitive));

    const QStringList links = fx.play.LoadScreenshotLinks(package);
    QCOMPARE(links.size(), 18);
    for (const QString &link : links)
        QVERIFY2(link.startsWith(QStringLiteral("https://play-lh.googleusercontent.com/")) && !link.contains(u'='),
                 qPrintable(link));
}

// The first two statuses settle the question, so one request is enough and the package counts as
// not listed. The other two may pass, so the request is made three times before the package counts
// as failed.
void TestStore::notListedIsAskedOnce_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("failed");
    QTest::newRow("404") << QByteArray("404 Not Found") << 1 << false;
    QTest::newRow("410") << QByteArray("410 Gone") << 1 << false;
    QTest::newRow("429") << QByteArray("429 Too Many Requests") << 3 << true;
    QTest::newRow("503") << QByteArray("503 Service Unavailable") << 3 << true;
}

void TestStore::notListedIsAskedOnce()
{
    QFETCH(QByteArray, status);
    QFETCH(int, requests);
    QFETCH(bool, failed);
    StoreServer &server = *m_server;
    // The row's tag is part of the name, as in "com.listed.s404", because the status set for one
    // row stays on the server.
    const QString package = QStringLiteral("com.listed.s") + QString::fromLatin1(QTest::currentDataTag());
    // A body that would be stored if the status were not looked at.
    Page page;
    page.title = QStringLiteral("Error page");
    server.SetPage(package, PageHtml(page));
    server.SetStatus(package, status);
    FetchFixture fx;
    const qsizetype before = server.Requests().size();
    QVERIFY(fx.Fetch(server, {package}));
    QCOMPARE(server.Requests().mid(before).size(), requests);
    QCOMPARE(fx.Rows(package), qint64(0));
    QVERIFY(fx.play.LoadScreenshotLinks(package).isEmpty());
    // The two lists exclude each other: a package is either failed, with one message, or not
    // listed, with none.
    QCOMPARE(fx.failures, failed ? QStringList{package} : QStringList());
    QCOMPARE(fx.notListed, failed ? QStringList() : QStringList{package});
    QCOMPARE(fx.errors.size(), failed ? 1 : 0);
}

// Makes a main with a QCoreApplication, which supplies the event loop without needing a display.
// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
