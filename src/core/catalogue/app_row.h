#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

#include <functional>
#include <optional>

// Where a row stands among the files of its group (see StatusGroupKey): the one file
// kept of the newest version code, a further copy of that version code, or an older one.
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
    QString FileDate;            // as the catalogue keeps it (Catalogue::FileDateText); may be empty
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
    bool HasNewerVersion = false; // an older version code than the newest of its group
    bool Duplicate = false;       // of the newest version code, and not the copy kept
    qint32 Lines = 1;             // how many signers (unsigned counting as one) the package has
    QDateTime DateCreated;       // UTC

    bool IsOldVersion() const { return HasNewerVersion; }
    bool IsDuplicate() const { return Duplicate; }
    AppStatus Status() const
    {
        if (IsOldVersion())
            return AppStatus::Old;
        return IsDuplicate() ? AppStatus::Duplicate : AppStatus::Latest;
    }
};
// Every member may be moved in memory as it is: a long list grows in place
// (realloc) instead of being copied into a new block beside the old one.
Q_DECLARE_TYPEINFO(AppRow, Q_RELOCATABLE_TYPE);

using AppRows = QVector<AppRow>;

// The files that are copies of one app: those of one package name and one signer (the
// files without a signer form one group of their own), so that a stranger's build of a
// package never counts as a copy of the collector's, nor makes it Old.
QString StatusGroupKey(const AppRow &app);

// One signer's files of a package: the signer (empty for the files without one) and the
// version names of its files, each once, in version code order.
struct SignerLine
{
    QString Signer;
    QStringList Versions;
};

// The lines of package among apps, in order of their newest version code, then signer.
QList<SignerLine> PackageLines(const AppRows &apps, const QString &package);

// The folder a clean-up moves surplus files into; what lies below it is set aside.
inline constexpr const char *SurplusFolderName = "surplus_files";

// True when the file lies below a folder named surplus_files, at any level of its path.
bool IsBelowSurplusFolder(const AppRow &app);

// Of the files of one version code, the one kept comes first: a file outside
// surplus_files before one inside, then the oldest file date (a file without a date
// last), then the shorter path, then the name. The scan order never counts.
bool KeepsBefore(const AppRow &a, const AppRow &b);

// Sets HasNewerVersion and Duplicate of every row by its group: every file of an older
// version code than the group's newest is Old; of the newest, the first by KeepsBefore
// is Latest and every other a Duplicate. Lines is set to the number of groups of the
// row's package.
void DecideStatuses(AppRows &apps);

// DecideStatuses for a list that is read a row at a time and never held whole: every
// row is added first, in any order, and then each row's status is looked up. It keeps
// per group the newest version code and the row kept of it, nothing per row.
class StatusBook
{
public:
    StatusBook() = default;
    StatusBook(const StatusBook &) = delete;
    StatusBook &operator=(const StatusBook &) = delete;
    // The first of the books that are merged into one is taken whole.
    StatusBook &operator=(StatusBook &&) = default;

    // Adds a row by its package name, signer and version code under a token that names
    // it, unique in the list (an index, an id). keepsBefore(kept) tells whether the row
    // goes before the row of token kept by KeepsBefore; it is asked only of a second file
    // of a group's newest version code.
    void Add(const QString &packageName, const QString &signer, qint32 revision, qint64 token,
             const std::function<bool(qint64 kept)> &keepsBefore);
    // Adds the rows of another book, as if each had been added here; keepsBefore(row, kept)
    // tells whether the row of one token goes before that of another by KeepsBefore.
    void Merge(const StatusBook &other, const std::function<bool(qint64 row, qint64 kept)> &keepsBefore);
private:
    struct Group
    {
        int Signer;
        qint32 Newest;
        qint64 Kept;
    };
    // The groups of each package by signer; a package has one signer most often.
    using Groups = QVarLengthArray<Group, 1>;

public:
    // What a reader of the book looked up last: the rows of a list come by package mostly,
    // and many packages have one signer.
    struct Lookup
    {
        QString Package;
        const Groups *PackageGroups = nullptr;
        QString Signer;
        int SignerIndex = -1;
    };
    // Sets HasNewerVersion, Duplicate and Lines of a row added under the token; safe on
    // several threads at once once every row is added, each with a lookup of its own.
    void Decide(AppRow &app, qint64 token, Lookup &last) const;

private:
    QHash<QString, Groups> m_packages;
    // Signers are shared by the packages of one developer: each is kept once.
    QHash<QString, int> m_signers;
    // What Add looked up last; a new package may move every group, and makes it anew.
    QString m_addedPackage;
    Groups *m_addedGroups = nullptr;
    QString m_addedSigner;
    int m_addedSignerIndex = -1;
};

// The order of the app list: the label in natural order without case, then the version
// code, then the path, so that every list of the same rows starts alike. The catalogue
// sorts its lists by the labels' keys (NaturalSortKey) and the version codes, and the rows
// that tie there by ListsBeforeInTie.
bool ListsBefore(const AppRow &a, const AppRow &b);
// ListsBefore of two rows whose labels and version codes tie: by path, name and id.
bool ListsBeforeInTie(const AppRow &a, const AppRow &b);

// The store fields of a package (every Play* field) from one record to another.
void CopyStoreFields(const AppRow &from, AppRow &to);
