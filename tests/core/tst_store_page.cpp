/*
 * Checks the functions that read a store page into a StoreInfo, for two page layouts: one read
 * from HTML markers in the lines, the other from JSON in script blocks, with JSON-LD filling what
 * those lack. Pages are built in memory as lists of byte lines, and a two-entry lookup that
 * records its questions takes the place of the category database. A slot ending in _data supplies
 * the rows, and Qt Test runs the slot of the same name once for each row. Many rows hold broken or
 * odd markup and pin the exact result, so a change in how the readers cope with it shows up as a
 * failed row.
 */
#include "store/store_data_page.h"
#include "store/store_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Page = QList<QByteArray>;

// The attributes are part of the marker: a title div without the itemprop attribute is not taken
// as a title, as the "marker missing" row of storeTitle_data shows.
const QByteArray TitleStart("<div class=\"document-title\" itemprop=\"name\">");
// Ends right where the category value begins, so a row that appends TOOLS and a quote to it yields
// the value TOOLS.
const QByteArray CategoryStart("<a class=\"document-subtitle category\" href=\"/store/apps/category/");

// Bytes of a literal that holds zero bytes.
template<qsizetype N>
QByteArray bytes(const char (&literal)[N])
{
    // N counts the terminating zero, hence N - 1. Passing the literal straight to QByteArray would
    // stop at the first zero byte and lose the rest of the test line.
    return QByteArray(literal, N - 1);
}

// The store database's answer for a few category values; every value looked up is recorded.
std::function<qint32(const QString &)> categoryLookup(QStringList *asked)
{
    // The lambda keeps only the pointer, so the list has to outlive the returned function. A null
    // pointer turns recording off.
    return [asked](const QString &value) {
        static const QHash<QString, qint32> ids = {{u"GAME_ACTION"_s, 2}, {u"TOOLS"_s, 32}};
        // Recorded before the lookup, so values without an entry, such as GAME_NEW, appear in the
        // list too.
        if (asked)
            *asked += value;
        // -1 stands for a value without an entry, the empty string included.
        return ids.value(value, -1);
    };
}

// A details page cut down to the lines the parser reads, with a few around them.
const Page RealisticPage = {
    "<!DOCTYPE html><html lang=\"en\"><head><title>Tom &amp; Jerry's Run - Apps</title>",
    "</head><body><div class=\"details-wrapper apps\">",
    "<img class=\"cover-image\" src=\"https://lh3.example.com/icon-Xy=w300\" alt=\"Cover art\" itemprop=\"image\">",
    "<div class=\"info-container\">" + TitleStart + "<div class=\"id-app-title\" tabindex=\"0\">Tom &amp; Jerry&#39;s Caf\xC3\xA9 Run</div></div>",
    CategoryStart + "GAME_ACTION\"><span itemprop=\"genre\">Action</span></a>",
    "<meta itemprop=\"price\" content=\"1,99 \xE2\x82\xAC\"><meta itemprop=\"priceCurrency\" content=\"EUR\">",
    "<div class=\"score\" aria-label=\"Rated 4.3 stars\">4.3</div><meta content=\"4.3\" itemprop=\"ratingValue\">",
    "<meta content=\"12345\" itemprop=\"ratingCount\">",
    "<img class=\"screenshot\" src=\"https://lh3.example.com/shot1=h310\" itemprop=\"screenshot\" alt=\"\">",
    "<img class=\"screenshot\" src=\"https://lh3.example.com/shot2=h310\" itemprop=\"screenshot\" alt=\"\">",
    "<div class=\"show-more-content\"><div class=\"app-orig-desc\" jsname=\"C4s9Ed\">Run fast.<br>"
    "<a href=\"https://www.google.com/url?q=https://example.com/help&amp;sa=D&amp;usg=AFQjCNE\" "
    "target=\"_blank\">Help</a></div></div>",
    "<div class=\"content\" itemprop=\"fileSize\"> 14M  </div>",
    "<div class=\"content\" itemprop=\"numDownloads\"> 1,000,000 - 5,000,000  </div>",
    "<div class=\"content\" itemprop=\"softwareVersion\">\t2.1.0 </div>",
    "</div></body></html>",
};

// The value with v put at the path, arrays grown with nulls on the way.
QJsonValue Put(const QJsonValue &node, const int *at, const int *end, const QJsonValue &v)
{
    // The path is used up, so v replaces whatever was here before. This is how a later call
    // overwrites a field that FullDetails has set.
    if (at == end)
        return v;
    // A node that is not an array is dropped and a new array started. In FullDetails the path to
    // 72 fills index 13 with null, and the later path {13, 0} turns that null into an array.
    QJsonArray array = node.isArray() ? node.toArray() : QJsonArray();
    // Grows until the index exists, because assigning through operator[] needs a valid position.
    // Index 2 in an empty array appends three nulls.
    while (array.size() <= *at)
        array.append(QJsonValue::Null);
    // QJsonArray is a value type, so the changed child has to be stored back at each level;
    // changing the copy alone would leave the parent as it was.
    array[*at] = Put(array.at(*at), at + 1, end, v);
    return array;
}

// Changes details in place. The path needs at least one index: with an empty one v itself would
// become the result, and toArray() turns anything but an array into an empty array.
void Put(QJsonArray &details, std::initializer_list<int> path, const QJsonValue &v)
{
    details = Put(details, path.begin(), path.end(), v).toArray();
}

