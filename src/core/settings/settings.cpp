#include "settings/settings.h"

#include "common/errors.h"
#include "common/unit_globals.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

namespace {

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

QString unescapeValue(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        const ushort unit = text.at(i) == QLatin1Char('%') && i + 4 < text.size()
                                ? QStringView(text).mid(i + 1, 4).toUShort(&ok, 16)
                                : 0;
        if (ok) {
            out += QChar(unit);
            i += 4;
        } else {
            out += text.at(i);
        }
    }
    return out;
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

QString Settings::readValue(const QStringList &path, const QString &key, bool *found) const
{
    const QDomElement element = findElement(path);
    const bool present = !element.isNull() && element.hasAttribute(key);
    if (found)
        *found = present;
    if (!present)
        return QString();
    const QString text = element.attribute(key);
    return element.attribute(escapedMarker(key)) == QLatin1String("True") ? unescapeValue(text) : text;
}

void Settings::setValue(const QStringList &path, const QString &key, const QString &value)
{
    QDomElement element = ensureElement(path);
    if (element.hasAttribute(key) && readValue(path, key) == value)
        return;
    // A value that XML cannot carry is written escaped and marked, so that it
    // reads back as it was and the file stays readable.
    if (xmlCanHold(value)) {
        element.setAttribute(key, value);
        element.removeAttribute(escapedMarker(key));
    } else {
        element.setAttribute(key, escapeValue(value));
        element.setAttribute(escapedMarker(key), QStringLiteral("True"));
    }
    m_modified = true;
}

int Settings::readIntValue(const QStringList &path, const QString &key, int defaultValue) const
{
    bool found = false;
    const QString text = readValue(path, key, &found);
    return found ? textToInt(text, defaultValue) : defaultValue;
}

bool Settings::readBoolValue(const QStringList &path, const QString &key, bool defaultValue) const
{
    bool found = false;
    const QString text = readValue(path, key, &found);
    return found ? textToBool(text, defaultValue) : defaultValue;
}

void Settings::save()
{
    if (!m_modified)
        return;

    // toByteArray() always produces UTF-8, so the declaration must say so even when
    // the file that was read declared another encoding.
    QDomNode first = m_doc.firstChild();
    const QString declaration = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");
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
    return readValue({GeneralName, section}, key);
}

int Settings::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    return readIntValue({GeneralName, section}, key, defaultValue);
}

bool Settings::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readBoolValue({GeneralName, section}, key, defaultValue);
}

void Settings::WriteString(const QString &section, const QString &key, const QString &value)
{
    setValue({GeneralName, section}, key, value);
    save();
}

void Settings::WriteInteger(const QString &section, const QString &key, int value)
{
    setValue({GeneralName, section}, key, QString::number(value));
    save();
}

void Settings::WriteBool(const QString &section, const QString &key, bool value)
{
    setValue({GeneralName, section}, key, boolToText(value));
    save();
}

QString Settings::GetAppFilePath() const
{
    return ReadString(QStringLiteral("AppFilePath"), QStringLiteral("FilePath"));
}

void Settings::SetAppFilePath(const QString &value)
{
    WriteString(QStringLiteral("AppFilePath"), QStringLiteral("FilePath"), value);
}

bool Settings::GetRecurseSubdirs() const
{
    return ReadBool(QStringLiteral("AppFilePath"), QStringLiteral("RecurseSubdirs"), false);
}

void Settings::SetRecurseSubdirs(bool value)
{
    WriteBool(QStringLiteral("AppFilePath"), QStringLiteral("RecurseSubdirs"), value);
}

QString Settings::GetAaptLocation() const
{
    return ReadString(QStringLiteral("AaptLocation"), ValueKey);
}

void Settings::SetAaptLocation(const QString &value)
{
    WriteString(QStringLiteral("AaptLocation"), ValueKey, value);
}

int Settings::GetAaptTimeout() const
{
    return ReadInteger(QStringLiteral("AaptTimeout"), ValueKey, DefaultAaptTimeout);
}

