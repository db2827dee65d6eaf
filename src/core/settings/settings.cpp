/*
 * Keeps the program's settings as an XML document in memory and mirrors it to settings.xml. The
 * constructor loads the document or starts a new one, and throws when the file is unreadable, is
 * not XML or has another root. Reads walk the tree through findElement and readAttribute and
 * change nothing. Writes go through ensureElement and writeAttribute, which set m_modified on a
 * change, and end in save(), which writes the whole file only then. Value and SetValue look up the
 * place, type, default and range of a key in one table.
 */
#include "settings/settings.h"

#include "catalogue/app_columns.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace {

// These names are part of the format of settings.xml. Changing RootName makes the constructor
// refuse existing files, and changing another makes the values stored under it read as missing.
const QString RootName = QStringLiteral("CONFIG");
const QString GeneralName = QStringLiteral("General");
const QString WindowPositionsName = QStringLiteral("WindowPositions");
const QString ColumnsName = QStringLiteral("Columns");
const QString ValueKey = QStringLiteral("Value");

constexpr int DefaultWindowWidth = 780;
constexpr int DefaultWindowHeight = 500;

QString nativeName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Any other text, such as "1" or an empty one, gives the default, so a damaged value raises no
// error.
bool textToBool(const QString &text, bool defaultValue)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

QString boolToText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

int textToInt(const QString &text, int defaultValue)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// Marks an attribute whose text is escaped: the value held characters that
// XML 1.0 cannot carry (most control characters, lone surrogates, U+FFFE/U+FFFF).
QString escapedMarker(const QString &key)
{
    return key + QStringLiteral("Escaped");
}

// Whether the UTF-16 unit at i starts a character that XML 1.0 can hold, and how
// many units it takes (0 when it cannot be held).
int xmlCharLength(const QString &text, qsizetype i)
{
    // A valid surrogate pair is one character of two units; either half alone cannot be held. With
    // both kinds handled first, the range up to 0xFFFD below needs no gap for surrogates.
    const char16_t u = text.at(i).unicode();
    if (QChar::isHighSurrogate(u))
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 0;
    if (QChar::isLowSurrogate(u))
        return 0;
    if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xFFFD))
        return 1;
    return 0;
}

