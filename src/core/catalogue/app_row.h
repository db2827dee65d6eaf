#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Where a row stands among the files of its package: the newest revision, an
// older one, or the one file of a group of equal revisions marked as surplus.
enum class AppStatus { Latest, Old, Duplicate };

// "Latest", "Old" or "Duplicate".
QString AppStatusText(AppStatus status);

// One row of the app list as the catalogue reads it: a catalogued file with its
// package's store fields. Raw values only; every text for people is made where it is shown.
struct AppRow
{
    QString Label;
    QString PlayLabel;
    QString Version;
    QString PlayCurrentVersion;
    QString FileName;
    QString FilePath;            // ends with the native separator
    QString PackageName;
    QString PlayInstalls;
    QString PlayPrice;           // as the store gives it; "0" for a free app
    QString PlayMainCategory;
    QString PlaySubCategory;
    std::optional<qint64> PlayRatingCount;
    std::optional<double> PlayRatingValue;
    qint64 FileSize = 0;         // bytes
    qint32 RowNo = 0;            // 1-based position as loaded
    qint32 Id = 0;
    qint32 HasDuplicates = 0;    // 0, or the Id of the one row of the group marked as the duplicate
    qint32 Revision = 0;
    // What the file itself says (aapt and its signature); empty for a row that was
    // catalogued before these were kept and not read again since.
    std::optional<qint64> VersionCode;
    std::optional<int> MinSdk;
    std::optional<int> TargetSdk;
    QStringList Abis;
    QStringList Permissions;
    bool Debuggable = false;
    QString Signer;              // 64 lower-case hex digits; empty when unsigned, damaged or not read
    QString SigningSchemes;      // ApkSignature::SchemeText; empty when not read
    bool Wallpaper = false;
    bool Widget = false;
    bool HasNewerVersion = false;
    QDateTime DateCreated;       // UTC

    bool IsOldVersion() const { return HasNewerVersion; }
    bool IsDesignatedDuplicate() const { return HasDuplicates > 0 && HasDuplicates == Id; }
    // Old comes before Duplicate: an older revision is surplus whatever its group.
    AppStatus Status() const
    {
        if (IsOldVersion())
            return AppStatus::Old;
        return IsDesignatedDuplicate() ? AppStatus::Duplicate : AppStatus::Latest;
    }
};

using AppRows = QVector<AppRow>;

// The store fields of a package (every Play* field) from one record to another.
void CopyStoreFields(const AppRow &from, AppRow &to);