// A details array of today's layout with every field the reader takes.
QJsonArray FullDetails()
{
    QJsonArray d;
    Put(d, {0, 0}, u"Pad & Paper"_s);
    // The target's query is percent-encoded inside the redirect. The "every field" row expects it
    // decoded to a?b=1, with the sa parameter gone.
    Put(d, {72, 0, 1}, u"Draw.<br>See <a href=\"https://www.google.com/url?q=https://example.com/a%3Fb%3D1&sa=D\">help</a>"_s);
    Put(d, {13, 0}, u"10,000+"_s);
    Put(d, {51, 0, 1}, 4.5);
    Put(d, {51, 2, 1}, 321);
    // A price of 0 is expected to come out as plain "0", without the currency stored beside it.
    Put(d, {57, 0, 0, 0, 0, 1, 0, 0}, 0);
    Put(d, {57, 0, 0, 0, 0, 1, 0, 1}, u"USD"_s);
    Put(d, {79, 0, 0, 2}, u"GAME_ACTION"_s);
    Put(d, {95, 0, 3, 2}, u"https://img.example/icon"_s);
    Put(d, {78, 0, 0, 3, 2}, u"https://img.example/s1"_s);
    // Only this screenshot has a size suffix; the expected list holds both links without one, so
    // the row covers stripping and leaving alone.
    Put(d, {78, 0, 1, 3, 2}, u"https://img.example/s2=w526"_s);
    Put(d, {140, 0, 0, 0}, u"2.0.1"_s);
    Put(d, {68, 0}, u"Paper Co"_s);
    Put(d, {145, 0, 1, 0}, 1700000000);
    Put(d, {9, 0}, u"Teen"_s);
    return d;
}

// The title "Decoy" sits at data[1][2][0][0], the same place as the title in the real details
// block. A reader that took the first block it met would return this name.
const QByteArray DecoyBlock =
    "<script>AF_initDataCallback({key: 'ds:1', hash: '2', data:[null,[null,null,[[\"Decoy\"]]]], sideChannel: {}});</script>";

// A page of today's shape: the details block under ds:4, a block of another request before it, and
// JSON-LD when given.
QByteArray DataPage(const QJsonValue &details, const QByteArray &jsonLd = QByteArray())
{
    // The decoy goes into every page built here, ahead of the details, so each dataPage row also
    // checks that the right block was picked.
    QByteArray page = "<!doctype html><html><head>\n" + DecoyBlock + "\n";
    // Undefined means no details block at all. A JSON null would still write the block, with null
    // in place of the details.
    if (!details.isUndefined()) {
        // Puts the details at data[1][2], behind two nulls, which is where the reader has to look
        // for them.
        const QJsonArray data{QJsonArray{QJsonArray{}}, QJsonArray{QJsonValue::Null, QJsonValue::Null, details}};
        page += "<script nonce=\"n\">AF_initDataCallback({key: 'ds:4', hash: '9', data:"
                + QJsonDocument(data).toJson(QJsonDocument::Compact) + ", sideChannel: {}});</script>\n";
    }
    // Gives the keys ds:1 and ds:4 different request ids. It comes after the blocks it describes,
    // and it is written even when the details block is left out, so ds:4 can be named with no
    // block behind it.
    page += "<script>var AF_dataServiceRequests = {'ds:1' : {id:'ag2B9c',request:[]},'ds:4' : "
            "{id:'Ws7gDc',request:[null,[[1,9]]]}};</script>\n";
    if (!jsonLd.isEmpty())
        page += "<script type=\"application/ld+json\" nonce=\"n\">" + jsonLd + "</script>\n";
    // The final newline makes split('\n') end with an empty line, which the readers have to
    // accept.
    return page + "</head><body></body></html>\n";
}

// Every value differs from its counterpart in FullDetails, so a result shows which source it came
// from. Ratings and price are strings here, where the details block has numbers, and the offer
// sits inside an array.
const QByteArray FullJsonLd =
    R"({"@context":"https://schema.org","@type":"SoftwareApplication","name":"LD Name","description":"LD <text>",)"
    R"("applicationCategory":"TOOLS","image":"https://img.example/ld-icon","aggregateRating":{"@type":"AggregateRating",)"
    R"("ratingValue":"3.9","ratingCount":"77"},"offers":[{"@type":"Offer","price":"2.49","priceCurrency":"EUR"}]})";

} // namespace

// Qt Test finds the tests through the private slots, and a data slot belongs to its test by name
// alone, so the two have to be renamed together.
class TestStorePage : public QObject
{
    Q_OBJECT

private slots:
    void pageWithoutMarkers();
    void isValidStorePage_data();
    void isValidStorePage();
    void itempropContent_data();
    void itempropContent();
    void itempropText_data();
    void itempropText();
    void storeTitle_data();
    void storeTitle();
    void storeDescription_data();
    void storeDescription();
    void storeCategory_data();
    void storeCategory();
    void screenshotLinks_data();
    void screenshotLinks();
    void stripSizeSuffix_data();
    void stripSizeSuffix();
    void unwrapRedirectLinks_data();
    void unwrapRedirectLinks();
    void decodeHtmlEntities_data();
    void decodeHtmlEntities();
    void storePageToInfo();
    void dataPage_data();
    void dataPage();
    void dataPageNotRecognised_data();
    void dataPageNotRecognised();
    void unwrapStoreLink_data();
    void unwrapStoreLink();
    void oldPageLinkWrappedTwice();
};