bool xmlCanHold(const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const int n = xmlCharLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Every unit XML cannot hold, and every "%", as "%" and four hex digits.
QString escapeValue(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // "%" is escaped although XML can hold it, or unescapeValue could not tell a literal "%"
        // from an escape. "50%" followed by U+0001 becomes "50%0025%0001".
        const int n = text.at(i) == QLatin1Char('%') ? 0 : xmlCharLength(text, i);
        if (n == 0) {
            out += QLatin1Char('%') + QString::number(text.at(i).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            ++i;
        } else {
            out += text.mid(i, n);
            i += n;
        }
    }
    return out;
}

// Reverses escapeValue: "%0025" gives "%" and the four digits are skipped. A "%" without four hex
// digits after it stays as it is. The test i + 4 < text.size() makes sure the fourth digit exists:
// in "%0041" it is 4 < 5.
QString unescapeValue(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        const ushort unit = text.at(i) == QLatin1Char('%') && i + 4 < text.size()
                                ? QStringView(text).mid(i + 1, 4).toUShort(&ok, 16)
                                : 0;
        // Tested instead of unit, since 0 is also the proper value of "%0000".
        if (ok) {
            out += QChar(unit);
            i += 4;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// Decides how Value reads the stored text and how SetValue writes it; a new type needs a case in
// both switches.
enum class SettingType {
    Text,
    Flag,
    Number, // below Minimum reads as the default, above Maximum as Maximum
    Choice, // outside Minimum..Maximum reads as the default and is never written
};

// One row of the table: the attribute General/Section/@Attribute of settings.xml.
struct Setting
{
    Settings::Key Key;
    QStringView Section;
    QStringView Attribute;
    SettingType Type;
    QVariant Default;
    int Minimum = 0;
    int Maximum = 0;
};

// Uses the key's number as the index, so the rows must stand in the order of the enum, which has
// to count from 0 without gaps. The table is built on the first call and kept, so the default for
// ScanJobs is worked out once per run.
const Setting &settingOf(Settings::Key key)
{
    using Key = Settings::Key;
    using enum SettingType;
    constexpr int Azure = int(RibbonTheme::Azure);
    constexpr int Silver = int(RibbonTheme::Silver);
    static const Setting table[] = {
        // key                           section                       attribute          type    default, range
        {Key::AppFilePath,               u"AppFilePath",               u"FilePath",       Text,   QString()},
        {Key::RecurseSubdirs,            u"AppFilePath",               u"RecurseSubdirs", Flag,   false},
        {Key::AaptLocation,              u"AaptLocation",              u"Value",          Text,   QString()},
        {Key::AaptTimeout,               u"AaptTimeout",               u"Value",          Number,
         Settings::DefaultAaptTimeout, 0, Settings::MaxAaptTimeout},
        {Key::ScanJobs,                  u"ScanJobs",                  u"Value",          Number,
         Settings::DefaultScanJobs(), 1, Settings::MaxScanJobs},
        {Key::UseMD5,                    u"UseMD5",                    u"Value",          Flag,   false},
        {Key::ConfirmExit,               u"ConfirmExit",               u"Value",          Flag,   false},
        {Key::RememberWinPos,            u"RememberWinPos",            u"Value",          Flag,   true},
        {Key::AlternateRowColors,        u"AlternateRowColors",        u"Value",          Flag,   false},
        {Key::RibbonInterface,           u"RibbonInterface",           u"Value",          Flag,   true},
        {Key::RibbonTheme,               u"RibbonTheme",               u"Value",          Choice, Silver, Azure, Silver},
        {Key::GridSizeSmall,             u"GridSizeSmall",             u"Value",          Flag,   false},
        {Key::GridSortColumn,            u"GridSort",                  u"Column",         Text,   QString()},
        {Key::GridSortDescending,        u"GridSort",                  u"Descending",     Flag,   false},
        {Key::AppInfoDisplayQR,          u"AppInfoDisplayQR",          u"Value",          Flag,   false},
        {Key::SingleFileRenamePattern,   u"SingleFileRenamePattern",   u"Value",          Text,   QString()},
        {Key::SingleFileMoveDestination, u"SingleFileMoveDestination", u"Value",          Text,   QString()},
        {Key::SingleMoveFiles,           u"SingleMoveFiles",           u"Value",          Flag,   false},
        {Key::MultiFileRenamePattern,    u"MultiFileRenamePattern",    u"Value",          Text,   QString()},
        {Key::MultiFileMoveDestination,  u"MultiFileMoveDestination",  u"Value",          Text,   QString()},
        {Key::MultiMoveFiles,            u"MultiMoveFiles",            u"Value",          Flag,   false},
        {Key::StoreLanguage,             u"StoreLanguage",             u"Value",          Text,   QStringLiteral("en")},
        {Key::StoreCountry,              u"StoreCountry",              u"Value",          Text,   QStringLiteral("us")},
    };
    // A missing row is caught here when compiling; rows in the wrong order are caught only by the
    // assertion below, which release builds usually leave out.
    static_assert(std::size(table) == Settings::KeyCount, "one row for every key");
    const Setting &setting = table[int(key)];
    Q_ASSERT_X(setting.Key == key, "settingOf", "the rows are in the order of the keys");
    return setting;
}

QString columnElementName(int number)
{
    return QStringLiteral("Column") + QString::number(number);
}

} // namespace

Settings::Settings(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_fileName = QDir(dir).filePath(QStringLiteral("settings.xml"));

    QFile file(m_fileName);
    // An empty file holds nothing to lose: it starts as a new one, and the
    // first write writes it whole.
    if (!file.exists() || file.size() == 0) {
        // Builds the least that the other methods need, a document with a root element. Nothing is
        // written here, so opening the settings alone creates no file.
        m_doc.appendChild(m_doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        m_doc.appendChild(m_doc.createElement(RootName));
        return;
    }

    if (!file.open(QIODevice::ReadOnly))
        throw QuillboxError(QStringLiteral("Cannot read settings file %1: %2")
                                 .arg(nativeName(m_fileName), file.errorString()));
    const QByteArray data = file.readAll();
    file.close();

    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    if (!m_doc.setContent(data, &errorMessage, &errorLine, &errorColumn))
        throw QuillboxError(QStringLiteral("Settings file %1 is not valid XML: %2 (line %3, column %4)")
                                 .arg(nativeName(m_fileName), errorMessage)
                                 .arg(errorLine)
                                 .arg(errorColumn));
    if (m_doc.documentElement().tagName() != RootName)
        throw QuillboxError(QStringLiteral("XML file has wrong root element name"));
}

// Goes down from the root, taking the first child of each name. A missing level ends the walk with
// a null element, which callers test with isNull(); an empty path gives the root itself.
QDomElement Settings::findElement(const QStringList &path) const
{
    QDomElement element = m_doc.documentElement();
    for (const QString &name : path) {
        element = element.firstChildElement(name);
        if (element.isNull())
            break;
    }
    return element;
}

// The same walk as findElement, but missing levels are added. In a new document the path General,
// UseMD5 creates both elements, and setting m_modified makes the next save() write them.
QDomElement Settings::ensureElement(const QStringList &path)
{
    QDomElement element = m_doc.documentElement();
    for (const QString &name : path) {
        QDomElement child = element.firstChildElement(name);
        if (child.isNull()) {
            child = m_doc.createElement(name);
            element.appendChild(child);
            m_modified = true;
        }
        element = child;
    }
    return element;
}

// A missing attribute and an empty one both return empty text; found tells them apart and may be
// null when the caller does not care.
QString Settings::readAttribute(const QStringList &path, const QString &name, bool *found) const
{
    const QDomElement element = findElement(path);
    const bool present = !element.isNull() && element.hasAttribute(name);
    if (found)
        *found = present;
    if (!present)
        return QString();
    const QString text = element.attribute(name);
    return element.attribute(escapedMarker(name)) == QLatin1String("True") ? unescapeValue(text) : text;
}

void Settings::writeAttribute(const QStringList &path, const QString &name, const QString &value)
{
    QDomElement element = ensureElement(path);
    // hasAttribute is needed because a missing attribute also reads as empty text. Storing an
    // empty StoreLanguage must create the attribute, or Value would go on returning the default
    // "en". An equal value returns here without marking a change, which spares a write of the
    // file.
    if (element.hasAttribute(name) && readAttribute(path, name) == value)
        return;
    // A value that XML cannot carry is written escaped and marked, so that it
    // reads back as it was and the file stays readable.
    if (xmlCanHold(value)) {
        element.setAttribute(name, value);
        // A marker left from an earlier value would make a plain "%0041" read back as "A".
        element.removeAttribute(escapedMarker(name));
    } else {
        element.setAttribute(name, escapeValue(value));
        element.setAttribute(escapedMarker(name), QStringLiteral("True"));
    }
    m_modified = true;
}

int Settings::readIntAttribute(const QStringList &path, const QString &name, int defaultValue) const
{
    bool found = false;
    const QString text = readAttribute(path, name, &found);
    return found ? textToInt(text, defaultValue) : defaultValue;
}

bool Settings::readBoolAttribute(const QStringList &path, const QString &name, bool defaultValue) const
{
    bool found = false;
    const QString text = readAttribute(path, name, &found);
    return found ? textToBool(text, defaultValue) : defaultValue;
}

// Writes the whole document in one go after trying it on a parser, and throws when either step
// fails. The document in memory keeps the changes then, so reads in this run still see them.
void Settings::save()
{
    if (!m_modified)
        return;

    // toByteArray() always produces UTF-8, so the declaration must say so even when
    // the file that was read declared another encoding.
    QDomNode first = m_doc.firstChild();
    const QString declaration = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");
    // The declaration has to be the first thing in an XML document, so a missing one is put before
    // the first node.
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        first.setNodeValue(declaration);
    else
        m_doc.insertBefore(m_doc.createProcessingInstruction(QStringLiteral("xml"), declaration), first);

    const QByteArray data = m_doc.toByteArray(2);
    // Never write a file that the next start would refuse.
    QDomDocument check;
    if (!check.setContent(data) || check.documentElement().tagName() != RootName)
        throw QuillboxError(QStringLiteral("Cannot save settings file %1: the settings would not read back")
                                 .arg(nativeName(m_fileName)));

    // QSaveFile writes a new file and then renames it over the old one, so a crash or a
    // full disk never leaves settings.xml empty or half-written.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        // Read before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        // m_modified stays set: the next write tries again with everything still pending.
        throw QuillboxError(QStringLiteral("Cannot save settings file %1: %2")
                                 .arg(nativeName(m_fileName), reason));
    }
    m_modified = false;
}

QString Settings::ReadString(const QString &section, const QString &key) const
{
    return readAttribute({GeneralName, section}, key);
}

int Settings::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    return readIntAttribute({GeneralName, section}, key, defaultValue);
}

bool Settings::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readBoolAttribute({GeneralName, section}, key, defaultValue);
}

