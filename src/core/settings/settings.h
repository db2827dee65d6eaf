#pragma once

#include <QDomDocument>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The saved settings of one shown app-list column.
struct ColumnInfo
{
    qint32 Width = 0;
    QString Name;
};
using ColumnInfoList = QVector<ColumnInfo>;

// A remembered window's outer bounds.
struct WindowPosition
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    bool Maximized = false;
};

enum class RibbonTheme { Azure = 0, Silver = 1 };

// Every preference in settings.xml; each write is saved at once.
class Settings
{
public:
    // Reads settings.xml in the given folder (the current directory by default).
    // Throws when the file is not well-formed XML or its root is not CONFIG.
    explicit Settings(const QString &folder = QString());

    QString FileName() const { return m_fileName; }

    // Any attribute of General/section by name, as text, without the table's types and ranges.
    QString ReadString(const QString &section, const QString &key) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Every preference that is one attribute under General; each is in the table in
    // settings.cpp once, with its place in the file, its type and its default.
    enum class Key {
        AppFilePath,
        RecurseSubdirs,
        AaptLocation,
        AaptTimeout,
        ScanJobs,
        UseMD5,
        ConfirmExit,
        RememberWinPos,
        AlternateRowColors,
        RibbonInterface,
        RibbonTheme,
        GridSizeSmall,
        GridSortColumn,
        GridSortDescending,
        AppInfoDisplayQR,
        SingleFileRenamePattern,
        SingleFileMoveDestination,
        SingleMoveFiles,
        MultiFileRenamePattern,
        MultiFileMoveDestination,
        MultiMoveFiles,
        StoreLanguage,
        StoreCountry, // keep last: KeyCount follows it
    };
    static constexpr int KeyCount = int(Key::StoreCountry) + 1;

    // A QString, bool or int as the key's type says. A stored text that is missing or
    // not of that type reads as the default, a number outside its range as its row says.
    QVariant Value(Key key) const;
    // value must be of the key's type; a choice outside its range is not written.
    void SetValue(Key key, const QVariant &value);

    // Seconds one aapt run may take before its file counts as failed; 0: no limit.
    // A negative number counts as the default, one past a day as a day.
    static constexpr int DefaultAaptTimeout = 120;
    static constexpr int MaxAaptTimeout = 24 * 60 * 60;
    // Files a scan reads at once: 1 reads them one after the other; a value
    // that is not a whole number of at least 1 counts as the default, one past
    // MaxScanJobs as MaxScanJobs.
    static int DefaultScanJobs();
    static constexpr int MaxScanJobs = 256;