// A page with none of the markers must give empty fields rather than stray text, and must not
// reach the category lookup.
void TestStorePage::pageWithoutMarkers()
{
    const Page page = {"<html><head><title>Apps</title></head>", "<body><div class=\"content\">Hi</div>",
                       "</body></html>"};
    QStringList asked;
    const StoreInfo info = StorePageToInfo(u"com.example.app"_s, page, categoryLookup(&asked));

    QCOMPARE(info.PackageName, QStringLiteral("com.example.app"));
    for (const QString &field : {info.Label, info.RatingValue, info.RatingCount, info.Price, info.LargeIcon,
                                 info.CurrentVersion, info.Installs, info.Size, info.Description,
                                 info.OriginalHTML})
        QVERIFY(field.isEmpty());
    // Without a category link the id is -1, the same value the lookup gives for an unknown
    // category.
    QCOMPARE(info.Category, -1);
    // With no marker there is no question to ask. This differs from a marker with nothing behind
    // it, where the empty string is looked up.
    QVERIFY(asked.isEmpty());
    QVERIFY(info.ReplaceExisting);
    QVERIFY(GetStoreCategoryValue(page).isEmpty());

    QStringList links;
    ParseScreenshotLinks(page, links);
    QVERIFY(links.isEmpty());
    // Validity says nothing about how much could be read: a page without a single known field
    // still passes.
    QVERIFY(IsValidStorePage(page));
}

void TestStorePage::isValidStorePage_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("expected");

    // Only the error marker makes a page invalid, so a page with no lines counts as valid.
    QTest::newRow("empty page") << Page() << true;
    QTest::newRow("ordinary page") << Page{"<html>", "<div class=\"details\">", "</html>"} << true;
    QTest::newRow("error section on a later line")
        << Page{"<html>", "<div id=\"error-section\" class=\"rounded\">", "</html>"} << false;
    // The marker is matched as a piece of text, not as an id attribute, so a class name that
    // merely starts with it also makes the page invalid.
    QTest::newRow("error section as a class") << Page{"<div class=\"error-section-x\">"} << false;
    QTest::newRow("marker in another case") << Page{"<div id=\"Error-Section\">"} << true;
}

void TestStorePage::isValidStorePage()
{
    // QFETCH finds the column by the variable's name and checks its type, so both have to match
    // the addColumn call.
    QFETCH(Page, page);
    QFETCH(bool, expected);

    QCOMPARE(IsValidStorePage(page), expected);
}

void TestStorePage::itempropContent_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("content after the property")
        << Page{"<meta itemprop=\"ratingValue\" content=\"4.3\">"} << QByteArray("ratingValue") << QByteArray("4.3");
    // Two tags share the line. The search stays within the tag that holds the property, otherwise
    // the 9 of the first tag would be returned.
    QTest::newRow("content before the property")
        << Page{"<meta content=\"9\"><meta content=\"4.3\" itemprop=\"ratingValue\">"}
        << QByteArray("ratingValue") << QByteArray("4.3");
    // The image property is the exception that takes its value from src; the wrong content value
    // placed first shows that content is not consulted.
    QTest::newRow("image reads src, not content")
        << Page{"<img content=\"wrong\" src=\"https://x/icon=w300\" itemprop=\"image\">"} << QByteArray("image")
        << QByteArray("https://x/icon=w300");
    QTest::newRow("other names read content, not src")
        << Page{"<img src=\"https://x/a\" itemprop=\"price\" content=\"0\">"} << QByteArray("price")
        << QByteArray("0");
    // The first quoted value of the tag, here its class; the proper tag two lines on is not read.
    QTest::newRow("first tag without the attribute")
        << Page{"<span class=\"rating\" itemprop=\"ratingValue\">4.3</span><meta content=\"5\">", "<p>",
                "<meta itemprop=\"ratingValue\" content=\"4.3\">"}
        << QByteArray("ratingValue") << QByteArray("rating");
    // The name is matched without its closing quote, so price also finds priceCurrency and returns
    // EUR. In RealisticPage the price tag comes before the currency tag, which is why the price is
    // read there.
    QTest::newRow("property name is a prefix, first line wins")
        << Page{"<meta itemprop=\"priceCurrency\" content=\"EUR\">", "<meta itemprop=\"price\" content=\"0\">"}
        << QByteArray("price") << QByteArray("EUR");
    // With no brackets to bound the tag, the whole line serves as the tag and the value is still
    // found.
    QTest::newRow("tag without start or end bracket")
        << Page{"content=\"7\" itemprop=\"ratingCount\""} << QByteArray("ratingCount") << QByteArray("7");
    // An unclosed value gives an empty result instead of the rest of the line.
    QTest::newRow("attribute without a closing quote")
        << Page{"<meta itemprop=\"ratingCount\" content=\"7>"} << QByteArray("ratingCount") << QByteArray();
    QTest::newRow("attribute without a quote after it")
        << Page{"<meta itemprop=\"ratingCount\" content>"} << QByteArray("ratingCount") << QByteArray();
    QTest::newRow("property missing")
        << Page{"<meta itemprop=\"price\" content=\"0\">"} << QByteArray("ratingCount") << QByteArray();
    // The closing quote of the property name is missing too, and the property is still found.
    QTest::newRow("marker at the end of the line")
        << Page{"<meta content=\"1\" itemprop=\"ratingCount"} << QByteArray("ratingCount") << QByteArray("1");
}

void TestStorePage::itempropContent()
{
    QFETCH(Page, page);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);

    QCOMPARE(GetItempropContent(page, name), expected);
}