// The Write methods save on each call, so several values set in a row write the file once for each
// one that changed.
void Settings::WriteString(const QString &section, const QString &key, const QString &value)
{
    writeAttribute({GeneralName, section}, key, value);
    save();
}

void Settings::WriteInteger(const QString &section, const QString &key, int value)
{
    writeAttribute({GeneralName, section}, key, QString::number(value));
    save();
}

void Settings::WriteBool(const QString &section, const QString &key, bool value)
{
    writeAttribute({GeneralName, section}, key, boolToText(value));
    save();
}

// The clamp keeps at least one job and caps machines with more cores than MaxScanJobs. This is the
// default of Key::ScanJobs, so a valid number stored in the file wins over it.
int Settings::DefaultScanJobs()
{
    // One per core.
    return std::clamp(QThread::idealThreadCount(), 1, MaxScanJobs);
}

QVariant Settings::Value(Key key) const
{
    const Setting &setting = settingOf(key);
    bool found = false;
    const QString text =
        readAttribute({GeneralName, setting.Section.toString()}, setting.Attribute.toString(), &found);
    if (!found)
        return setting.Default;
    switch (setting.Type) {
    case SettingType::Text:
        return text;
    case SettingType::Flag:
        return textToBool(text, setting.Default.toBool());
    case SettingType::Number:
    case SettingType::Choice:
        break;
    }
    const int number = textToInt(text, setting.Default.toInt());
    // The minimum of AaptTimeout is 0: a stored "-5" gives the default, while "0" is kept. A
    // default taken for unreadable text passes through the same limits.
    if (number < setting.Minimum)
        return setting.Default;
    // Number and Choice part here: too large a number is cut to the maximum, but a choice beyond
    // the last one has no nearest meaning and falls back to the default. Both branches are int, so
    // the QVariant holds an int either way.
    if (number > setting.Maximum)
        return setting.Type == SettingType::Number ? setting.Maximum : setting.Default.toInt();
    return number;
}