void Settings::SetAaptTimeout(int seconds)
{
    WriteInteger(QStringLiteral("AaptTimeout"), ValueKey, seconds);
}

int Settings::DefaultScanJobs()
{
    // One per core.
    return std::clamp(QThread::idealThreadCount(), 1, MaxScanJobs);
}

int Settings::GetScanJobs() const
{
    const int jobs = ReadInteger(QStringLiteral("ScanJobs"), ValueKey, 0);
    return jobs < 1 ? DefaultScanJobs() : std::min(jobs, MaxScanJobs);
}

void Settings::SetScanJobs(int jobs)
{
    WriteInteger(QStringLiteral("ScanJobs"), ValueKey, jobs);
}

bool Settings::GetUseMD5() const
{
    return ReadBool(QStringLiteral("UseMD5"), ValueKey, false);
}

void Settings::SetUseMD5(bool value)
{
    WriteBool(QStringLiteral("UseMD5"), ValueKey, value);
}

bool Settings::GetConfirmExit() const
{
    return ReadBool(QStringLiteral("ConfirmExit"), ValueKey, false);
}

void Settings::SetConfirmExit(bool value)
{
    WriteBool(QStringLiteral("ConfirmExit"), ValueKey, value);
}

bool Settings::GetRememberWinPos() const
{
    return ReadBool(QStringLiteral("RememberWinPos"), ValueKey, false);
}

void Settings::SetRememberWinPos(bool value)
{
    WriteBool(QStringLiteral("RememberWinPos"), ValueKey, value);
}

bool Settings::GetAlternateRowColors() const
{
    return ReadBool(QStringLiteral("AlternateRowColors"), ValueKey, false);
}

void Settings::SetAlternateRowColors(bool value)
{
    WriteBool(QStringLiteral("AlternateRowColors"), ValueKey, value);
}

bool Settings::GetRibbonInterface() const
{
    return ReadBool(QStringLiteral("RibbonInterface"), ValueKey, true);
}

void Settings::SetRibbonInterface(bool value)
{
    WriteBool(QStringLiteral("RibbonInterface"), ValueKey, value);
}

RibbonTheme Settings::GetRibbonTheme() const
{
    const int stored = ReadInteger(QStringLiteral("RibbonTheme"), ValueKey, int(RibbonTheme::Silver));
    // An unknown number (a newer program, a hand edit) falls back to the default theme.
    return stored == int(RibbonTheme::Azure) ? RibbonTheme::Azure : RibbonTheme::Silver;
}

void Settings::SetRibbonTheme(RibbonTheme value)
{
    if (value != RibbonTheme::Azure && value != RibbonTheme::Silver)
        return;
    WriteInteger(QStringLiteral("RibbonTheme"), ValueKey, int(value));
}

bool Settings::GetGridSizeSmall() const
{
    return ReadBool(QStringLiteral("GridSizeSmall"), ValueKey, false);
}

void Settings::SetGridSizeSmall(bool value)
{
    WriteBool(QStringLiteral("GridSizeSmall"), ValueKey, value);
}

bool Settings::GetAppInfoDisplayQR() const
{
    return ReadBool(QStringLiteral("AppInfoDisplayQR"), ValueKey, false);
}

void Settings::SetAppInfoDisplayQR(bool value)
{
    WriteBool(QStringLiteral("AppInfoDisplayQR"), ValueKey, value);
}

QString Settings::GetSingleFileRenamePattern() const
{
    return ReadString(QStringLiteral("SingleFileRenamePattern"), ValueKey);
}

void Settings::SetSingleFileRenamePattern(const QString &value)
{
    WriteString(QStringLiteral("SingleFileRenamePattern"), ValueKey, value);
}

QString Settings::GetSingleFileMoveDestination() const
{
    return ReadString(QStringLiteral("SingleFileMoveDestination"), ValueKey);
}

void Settings::SetSingleFileMoveDestination(const QString &value)
{
    WriteString(QStringLiteral("SingleFileMoveDestination"), ValueKey, value);
}