void TestStorePage::itempropText_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("range between spaces")
        << Page{"<div class=\"content\" itemprop=\"numDownloads\"> 1,000,000 - 5,000,000  </div>"}
        << QByteArray("numDownloads") << QByteArray("1,000,000 - 5,000,000");
    // Bytes up to 32 are trimmed from both ends: zero, tab, 1 and space in front, then 31, space
    // and carriage return behind. The byte 1 between 14 and M stays because it is not at an end.
    // The bytes helper is needed for the leading zero.
    QTest::newRow("control bytes and space trimmed, inner ones kept")
        << Page{bytes("<div itemprop=\"fileSize\">\x00\t\x01 14\x01M\x1F \r</div>")}
        << QByteArray("fileSize") << QByteArray("14\x01M");
    // The exclamation mark is byte 33, the first value above the trimmed range, so this row pins
    // the boundary.
    QTest::newRow("byte 33 kept") << Page{"<div itemprop=\"fileSize\">!14M!</div>"} << QByteArray("fileSize")
                                  << QByteArray("!14M!");
    QTest::newRow("words kept as given")
        << Page{"<div itemprop=\"softwareVersion\"> Varies with device </div>"} << QByteArray("softwareVersion")
        << QByteArray("Varies with device");
    // When no further tag starts on the line, the text reaches to its end and is then trimmed.
    QTest::newRow("text runs to the line end") << Page{"<div itemprop=\"fileSize\"> 14M "}
                                               << QByteArray("fileSize") << QByteArray("14M");
    // The text begins after the tag's closing bracket. Without one there is no text, and 14M is
    // not guessed at.
    QTest::newRow("tag without end") << Page{"<div itemprop=\"fileSize\" 14M"} << QByteArray("fileSize")
                                     << QByteArray();
    // The first line with the property decides, even when its element is empty; the 9M on the next
    // line is not used.
    QTest::newRow("empty element") << Page{"<div itemprop=\"fileSize\"></div>", "<div itemprop=\"fileSize\">9M"}
                                   << QByteArray("fileSize") << QByteArray();
    QTest::newRow("property missing") << Page{"<div itemprop=\"fileSize\">14M</div>"}
                                      << QByteArray("numDownloads") << QByteArray();
}

void TestStorePage::itempropText()
{
    QFETCH(Page, page);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);

    QCOMPARE(GetItempropText(page, name), expected);
}

void TestStorePage::storeTitle_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QByteArray>("expected");

    // The name starts after the first closing bracket behind the marker and ends at the next
    // closing div. Entities stay encoded at this stage; StorePageToInfo returns them decoded.
    QTest::newRow("inner element holds the name")
        << Page{"<div>" + TitleStart + "<div class=\"id-app-title\">Tom &amp; Jerry</div></div>"}
        << QByteArray("Tom &amp; Jerry");
    // The ">" found is the closing tag's, so nothing is left before a "</div>".
    QTest::newRow("name directly after the marker") << Page{TitleStart + "Tom</div>"} << QByteArray();
    // The bracket of the span opens the text. With no closing div to stop it, the text runs to the
    // line end and keeps the closing span tag.
    QTest::newRow("no closing div") << Page{TitleStart + "<span>Tom</span>"} << QByteArray("Tom</span>");
    // The marker and the name have to be on one line; the next line is not read as a continuation.
    QTest::newRow("nothing after the marker") << Page{TitleStart, "<div>Tom</div>"} << QByteArray();
    QTest::newRow("first line with the marker wins")
        << Page{TitleStart + "Tom</div>", TitleStart + "<div>Jerry</div>"} << QByteArray();
    QTest::newRow("marker missing") << Page{"<div class=\"document-title\"><div>Tom</div></div>"}
                                    << QByteArray();
}

void TestStorePage::storeTitle()
{
    QFETCH(Page, page);
    QFETCH(QByteArray, expected);

    QCOMPARE(GetStoreTitle(page), expected);
}

void TestStorePage::storeDescription_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("html kept, cut at the first closing div")
        << Page{"<div class=\"app-orig-desc\" jsname=\"x\">Fast.<br><b>Free</b></div><div>More</div>"}
        << QByteArray("Fast.<br><b>Free</b>");
    // Nesting is not counted: the inner element's closing div ends the text, so Three is lost and
    // the opening div tag stays in.
    QTest::newRow("inner div ends it early")
        << Page{"<div class=\"app-orig-desc\">One<div>Two</div>Three</div>"} << QByteArray("One<div>Two");
    QTest::newRow("no closing div") << Page{"<div class=\"app-orig-desc\">Fast."} << QByteArray("Fast.");
    // The marker matches without the quote that closes the class name, but with no closing bracket
    // there is no description to start.
    QTest::newRow("start tag without end") << Page{"<div class=\"app-orig-desc"} << QByteArray();
    QTest::newRow("marker missing") << Page{"<div class=\"app-desc\">Fast.</div>"} << QByteArray();
}

void TestStorePage::storeDescription()
{
    QFETCH(Page, page);
    QFETCH(QByteArray, expected);

    QCOMPARE(GetStoreDescription(page), expected);
}

void TestStorePage::storeCategory_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("game category")
        << Page{"<p>", CategoryStart + "GAME_ACTION\"><span itemprop=\"genre\">Action</span></a>"}
        << QByteArray("GAME_ACTION") << 2 << QStringList{u"GAME_ACTION"_s};
    QTest::newRow("first line wins") << Page{CategoryStart + "TOOLS\">", CategoryStart + "GAME_ACTION\">"}
                                     << QByteArray("TOOLS") << 32 << QStringList{u"TOOLS"_s};
    // The value comes back even when the lookup does not know it; only the id turns into -1.
    QTest::newRow("value without a row")
        << Page{CategoryStart + "GAME_NEW\">"} << QByteArray("GAME_NEW") << -1 << QStringList{u"GAME_NEW"_s};
    QTest::newRow("marker missing") << Page{"<a class=\"document-subtitle\" href=\"/store/apps/category/TOOLS\">"}
                                    << QByteArray() << -1 << QStringList();
    // The marker is there but nothing follows it, so the lookup is asked once with an empty
    // string. With the marker missing it is not asked at all.
    QTest::newRow("marker at the end of the line")
        << Page{CategoryStart} << QByteArray() << -1 << QStringList{QString()};
}

void TestStorePage::storeCategory()
{
    QFETCH(Page, page);
    QFETCH(QByteArray, value);
    QFETCH(qint32, id);
    QFETCH(QStringList, asked);

    QCOMPARE(GetStoreCategoryValue(page), value);
    QStringList lookedUp;
    QCOMPARE(GetStoreCategoryId(page, categoryLookup(&lookedUp)), id);
    // Comparing the whole list also proves the lookup ran just once, with the first category on
    // the page.
    QCOMPARE(lookedUp, asked);
}

