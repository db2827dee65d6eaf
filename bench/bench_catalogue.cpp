// Start-up and app-list load of a large one-folder catalogue with an icon and
// store details per package, and quillbox-cli list of it in TSV and JSON (time and
// peak memory of the process), against the sqlite3 shell printing the same rows of
// the same file in the same format.
#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "store/store_details.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

extern char **environ;

namespace {

constexpr int VersionsPerPackage = 5;

void Out(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

[[noreturn]] void Die(const QString &message, int code = 2)
{
    std::fprintf(stderr, "bench_catalogue: %s\n", qPrintable(message));
    std::exit(code);
}

double BestOf3(const std::function<void()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1);
}

// Writes one small file per row and the rows themselves, in one transaction.
void BuildCatalogue(const QString &workFolder, const QString &apkFolder, int packages)
{
    // The first start on the empty folder creates the schema.
    Catalogue dm(workFolder);
    Sqlite::Connection &conn = dm.connection();
    const QString folderText = Catalogue::FolderText(apkFolder);

    Sqlite::Transaction tx(conn);
    Sqlite::Statement ins = conn.Prepare(QStringLiteral(
        "INSERT INTO Apps(Label, Version, Revision, PackageName, Category, Widget, Wallpaper, aapt, "
        "IconLocation, FileName, FilePath, FileHash, FileSize, FileDate, FileExists) "
        "VALUES (?, ?, ?, ?, ?, 0, 0, '', 'res/icon.png', ?, ?, ?, ?, ?, 1)"));
    for (int p = 0; p < packages; ++p) {
        const QString num = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        const QString package = QStringLiteral("org.example.app") + num;
        for (int v = 1; v <= VersionsPerPackage; ++v) {
            // Every tenth package has two files of one revision, so duplicates are flagged.
            const int revision = (p % 10 == 0 && v == VersionsPerPackage) ? v - 1 : v;
            const QString fileName = QStringLiteral("app%1_v%2.apk").arg(num).arg(v);
            const QByteArray content = (package + QLatin1Char(' ') + QString::number(v)).toUtf8();
            QFile f(folderText + fileName);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                Die(QStringLiteral("cannot write %1").arg(f.fileName()));
            f.close();
            // Contents differ per file, so their hashes do too.
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper());

            ins.Bind(1, QStringLiteral("App ") + num);
            ins.Bind(2, QStringLiteral("1.%1").arg(revision));
            ins.Bind(3, qint64(revision));
            ins.Bind(4, package);
            ins.Bind(5, qint64(p % 20));
            ins.Bind(6, fileName);
            ins.Bind(7, folderText);
            ins.Bind(8, hash);
            ins.Bind(9, qint64(content.size()));
            // The file's own date: a row whose date differs is not present.
            ins.Bind(10, Catalogue::FileDateText(f.fileName()));
            ins.Step();
            ins.Reset();
        }
    }
    tx.Commit();
}

// One icon and one set of store details per package, as a fetch leaves them.
void AttachStores(const QString &workFolder, int packages)
{
    IconStore icons(workFolder);
    StoreDetails play(workFolder);
    icons.connection().BeginBatch();
    play.connection().BeginBatch();
    for (int p = 0; p < packages; ++p) {
        const QString num = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        const QString package = QStringLiteral("org.example.app") + num;
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(QRgb(0xff000000u | (quint32(p) * 2654435761u >> 8))));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        icons.StoreIcon(package, png);
        StoreInfo info;
        info.PackageName = package;
        info.Label = QStringLiteral("App ") + num;
        info.RatingValue = QStringLiteral("4.%1").arg(p % 10);
        info.RatingCount = QString::number(p * 7);
        info.Price = QStringLiteral("Free");
        info.CurrentVersion = QStringLiteral("1.5");
        info.Installs = QStringLiteral("10,000+");
        info.Description = QStringLiteral("An app of the benchmark, number ") + num;
        info.Category = p % 20;
        play.SaveStoreInfo(info);
    }
    icons.connection().EndBatch();
    play.connection().EndBatch();
}

// A finished child: its wall time and its own peak memory.
struct ChildRun
{
    double Ms = 0;
    double PeakMiB = 0;
};