bool Settings::GetSingleMoveFiles() const
{
    return ReadBool(QStringLiteral("SingleMoveFiles"), ValueKey, false);
}

void Settings::SetSingleMoveFiles(bool value)
{
    WriteBool(QStringLiteral("SingleMoveFiles"), ValueKey, value);
}

QString Settings::GetMultiFileRenamePattern() const
{
    return ReadString(QStringLiteral("MultiFileRenamePattern"), ValueKey);
}

void Settings::SetMultiFileRenamePattern(const QString &value)
{
    WriteString(QStringLiteral("MultiFileRenamePattern"), ValueKey, value);
}

QString Settings::GetMultiFileMoveDestination() const
{
    return ReadString(QStringLiteral("MultiFileMoveDestination"), ValueKey);
}

void Settings::SetMultiFileMoveDestination(const QString &value)
{
    WriteString(QStringLiteral("MultiFileMoveDestination"), ValueKey, value);
}

bool Settings::GetMultiMoveFiles() const
{
    return ReadBool(QStringLiteral("MultiMoveFiles"), ValueKey, false);
}

void Settings::SetMultiMoveFiles(bool value)
{
    WriteBool(QStringLiteral("MultiMoveFiles"), ValueKey, value);
}

WindowPosition Settings::ReadWindowPosition(const QString &name, int defaultWidth,
                                                        int defaultHeight, QSize screenSize) const
{
    const QSize screen = screenSize.isValid() ? screenSize : QSize(0, 0);
    const QStringList path{WindowPositionsName, name};

    // Left and Top default to centring the size just read, so the order matters.
    WindowPosition position;
    position.Width = readIntValue(path, QStringLiteral("Width"), defaultWidth);
    position.Height = readIntValue(path, QStringLiteral("Height"), defaultHeight);
    position.Left = readIntValue(path, QStringLiteral("Left"), screen.width() / 2 - position.Width / 2);
    position.Top = readIntValue(path, QStringLiteral("Top"), screen.height() / 2 - position.Height / 2);
    position.Maximized = readBoolValue(path, QStringLiteral("Maximized"), false);
    return position;
}

void Settings::WriteWindowPosition(const QString &name, const WindowPosition &position)
{
    const QStringList path{WindowPositionsName, name};
    setValue(path, QStringLiteral("Width"), QString::number(position.Width));
    setValue(path, QStringLiteral("Height"), QString::number(position.Height));
    setValue(path, QStringLiteral("Left"), QString::number(position.Left));
    setValue(path, QStringLiteral("Top"), QString::number(position.Top));
    setValue(path, QStringLiteral("Maximized"), boolToText(position.Maximized));
    save();
}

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

ColumnInfoList Settings::ReadColumns() const
{
    ColumnInfoList columns;
    // The list has ColumnCount columns; a larger count (a damaged or hand-edited file) would
    // otherwise make millions of empty entries.
    const int count = qMin(readIntValue({ColumnsName, QStringLiteral("Count")}, ValueKey, 0), ColumnCount);
    for (int number = 1; number <= count; ++number) {
        const QStringList path{ColumnsName, columnElementName(number)};
        ColumnInfo column;
        column.Width = readIntValue(path, QStringLiteral("Width"), 0);
        column.Name = readValue(path, QStringLiteral("Name"));
        columns.append(column);
    }
    return columns;
}

void Settings::WriteColumns(const ColumnInfoList &columns)
{
    QDomElement old = findElement({ColumnsName});
    if (!old.isNull()) {
        old.parentNode().removeChild(old);
        m_modified = true;
    }
    save();

    setValue({ColumnsName, QStringLiteral("Count")}, ValueKey, QString::number(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        const QStringList path{ColumnsName, columnElementName(i + 1)};
        setValue(path, QStringLiteral("Width"), QString::number(columns.at(i).Width));
        setValue(path, QStringLiteral("Name"), columns.at(i).Name);
    }
    save();
}