void TestStorePage::screenshotLinks_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two links, size suffix stripped")
        << Page{"<img src=\"https://x/s1=h310\" itemprop=\"screenshot\">",
                "<div><img itemprop=\"screenshot\" alt=\"b\" src=\"https://x/s2=w720-h310\"></div>"}
        << QStringList{u"https://x/s1"_s, u"https://x/s2"_s};
    // Links are not made unique: a screenshot listed twice is returned twice, in page order.
    QTest::newRow("same link twice, one line")
        << Page{"<img src=\"https://x/s1\" itemprop=\"screenshot\"><img src=\"https://x/s1\" itemprop=\"screenshot\">"}
        << QStringList{u"https://x/s1"_s, u"https://x/s1"_s};
    QTest::newRow("tag spans line breaks")
        << Page{"<img class=\"screenshot\"", "src=\"https://x/a", "b=h310\"", "itemprop=\"screenshot\">"}
        << QStringList{u"https://x/a b"_s};
    // The second tag has no "<" of its own and must not reach back into the first one; without
    // a src it gives its first quoted value.
    QTest::newRow("second tag without start bracket or src")
        << Page{"<img src=\"https://x/s1\" itemprop=\"screenshot\">alt=\"shot\" itemprop=\"screenshot\">"}
        << QStringList{u"https://x/s1"_s, u"shot"_s};
    // An empty src still takes its place in the list, so callers can receive an empty link.
    QTest::newRow("empty link kept")
        << Page{"<img src=\"\" itemprop=\"screenshot\">", "<img src=\"https://x/s2\" itemprop=\"screenshot\">"}
        << QStringList{u""_s, u"https://x/s2"_s};
    QTest::newRow("utf-8 link") << Page{"<img src=\"https://x/caf\xC3\xA9\" itemprop=\"screenshot\">"}
                                << QStringList{QStringLiteral("https://x/caf\u00E9")};
    // The tag runs to the end of the page and has two src attributes; the first one is used and
    // just one link results.
    QTest::newRow("last tag without end")
        << Page{"<img src=\"https://x/s1\" itemprop=\"screenshot\" src=\"https://x/s2\""}
        << QStringList{u"https://x/s1"_s};
    // Here the property name has to match in full, so screenshots is not taken for screenshot.
    // GetItempropContent, by contrast, accepts a longer name.
    QTest::newRow("other itemprops ignored")
        << Page{"<img src=\"https://x/icon\" itemprop=\"image\">", "<meta itemprop=\"screenshots\" content=\"3\">"}
        << QStringList();
}

void TestStorePage::screenshotLinks()
{
    QFETCH(Page, page);
    QFETCH(QStringList, expected);

    // The list starts with an entry to show that links are appended and earlier ones kept.
    QStringList links{u"https://x/earlier"_s};
    ParseScreenshotLinks(page, links);
    QCOMPARE(links, QStringList{u"https://x/earlier"_s} + expected);
}

void TestStorePage::stripSizeSuffix_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no suffix") << QByteArray("https://x/icon") << QByteArray("https://x/icon");
    QTest::newRow("one equals sign") << QByteArray("https://x/icon=w300") << QByteArray("https://x/icon");
    // The cut is at the first equals sign, so both suffixes go. Cutting at the last one would
    // leave "=w300" behind.
    QTest::newRow("two equals signs") << QByteArray("https://x/icon=w300=rw") << QByteArray("https://x/icon");
    // A link that is nothing but a suffix becomes empty.
    QTest::newRow("equals sign first") << QByteArray("=w300") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestStorePage::stripSizeSuffix()
{
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, expected);

    QCOMPARE(StripSizeSuffix(link), expected);
    // The byte and the string overload have to agree on every row.
    QCOMPARE(StripSizeSuffix(QString::fromUtf8(link)), QString::fromUtf8(expected));
}

void TestStorePage::unwrapRedirectLinks_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("expected");

    // An ampersand entity in an ordinary link is left as it is; the result equals the input byte
    // for byte.
    QTest::newRow("no wrapped links")
        << QByteArray("Fast.<br><a href=\"https://example.com/?a=1&amp;b=2\">Site</a>")
        << QByteArray("Fast.<br><a href=\"https://example.com/?a=1&amp;b=2\">Site</a>");
    // Two pieces are removed: the redirect prefix, and the usg parameter up to the closing quote.
    // The sa parameter stays and %3F is not decoded, unlike with UnwrapStoreLink.
    QTest::newRow("wrapped link, other parameters stay")
        << QByteArray("<a href=\"http://www.google.com/url?q=https://example.com/a%3Fb&amp;sa=D&amp;usg=AFQj\">A</a>")
        << QByteArray("<a href=\"https://example.com/a%3Fb&amp;sa=D\">A</a>");
    QTest::newRow("https redirect, as on real pages")
        << QByteArray("See <a href=\"https://www.google.com/url?q=http://example.com/faq&amp;sa=D&amp;usg=AFQj\" "
                      "target=\"_blank\">FAQ</a>.")
        << QByteArray("See <a href=\"http://example.com/faq&amp;sa=D\" target=\"_blank\">FAQ</a>.");
    QTest::newRow("https prefix in upper case")
        << QByteArray("<a href=\"HTTPS://WWW.GOOGLE.COM/URL?Q=https://example.com/&amp;usg=AFQj\">A</a>")
        << QByteArray("<a href=\"https://example.com/\">A</a>");
    // The prefix is matched without regard to case, parameter name included, while the target
    // keeps its own spelling.
    QTest::newRow("prefix in upper case")
        << QByteArray("<a href=\"HTTP://WWW.GOOGLE.COM/URL?Q=https://example.com/&amp;usg=AFQj\">A</a>")
        << QByteArray("<a href=\"https://example.com/\">A</a>");
    QTest::newRow("two links")
        << QByteArray("<a href=\"http://www.google.com/url?q=https://a.example/&amp;usg=X1\">A</a> and "
                      "<a href=\"http://www.Google.com/url?q=https://b.example/&amp;usg=X2\">B</a>")
        << QByteArray("<a href=\"https://a.example/\">A</a> and <a href=\"https://b.example/\">B</a>");
    // The usg parameter is removed up to the next quote. With none left in the text, everything
    // from the parameter on is dropped, the link text and what follows it included.
    QTest::newRow("usg without a closing quote ends the text")
        << QByteArray("<a href=\"http://www.google.com/url?q=https://a.example/&amp;usg=AFQj>A</a> and more")
        << QByteArray("<a href=\"https://a.example/");
    // The first removal starts at usg=1 and runs to the quote, taking usg=2 with it; usg=3 then
    // goes on its own. What stays is x, a quote, y and a quote. No redirect prefix is needed for
    // this step.
    QTest::newRow("usg doubled before one quote")
        << QByteArray("x&amp;usg=1&amp;usg=2\"y&amp;usg=3\"") << QByteArray("x\"y\"");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestStorePage::unwrapRedirectLinks()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, expected);

    QCOMPARE(UnwrapRedirectLinks(description), expected);
}