// A Choice outside its range returns before the write, so the stored one stays. A Number is
// written as given and brought into its limits when Value reads it.
void Settings::SetValue(Key key, const QVariant &value)
{
    const Setting &setting = settingOf(key);
    Q_ASSERT_X(value.metaType() == setting.Default.metaType(), "Settings::SetValue", "value of another type");
    QString text;
    switch (setting.Type) {
    case SettingType::Text:
        text = value.toString();
        break;
    case SettingType::Flag:
        text = boolToText(value.toBool());
        break;
    case SettingType::Number:
        text = QString::number(value.toInt());
        break;
    case SettingType::Choice:
        // A choice the program does not know would only read back as the default.
        if (value.toInt() < setting.Minimum || value.toInt() > setting.Maximum)
            return;
        text = QString::number(value.toInt());
        break;
    }
    writeAttribute({GeneralName, setting.Section.toString()}, setting.Attribute.toString(), text);
    save();
}

WindowPosition Settings::ReadWindowPosition(const QString &name, int defaultWidth,
                                                        int defaultHeight, QSize screenSize) const
{
    const QSize screen = screenSize.isValid() ? screenSize : QSize(0, 0);
    const QStringList path{WindowPositionsName, name};

    // Left and Top default to centring the size just read, so the order matters.
    WindowPosition position;
    position.Width = readIntAttribute(path, QStringLiteral("Width"), defaultWidth);
    position.Height = readIntAttribute(path, QStringLiteral("Height"), defaultHeight);
    // On a 1920 x 1080 screen a window of 780 x 500 gets Left 960 - 390 = 570 and Top 540 - 250 =
    // 290. Each default applies alone, so a stored width with no stored Left is still centred.
    position.Left = readIntAttribute(path, QStringLiteral("Left"), screen.width() / 2 - position.Width / 2);
    position.Top = readIntAttribute(path, QStringLiteral("Top"), screen.height() / 2 - position.Height / 2);
    position.Maximized = readBoolAttribute(path, QStringLiteral("Maximized"), false);
    return position;
}

// Five writes and one save(): the file is written once, and not at all when the position equals
// the stored one.
void Settings::WriteWindowPosition(const QString &name, const WindowPosition &position)
{
    const QStringList path{WindowPositionsName, name};
    writeAttribute(path, QStringLiteral("Width"), QString::number(position.Width));
    writeAttribute(path, QStringLiteral("Height"), QString::number(position.Height));
    writeAttribute(path, QStringLiteral("Left"), QString::number(position.Left));
    writeAttribute(path, QStringLiteral("Top"), QString::number(position.Top));
    writeAttribute(path, QStringLiteral("Maximized"), boolToText(position.Maximized));
    save();
}