// Runs a program with its output to /dev/null (or kept in *output), timed from start to
// reaping. Its peak resident memory is what /usr/bin/time reads of it: a child of this
// large process would count the pages it shared with it before its exec.
ChildRun RunChild(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QTemporaryFile peak;
    QTemporaryFile kept;
    if (!peak.open() || (output && !kept.open()))
        Die(QStringLiteral("cannot create a temporary file"));
    std::vector<QByteArray> words{"/usr/bin/time", "-f", "%M", "-o", QFile::encodeName(peak.fileName()),
                                  QFile::encodeName(program)};
    for (const QString &arg : args)
        words.push_back(arg.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray target = output ? QFile::encodeName(kept.fileName()) : QByteArray("/dev/null");
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target.constData(), O_WRONLY | O_TRUNC, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        Die(QStringLiteral("cannot start /usr/bin/time (Debian package time)"));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die(QStringLiteral("%1 failed (is it on the PATH?)").arg(program));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    bool ok = false;
    const double kib = peak.readAll().trimmed().split('\n').last().toDouble(&ok);
    if (!ok)
        Die(QStringLiteral("/usr/bin/time told no peak memory of %1").arg(program));
    if (output)
        *output = kept.readAll();
    return {ms, kib / 1024.0};
}

// The fastest of three runs, and the largest peak among them.
ChildRun BestOf3(const QString &program, const QStringList &args)
{
    ChildRun best{std::numeric_limits<double>::max(), 0};
    for (int i = 0; i < 3; ++i) {
        const ChildRun run = RunChild(program, args);
        best.Ms = std::min(best.Ms, run.Ms);
        best.PeakMiB = std::max(best.PeakMiB, run.PeakMiB);
    }
    return best;
}

QString Ratio(double a, double b)
{
    return QString::number(b > 0 ? a / b : 0.0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    int rows = 50000;
    QString given;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size()) {
            bool ok = false;
            rows = args[++i].toInt(&ok);
            if (!ok || rows < VersionsPerPackage)
                Die(QStringLiteral("--rows needs a number of at least %1").arg(VersionsPerPackage));
        } else if (given.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            given = args[i];
        } else {
            Die(QStringLiteral("usage: bench_catalogue [folder] [--rows N]"));
        }
    }
    const int packages = rows / VersionsPerPackage;
    rows = packages * VersionsPerPackage;

    std::optional<QTemporaryDir> tmp;
    QString workFolder = given;
    if (workFolder.isEmpty()) {
        tmp.emplace();
        if (!tmp->isValid())
            Die(QStringLiteral("cannot create a temporary folder"));
        workFolder = tmp->path();
    }
    // A catalogue left from an earlier run would skew the counts.
    if (QFile::exists(QDir(workFolder).filePath(QStringLiteral("FileInfo.db3"))))
        Die(QStringLiteral("%1 already holds FileInfo.db3; give an empty folder").arg(workFolder));
    const QString apkFolder = QDir(workFolder).filePath(QStringLiteral("apks"));
    if (!QDir().mkpath(apkFolder))
        Die(QStringLiteral("cannot create %1").arg(apkFolder));

    try {
        QElapsedTimer t;
        t.start();
        BuildCatalogue(workFolder, apkFolder, packages);
        AttachStores(workFolder, packages);
        Out(QStringLiteral("rows %1").arg(rows));
        Out(QStringLiteral("build_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));

        t.restart();
        auto dm = std::make_unique<Catalogue>(workFolder);
        Out(QStringLiteral("startup_ms %1").arg(Ms(double(t.nsecsElapsed()) / 1e6)));

        qsizetype listed = 0;
        const double listMs = BestOf3([&] { listed = dm->GetAppList({.Folder = apkFolder}).size(); });
        Out(QStringLiteral("getapplist_rows %1").arg(listed));
        Out(QStringLiteral("getapplist_ms %1").arg(Ms(listMs)));

        qsizetype listedRecurse = 0;
        const double recurseMs =
            BestOf3([&] { listedRecurse = dm->GetAppList({.Folder = apkFolder, .IncludeSubfolders = true}).size(); });
        Out(QStringLiteral("getapplist_recurse_rows %1").arg(listedRecurse));
        Out(QStringLiteral("getapplist_recurse_ms %1").arg(Ms(recurseMs)));

        // As the program lists it: with the icon store and the store details attached.
        {
            IconStore icons(workFolder);
            StoreDetails play(workFolder);
            dm->SetIconStore(&icons);
            dm->SetPlayStore(&play);
            const double storesMs = BestOf3([&] { dm->GetAppList({.Folder = apkFolder}); });
            Out(QStringLiteral("getapplist_with_stores_ms %1").arg(Ms(storesMs)));
            dm->SetIconStore(nullptr);
            dm->SetPlayStore(nullptr);
        }

        const QString dbFile = dm->DatabaseFile();
        dm.reset();

        // The command-line list as a script runs it (start, open the stores, list, print),
        // against the sqlite3 shell printing the same rows of the same file in the same
        // format: TSV, and JSON. The shell reads the file as it is, with the list's own
        // statement, in no order; a second floor has it sort them too, as near to the
        // list's order as the shell can say.
        const QString cli = QStringLiteral(QUILLBOX_CLI);
        const QStringList list{QStringLiteral("--workdir"), workFolder, QStringLiteral("list"), apkFolder};
        const ChildRun cliTsv = BestOf3(cli, list);
        const ChildRun cliJson = BestOf3(cli, list + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        QStringList shell{QStringLiteral("-readonly"), dbFile};
        // The shell takes the statement's parameters as SQL literals.
        const QStringList parameters = Catalogue::AppListParameters({.Folder = apkFolder});
        for (int i = 0; i < parameters.size(); ++i) {
            QString literal = parameters.at(i);
            literal.replace(QLatin1Char('\''), QLatin1String("''"));
            shell << QStringLiteral(".parameter set ?%1 '%2'").arg(i + 1).arg(literal);
        }
        const QString query = Catalogue::AppListQuery({.Folder = apkFolder});
        const QString sorted = query + QStringLiteral(" ORDER BY Label COLLATE NOCASE, Revision, FilePath, FileName, Id");
        const auto inMode = [&](const char *mode, const QString &statement) {
            return QStringList{QLatin1String(mode)} + shell + QStringList{statement};
        };
        // One untimed run checks that the shell lists the same rows.
        QByteArray shellOut;
        RunChild(QStringLiteral("sqlite3"), inMode("-tabs", query), &shellOut);
        const qsizetype shellRows = shellOut.count('\n');
        const ChildRun floorTsv = BestOf3(QStringLiteral("sqlite3"), inMode("-tabs", query));
        const ChildRun floorJson = BestOf3(QStringLiteral("sqlite3"), inMode("-json", query));
        const ChildRun sortedTsv = BestOf3(QStringLiteral("sqlite3"), inMode("-tabs", sorted));
        const ChildRun sortedJson = BestOf3(QStringLiteral("sqlite3"), inMode("-json", sorted));
        Out(QStringLiteral("floor_rows %1").arg(shellRows));
        Out(QStringLiteral("floor_tsv_ms %1 (peak %2 MiB)").arg(Ms(floorTsv.Ms)).arg(floorTsv.PeakMiB, 0, 'f', 1));
        Out(QStringLiteral("floor_json_ms %1 (peak %2 MiB)").arg(Ms(floorJson.Ms)).arg(floorJson.PeakMiB, 0, 'f', 1));
        Out(QStringLiteral("floor_sorted_tsv_ms %1").arg(Ms(sortedTsv.Ms)));
        Out(QStringLiteral("floor_sorted_json_ms %1").arg(Ms(sortedJson.Ms)));
        Out(QStringLiteral("cli_list_tsv_ms %1").arg(Ms(cliTsv.Ms)));
        Out(QStringLiteral("cli_list_json_ms %1").arg(Ms(cliJson.Ms)));
        Out(QStringLiteral("ratio %1 (aim <= 2.0)").arg(Ratio(listMs, floorTsv.Ms)));
        Out(QStringLiteral("cli_list_tsv_ratio %1 (aim <= 1.3; sorted floor %2)")
                .arg(Ratio(cliTsv.Ms, floorTsv.Ms), Ratio(cliTsv.Ms, sortedTsv.Ms)));
        Out(QStringLiteral("cli_list_json_ratio %1 (aim <= 1.5; sorted floor %2)")
                .arg(Ratio(cliJson.Ms, floorJson.Ms), Ratio(cliJson.Ms, sortedJson.Ms)));
        Out(QStringLiteral("cli_list_peak_rss_mib %1 tsv, %2 json (aim < 64)")
                .arg(cliTsv.PeakMiB, 0, 'f', 1)
                .arg(cliJson.PeakMiB, 0, 'f', 1));

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux.
        Out(QStringLiteral("peak_rss_mib %1").arg(double(usage.ru_maxrss) / 1024.0, 0, 'f', 1));

        if (listed != rows || listedRecurse != rows || shellRows != rows) {
            std::fprintf(stderr, "bench_catalogue: expected %d rows\n", rows);
            return 1;
        }
    } catch (const std::exception &e) {
        Die(QString::fromUtf8(e.what()));
    }
    return 0;
}
