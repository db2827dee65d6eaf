#pragma once

#include <QDomDocument>
#include <QSize>
#include <QString>
#include <QStringList>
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

    QString ReadString(const QString &section, const QString &key) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    QString GetAppFilePath() const;
    void SetAppFilePath(const QString &value);
    bool GetRecurseSubdirs() const;
    void SetRecurseSubdirs(bool value);
    QString GetAaptLocation() const;
    void SetAaptLocation(const QString &value);
    // Seconds one aapt run may take before its file counts as failed.
    static constexpr int DefaultAaptTimeout = 120;
    int GetAaptTimeout() const;
    void SetAaptTimeout(int seconds);
    // Files a scan reads at once: 1 reads them one after the other; a value
    // that is not a whole number of at least 1 counts as the default.
    static int DefaultScanJobs();
    static constexpr int MaxScanJobs = 256;
    int GetScanJobs() const;
    void SetScanJobs(int jobs);
    bool GetUseMD5() const;
    void SetUseMD5(bool value);
    bool GetConfirmExit() const;
    void SetConfirmExit(bool value);
    bool GetRememberWinPos() const;
    void SetRememberWinPos(bool value);
    bool GetAlternateRowColors() const;
    void SetAlternateRowColors(bool value);
    bool GetRibbonInterface() const;
    void SetRibbonInterface(bool value);
    RibbonTheme GetRibbonTheme() const;
    void SetRibbonTheme(RibbonTheme value);
    bool GetGridSizeSmall() const;
    void SetGridSizeSmall(bool value);
    bool GetAppInfoDisplayQR() const;
    void SetAppInfoDisplayQR(bool value);
    QString GetSingleFileRenamePattern() const;
    void SetSingleFileRenamePattern(const QString &value);
    QString GetSingleFileMoveDestination() const;
    void SetSingleFileMoveDestination(const QString &value);
    bool GetSingleMoveFiles() const;
    void SetSingleMoveFiles(bool value);
    QString GetMultiFileRenamePattern() const;
    void SetMultiFileRenamePattern(const QString &value);
    QString GetMultiFileMoveDestination() const;
    void SetMultiFileMoveDestination(const QString &value);
    bool GetMultiMoveFiles() const;
    void SetMultiMoveFiles(bool value);

    // screenSize: the primary screen in pixels, which only the front end can know
    // (an empty size centres on 0, 0); an unsaved position is centred on it.
    WindowPosition ReadWindowPosition(const QString &name, int defaultWidth, int defaultHeight,
                                       QSize screenSize) const;
    void WriteWindowPosition(const QString &name, const WindowPosition &position);
    WindowPosition LoadMainPosition(QSize screenSize) const;
    void SaveMainPosition(const WindowPosition &position);
    WindowPosition LoadAppInfoPosition(QSize screenSize) const;
    void SaveAppInfoPosition(const WindowPosition &position);
    WindowPosition LoadScreenshotsPosition(QSize screenSize) const;
    void SaveScreenshotsPosition(const WindowPosition &position);
    WindowPosition LoadMultiRenamePosition(QSize screenSize) const;
    void SaveMultiRenamePosition(const WindowPosition &position);

    // At most ColumnCount entries, whatever count the file gives.
    ColumnInfoList ReadColumns() const;
    void WriteColumns(const ColumnInfoList &columns);

private:
    QDomElement findElement(const QStringList &path) const;
    QDomElement ensureElement(const QStringList &path);
    QString readValue(const QStringList &path, const QString &key, bool *found = nullptr) const;
    int readIntValue(const QStringList &path, const QString &key, int defaultValue) const;
    bool readBoolValue(const QStringList &path, const QString &key, bool defaultValue) const;
    // Changes the document only; the caller saves.
    void setValue(const QStringList &path, const QString &key, const QString &value);
    // Writes the file when anything changed since the last save; throws when it cannot.
    void save();

    QString m_fileName;
    QDomDocument m_doc;
    bool m_modified = false;
};