void TestStorePage::decodeHtmlEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all six") << "&lt;b&gt; &quot;Tom&quot; &#39;n&apos; Jerry &amp; Co"
                             << "<b> \"Tom\" 'n' Jerry & Co";
    // Decoding must not feed on its own output. If the ampersand were decoded first and the result
    // scanned again, this text would end up as a bare less-than sign.
    QTest::newRow("escaped lt decodes once") << "&amp;lt;" << "&lt;";
    QTest::newRow("escaped amp decodes once") << "&amp;amp;" << "&amp;";
    // Of the numeric entities only the apostrophe, 39, is decoded; 60 stays as written although it
    // means the same as the named lt.
    QTest::newRow("other entities kept") << "&nbsp;&#60;&copy;" << "&nbsp;&#60;&copy;";
    QTest::newRow("case matters") << "&LT;&Amp;" << "&LT;&Amp;";
    QTest::newRow("bare ampersand") << "Tom & Jerry &" << "Tom & Jerry &";
}

void TestStorePage::decodeHtmlEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(DecodeHtmlEntities(text), expected);
}

void TestStorePage::storePageToInfo()
{
    // Runs the readers together on one page; the tests above cover them one at a time. The null
    // pointer is passed because the questions asked are not checked here.
    const StoreInfo info = StorePageToInfo(u"com.example.run"_s, RealisticPage, categoryLookup(nullptr));

    QCOMPARE(info.PackageName, QStringLiteral("com.example.run"));
    // Needs both steps: the bytes C3 A9 read as UTF-8 give the accented e, and the two kinds of
    // entity are decoded.
    QCOMPARE(info.Label, QStringLiteral("Tom & Jerry's Caf\u00E9 Run"));
    QCOMPARE(info.RatingValue, QStringLiteral("4.3"));
    QCOMPARE(info.RatingCount, QStringLiteral("12345"));
    QCOMPARE(info.Price, QStringLiteral("1,99 \u20AC"));
    QCOMPARE(info.LargeIcon, QStringLiteral("https://lh3.example.com/icon-Xy"));
    QCOMPARE(info.CurrentVersion, QStringLiteral("2.1.0"));
    QCOMPARE(info.Installs, QStringLiteral("1,000,000 - 5,000,000"));
    QCOMPARE(info.Size, QStringLiteral("14M"));
    // The description stays HTML, so its entities are not decoded as the label's are: the
    // ampersand before sa=D keeps its escaped form.
    QCOMPARE(info.Description,
             QStringLiteral("Run fast.<br><a href=\"https://example.com/help&amp;sa=D\" target=\"_blank\">Help</a>"));
    QVERIFY(info.OriginalHTML.isEmpty());
    QCOMPARE(info.Category, 2);
    QVERIFY(info.ReplaceExisting);

    QStringList links;
    ParseScreenshotLinks(RealisticPage, links);
    QCOMPARE(links, (QStringList{u"https://lh3.example.com/shot1"_s, u"https://lh3.example.com/shot2"_s}));
    QVERIFY(IsValidStorePage(RealisticPage));
}