    QString GetAppFilePath() const { return Value(Key::AppFilePath).toString(); }
    void SetAppFilePath(const QString &value) { SetValue(Key::AppFilePath, value); }
    bool GetRecurseSubdirs() const { return Value(Key::RecurseSubdirs).toBool(); }
    void SetRecurseSubdirs(bool value) { SetValue(Key::RecurseSubdirs, value); }
    QString GetAaptLocation() const { return Value(Key::AaptLocation).toString(); }
    void SetAaptLocation(const QString &value) { SetValue(Key::AaptLocation, value); }
    int GetAaptTimeout() const { return Value(Key::AaptTimeout).toInt(); }
    void SetAaptTimeout(int seconds) { SetValue(Key::AaptTimeout, seconds); }
    int GetScanJobs() const { return Value(Key::ScanJobs).toInt(); }
    void SetScanJobs(int jobs) { SetValue(Key::ScanJobs, jobs); }
    bool GetUseMD5() const { return Value(Key::UseMD5).toBool(); }
    void SetUseMD5(bool value) { SetValue(Key::UseMD5, value); }
    bool GetConfirmExit() const { return Value(Key::ConfirmExit).toBool(); }
    void SetConfirmExit(bool value) { SetValue(Key::ConfirmExit, value); }
    bool GetRememberWinPos() const { return Value(Key::RememberWinPos).toBool(); }
    void SetRememberWinPos(bool value) { SetValue(Key::RememberWinPos, value); }
    bool GetAlternateRowColors() const { return Value(Key::AlternateRowColors).toBool(); }
    void SetAlternateRowColors(bool value) { SetValue(Key::AlternateRowColors, value); }
    bool GetRibbonInterface() const { return Value(Key::RibbonInterface).toBool(); }
    void SetRibbonInterface(bool value) { SetValue(Key::RibbonInterface, value); }
    RibbonTheme GetRibbonTheme() const { return static_cast<RibbonTheme>(Value(Key::RibbonTheme).toInt()); }
    void SetRibbonTheme(RibbonTheme value) { SetValue(Key::RibbonTheme, int(value)); }
    bool GetGridSizeSmall() const { return Value(Key::GridSizeSmall).toBool(); }
    void SetGridSizeSmall(bool value) { SetValue(Key::GridSizeSmall, value); }
    // The list's sort: the title of its column ("#" included); empty: the catalogue's order.
    QString GetGridSortColumn() const { return Value(Key::GridSortColumn).toString(); }
    void SetGridSortColumn(const QString &title) { SetValue(Key::GridSortColumn, title); }
    bool GetGridSortDescending() const { return Value(Key::GridSortDescending).toBool(); }
    void SetGridSortDescending(bool value) { SetValue(Key::GridSortDescending, value); }
    bool GetAppInfoDisplayQR() const { return Value(Key::AppInfoDisplayQR).toBool(); }
    void SetAppInfoDisplayQR(bool value) { SetValue(Key::AppInfoDisplayQR, value); }
    QString GetSingleFileRenamePattern() const { return Value(Key::SingleFileRenamePattern).toString(); }
    void SetSingleFileRenamePattern(const QString &value) { SetValue(Key::SingleFileRenamePattern, value); }
    QString GetSingleFileMoveDestination() const { return Value(Key::SingleFileMoveDestination).toString(); }
    void SetSingleFileMoveDestination(const QString &value) { SetValue(Key::SingleFileMoveDestination, value); }
    bool GetSingleMoveFiles() const { return Value(Key::SingleMoveFiles).toBool(); }
    void SetSingleMoveFiles(bool value) { SetValue(Key::SingleMoveFiles, value); }
    QString GetMultiFileRenamePattern() const { return Value(Key::MultiFileRenamePattern).toString(); }
    void SetMultiFileRenamePattern(const QString &value) { SetValue(Key::MultiFileRenamePattern, value); }
    QString GetMultiFileMoveDestination() const { return Value(Key::MultiFileMoveDestination).toString(); }
    void SetMultiFileMoveDestination(const QString &value) { SetValue(Key::MultiFileMoveDestination, value); }
    bool GetMultiMoveFiles() const { return Value(Key::MultiMoveFiles).toBool(); }
    void SetMultiMoveFiles(bool value) { SetValue(Key::MultiMoveFiles, value); }
    // The store's language and country, sent with each details request ("en", "us").
    QString GetStoreLanguage() const { return Value(Key::StoreLanguage).toString(); }
    void SetStoreLanguage(const QString &value) { SetValue(Key::StoreLanguage, value); }
    QString GetStoreCountry() const { return Value(Key::StoreCountry).toString(); }
    void SetStoreCountry(const QString &value) { SetValue(Key::StoreCountry, value); }

    // screenSize: the primary screen in pixels, which only the front end can know
    // (an empty size centres on 0, 0); an unsaved position is centred on it.
    WindowPosition ReadWindowPosition(const QString &name, int defaultWidth, int defaultHeight,
                                       QSize screenSize) const;
    void WriteWindowPosition(const QString &name, const WindowPosition &position);
    // Whether a window's bounds were ever saved: until then it opens at its own size.
    bool HasWindowPosition(const QString &name) const;
    bool HasMainPosition() const;
    bool HasAppInfoPosition() const;
    bool HasScreenshotsPosition() const;
    bool HasMultiRenamePosition() const;
    WindowPosition LoadMainPosition(QSize screenSize) const;
    void SaveMainPosition(const WindowPosition &position);
    WindowPosition LoadAppInfoPosition(QSize screenSize) const;
    void SaveAppInfoPosition(const WindowPosition &position);
    WindowPosition LoadScreenshotsPosition(QSize screenSize) const;
    void SaveScreenshotsPosition(const WindowPosition &position);
    WindowPosition LoadMultiRenamePosition(QSize screenSize) const;
    void SaveMultiRenamePosition(const WindowPosition &position);

    // At most AppColumnCount entries, whatever count the file gives.
    ColumnInfoList ReadColumns() const;
    void WriteColumns(const ColumnInfoList &columns);

private:
    QDomElement findElement(const QStringList &path) const;
    QDomElement ensureElement(const QStringList &path);
    QString readAttribute(const QStringList &path, const QString &name, bool *found = nullptr) const;
    int readIntAttribute(const QStringList &path, const QString &name, int defaultValue) const;
    bool readBoolAttribute(const QStringList &path, const QString &name, bool defaultValue) const;
    // Changes the document only; the caller saves.
    void writeAttribute(const QStringList &path, const QString &name, const QString &value);
    // Writes the file when anything changed since the last save; throws when it cannot.
    void save();

    QString m_fileName;
    QDomDocument m_doc;
    bool m_modified = false;
};