bool Settings::HasWindowPosition(const QString &name) const
{
    return !findElement({WindowPositionsName, name}).isNull();
}

// The element name is repeated in the Has, Load and Save methods of each window and must be the
// same in all three, or a saved position is not found again.
bool Settings::HasMainPosition() const
{
    return HasWindowPosition(QStringLiteral("Main"));
}

bool Settings::HasAppInfoPosition() const
{
    return HasWindowPosition(QStringLiteral("AppInfo"));
}

bool Settings::HasScreenshotsPosition() const
{
    return HasWindowPosition(QStringLiteral("Screenshots"));
}

bool Settings::HasMultiRenamePosition() const
{
    return HasWindowPosition(QStringLiteral("MultiRename"));
}

// Until a position is stored, the four Load methods give a window of 780 x 500, centred on the
// given screen.
WindowPosition Settings::LoadMainPosition(QSize screenSize) const
{
    return ReadWindowPosition(QStringLiteral("Main"), DefaultWindowWidth, DefaultWindowHeight, screenSize);
}

void Settings::SaveMainPosition(const WindowPosition &position)
{
    WriteWindowPosition(QStringLiteral("Main"), position);
}

WindowPosition Settings::LoadAppInfoPosition(QSize screenSize) const
{
    return ReadWindowPosition(QStringLiteral("AppInfo"), DefaultWindowWidth, DefaultWindowHeight, screenSize);
}

void Settings::SaveAppInfoPosition(const WindowPosition &position)
{
    WriteWindowPosition(QStringLiteral("AppInfo"), position);
}

WindowPosition Settings::LoadScreenshotsPosition(QSize screenSize) const
{
    return ReadWindowPosition(QStringLiteral("Screenshots"), DefaultWindowWidth, DefaultWindowHeight,
                              screenSize);
}

void Settings::SaveScreenshotsPosition(const WindowPosition &position)
{
    WriteWindowPosition(QStringLiteral("Screenshots"), position);
}

WindowPosition Settings::LoadMultiRenamePosition(QSize screenSize) const
{
    return ReadWindowPosition(QStringLiteral("MultiRename"), DefaultWindowWidth, DefaultWindowHeight,
                              screenSize);
}

void Settings::SaveMultiRenamePosition(const WindowPosition &position)
{
    WriteWindowPosition(QStringLiteral("MultiRename"), position);
}

// A missing or negative Count gives an empty list. A missing Column element inside the count still
// adds an entry, of width 0 and without a name, so later columns keep their positions.
ColumnInfoList Settings::ReadColumns() const
{
    ColumnInfoList columns;
    // The list has AppColumnCount columns; a larger count (a damaged or hand-edited file) would
    // otherwise make millions of empty entries.
    const int count = qMin(readIntAttribute({ColumnsName, QStringLiteral("Count")}, ValueKey, 0), AppColumnCount);
    for (int number = 1; number <= count; ++number) {
        const QStringList path{ColumnsName, columnElementName(number)};
        ColumnInfo column;
        column.Width = readIntAttribute(path, QStringLiteral("Width"), 0);
        column.Name = readAttribute(path, QStringLiteral("Name"));
        columns.append(column);
    }
    return columns;
}

void Settings::WriteColumns(const ColumnInfoList &columns)
{
    QDomElement old = findElement({ColumnsName});
    if (!old.isNull()) {
        // Removing the whole element drops columns beyond the new count. Going from 12 to 10 would
        // otherwise leave Column11 and Column12 in the document.
        old.parentNode().removeChild(old);
        // Removal does not pass through writeAttribute, so the change has to be marked by hand.
        m_modified = true;
    }
    save();

    writeAttribute({ColumnsName, QStringLiteral("Count")}, ValueKey, QString::number(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        // Numbers start at 1, so the entry at index 0 goes to Column1, where ReadColumns looks
        // first.
        const QStringList path{ColumnsName, columnElementName(i + 1)};
        writeAttribute(path, QStringLiteral("Width"), QString::number(columns.at(i).Width));
        writeAttribute(path, QStringLiteral("Name"), columns.at(i).Name);
    }
    save();
}