void TestStorePage::dataPage_data()
{
    QTest::addColumn<QByteArray>("page");
    // The order is fixed by the list called got in dataPage(); a field added to one has to be
    // added at the same place in the other.
    QTest::addColumn<QStringList>("fields"); // label, description, installs, rating, count, price, icon, version,
                                             // developer, content rating
    QTest::addColumn<QString>("category");   // the value looked up; empty: none
    QTest::addColumn<qint64>("updated");
    QTest::addColumn<QStringList>("shots");

    const QStringList shots{u"https://img.example/s1"_s, u"https://img.example/s2"_s};
    QTest::newRow("every field") << DataPage(FullDetails())
        << QStringList{u"Pad & Paper"_s, u"Draw.<br>See <a href=\"https://example.com/a?b=1\">help</a>"_s,
                       u"10,000+"_s, u"4.5"_s, u"321"_s, u"0"_s, u"https://img.example/icon"_s, u"2.0.1"_s,
                       u"Paper Co"_s, u"Teen"_s}
        << u"GAME_ACTION"_s << qint64(1700000000) << shots;

    // A price is held in millionths of the currency unit, so 6990000 reads as 6.99. US dollars put
    // the sign in front of the amount.
    QJsonArray paid = FullDetails();
    Put(paid, {57, 0, 0, 0, 0, 1, 0, 0}, 6990000);
    QTest::newRow("paid in dollars") << DataPage(paid)
        << QStringList{u"Pad & Paper"_s, u"Draw.<br>See <a href=\"https://example.com/a?b=1\">help</a>"_s,
                       u"10,000+"_s, u"4.5"_s, u"321"_s, u"$6.99"_s, u"https://img.example/icon"_s, u"2.0.1"_s,
                       u"Paper Co"_s, u"Teen"_s}
        << u"GAME_ACTION"_s << qint64(1700000000) << shots;
    // Changing paid again does not touch the row above, because DataPage has already written it
    // out as bytes. Other currencies follow the amount as a code: "6.99 XAU".
    Put(paid, {57, 0, 0, 0, 0, 1, 0, 1}, u"XAU"_s);
    QTest::newRow("another currency") << DataPage(paid)
        << QStringList{u"Pad & Paper"_s, u"Draw.<br>See <a href=\"https://example.com/a?b=1\">help</a>"_s,
                       u"10,000+"_s, u"4.5"_s, u"321"_s, u"6.99 XAU"_s, u"https://img.example/icon"_s, u"2.0.1"_s,
                       u"Paper Co"_s, u"Teen"_s}
        << u"GAME_ACTION"_s << qint64(1700000000) << shots;

    // The title alone is enough for the page to be read. The other fields stay empty except the
    // version, which falls back to "Varies with device".
    QJsonArray bare;
    Put(bare, {0, 0}, u"Only a title"_s);
    QTest::newRow("only a title") << DataPage(bare)
        << QStringList{u"Only a title"_s, {}, {}, {}, {}, {}, {}, u"Varies with device"_s, {}, {}}
        << QString() << qint64(0) << QStringList();

    // Each element of the wrong type reads as absent, never as another field.
    QJsonArray wrong;
    Put(wrong, {0, 0}, u"Odd"_s);
    Put(wrong, {72, 0}, u"not an array"_s);
    // The path stops one level short, so a number stands where the reader expects an array.
    Put(wrong, {13}, 5);
    Put(wrong, {51, 0, 1}, u"4.5"_s);
    // An object with the key "1" must not pass for an array with an element at index 1.
    Put(wrong, {51, 2}, QJsonObject{{u"1"_s, 3}});
    Put(wrong, {57, 0, 0, 0, 0, 1, 0, 0}, u"6990000"_s);
    Put(wrong, {79, 0, 0, 2}, 7);
    Put(wrong, {95, 0, 3}, u"https://img.example/flat"_s);
    // The first screenshot entry is a plain string and is skipped without ending the list: the
    // next entry is still returned.
    Put(wrong, {78, 0, 0}, u"flat"_s);
    Put(wrong, {78, 0, 1, 3, 2}, u"https://img.example/kept"_s);
    Put(wrong, {140, 0, 0, 0}, 3);
    Put(wrong, {68}, u"flat"_s);
    Put(wrong, {145, 0, 1, 0}, u"1700000000"_s);
    // The right text wrapped in one array too many is not unwrapped; the content rating stays
    // empty.
    Put(wrong, {9, 0}, QJsonArray{u"Teen"_s});
    QTest::newRow("wrong types") << DataPage(wrong)
        << QStringList{u"Odd"_s, {}, {}, {}, {}, {}, {}, u"Varies with device"_s, {}, {}}
        << QString() << qint64(0) << QStringList{u"https://img.example/kept"_s};

    // JSON-LD gives the description as plain text while the field holds HTML, so the angle
    // brackets are expected in escaped form. The decoy block is on this page too and must not
    // supply the title.
    QTest::newRow("JSON-LD only") << DataPage(QJsonValue(QJsonValue::Undefined), FullJsonLd)
        << QStringList{u"LD Name"_s, u"LD &lt;text&gt;"_s, {}, u"3.9"_s, u"77"_s, u"2.49 EUR"_s,
                       u"https://img.example/ld-icon"_s, u"Varies with device"_s, {}, {}}
        << u"TOOLS"_s << qint64(0) << QStringList();

    // The details block wins where it has a field; JSON-LD fills the others.
    QTest::newRow("JSON-LD fills gaps") << DataPage(bare, FullJsonLd)
        << QStringList{u"Only a title"_s, u"LD &lt;text&gt;"_s, {}, u"3.9"_s, u"77"_s, u"2.49 EUR"_s,
                       u"https://img.example/ld-icon"_s, u"Varies with device"_s, {}, {}}
        << u"TOOLS"_s << qint64(0) << QStringList();
}

void TestStorePage::dataPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, fields);
    QFETCH(QString, category);
    QFETCH(qint64, updated);
    QFETCH(QStringList, shots);

    const QList<QByteArray> lines = page.split('\n');
    // A page of this layout must not be claimed by the check for the older one, and the next line
    // shows its own check accepting it.
    QVERIFY(!IsRecognisedStorePage(lines));
    QVERIFY(HasStoreDataBlocks(lines));
    QStringList asked;
    StoreInfo info;
    // Starts with a leftover link to show that this reader replaces the list, where
    // ParseScreenshotLinks appends to it.
    QStringList links{u"stale"_s};
    QVERIFY(ReadStoreDataPage(u"com.pad"_s, lines, categoryLookup(&asked), info, links));
    QCOMPARE(info.PackageName, u"com.pad"_s);
    const QStringList got{info.Label, info.Description, info.Installs, info.RatingValue, info.RatingCount,
                          info.Price, info.LargeIcon, info.CurrentVersion, info.Developer, info.ContentRating};
    QCOMPARE(got, fields);
    // The lookup is asked once when there is a category and not at all otherwise, not even with an
    // empty string.
    QCOMPARE(asked, category.isEmpty() ? QStringList() : QStringList{category});
    // Repeats the two ids of categoryLookup, so a new category there needs a case here as well.
    QCOMPARE(info.Category, category == u"GAME_ACTION"_s ? 2 : category == u"TOOLS"_s ? 32 : -1);
    QCOMPARE(info.Updated, updated);
    QCOMPARE(links, shots);
    // The size stays empty in every row, those with full details included.
    QVERIFY(info.Size.isEmpty());
    QVERIFY(info.ReplaceExisting);
}

// Each page here has to be refused, which ReadStoreDataPage reports by returning false.
void TestStorePage::dataPageNotRecognised_data()
{
    QTest::addColumn<QByteArray>("page");
    QJsonArray untitled = FullDetails();
    // The other fields remain filled in, so the missing title alone makes the reader refuse the
    // page.
    Put(untitled, {0, 0}, QJsonValue::Null);
    QTest::newRow("details without a title") << DataPage(untitled);
    // The decoy block has a title, but no request names it as the details.
    QTest::newRow("no details block") << DataPage(QJsonValue(QJsonValue::Undefined));
    QTest::newRow("JSON-LD of another type")
        << DataPage(QJsonValue(QJsonValue::Undefined), R"({"@type":"WebPage","name":"Not an app"})");
    // The cut falls inside the data array, so the array never closes and the request table after
    // it is gone as well. The fields before the cut must not be returned as half a result.
    QTest::newRow("data cut off") << DataPage(FullDetails()).left(DataPage(FullDetails()).indexOf("Paper Co"));
    // The comma before the closing brace makes the text invalid JSON, although type and name could
    // be picked out of it by a text search.
    QTest::newRow("JSON-LD not JSON")
        << DataPage(QJsonValue(QJsonValue::Undefined), R"({"@type":"SoftwareApplication","name":"X",})");
}

void TestStorePage::dataPageNotRecognised()
{
    QFETCH(QByteArray, page);
    StoreInfo info;
    QStringList links;
    // Only the return value is checked; what info and links hold after a refusal is not laid down
    // here.
    QVERIFY(!ReadStoreDataPage(u"com.pad"_s, page.split('\n'), categoryLookup(nullptr), info, links));
}

void TestStorePage::unwrapStoreLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    // A link that is not wrapped keeps its tracking parameter; those are dropped only from targets
    // taken out of a redirect.
    QTest::newRow("plain link") << u"https://example.com/a?utm_source=x"_s << u"https://example.com/a?utm_source=x"_s;
    QTest::newRow("once") << u"https://www.google.com/url?q=https://example.com/faq&sa=D&usg=AOv"_s
                          << u"https://example.com/faq"_s;
    QTest::newRow("escaped ampersands") << u"https://www.google.com/url?q=http://example.com/&amp;sa=D&amp;usg=A"_s
                                        << u"http://example.com/"_s;
    // One decoding goes with each wrapper. The first turns %253F into %3F and exposes a second
    // redirect, the second turns %3F into the question mark, which gives x?a=1. Decoding just once
    // would leave the inner wrapper in place.
    QTest::newRow("twice") << u"https://www.google.com/url?q=https://www.google.com/url?q%3Dhttp://example.com/x%253Fa%253D1%26sa%3DD%26usg%3DB&sa=D&source=editors&ust=1&usg=A"_s
                           << u"http://example.com/x?a=1"_s;
    QTest::newRow("tracking dropped") << u"http://google.com/url?q=https%3A%2F%2Fexample.com%2Fp%3Fid%3D7%26utm_source%3Dplay%26utm_medium%3Dx&sa=D"_s
                                      << u"https://example.com/p?id=7"_s;
    // With no target to take out, the link is returned unchanged instead of empty.
    QTest::newRow("without q") << u"https://www.google.com/url?sa=D"_s << u"https://www.google.com/url?sa=D"_s;
    // What the old layout's reader leaves of a link wrapped twice: the outer wrapper taken off,
    // the inner one with its query still encoded.
    QTest::newRow("inner wrapper left by the old reader")
        << u"https://www.google.com/url?q%3Dhttp://example.com/x%253Fa%253D1%26sa%3DD%26usg%3DB&sa=D&source=editors&ust=1"_s
        << u"http://example.com/x?a=1"_s;
}

void TestStorePage::unwrapStoreLink()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    // The same target is then expected from UnwrapStoreLinks, for a link inside an attribute and
    // for one in plain text that ends at the following tag.
    QCOMPARE(UnwrapStoreLink(link), target);
    // In HTML the target takes the link's place and nothing around it changes.
    QCOMPARE(UnwrapStoreLinks(u"<a href=\""_s + link + u"\">x</a> "_s + link + u"<br>"_s),
             u"<a href=\""_s + target + u"\">x</a> "_s + target + u"<br>"_s);
}

// UnwrapRedirectLinks removes the outer prefix and the outer usg parameter. The inner usg survives
// because its ampersand is written %26, and the inner q%3D is still encoded, so UnwrapStoreLinks
// has to recognise the redirect in that form.
void TestStorePage::oldPageLinkWrappedTwice()
{
    // The old reader takes the outer wrapper off; the fetch then unwraps what it leaves.
    const QByteArray html = "<a href=\"https://www.google.com/url?q=https://www.google.com/url?q%3Dhttp://example.com/"
                            "x%253Fa%253D1%26sa%3DD%26usg%3DB&amp;sa=D&amp;usg=AFQj\">x</a>";
    QCOMPARE(UnwrapStoreLinks(QString::fromUtf8(UnwrapRedirectLinks(html))),
             u"<a href=\"http://example.com/x?a=1\">x</a>"_s);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below it is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStorePage)
#include "tst_store_page.moc"
