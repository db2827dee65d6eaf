#include "cli_commands.h"

#include "catalogue/datamodule_icons.h"
#include "catalogue/datamodule_main.h"
#include "catalogue/unit_cleanup.h"
#include "catalogue/unit_loadapk.h"
#include "common/unit_rename.h"
#include "settings/datamodule_settings.h"
#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"
#include "common/image_type.h"
#include "store/http_client.h"
#include "store/unit_playstore_thread.h"
#include "common/errors.h"
#include "common/unit_globals.h"
#include "common/vinfo.h"

#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QPointer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const MainUsage =
    "Usage: quillbox-cli [--workdir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Keeps a collection of Android APK files in order. The catalogue databases and\n"
    "settings.xml live in the work folder (default: the current directory).\n"
    "\n"
    "Commands:\n"
    "  list FOLDER [--recurse] [--format tsv|json]   the catalogued apps of a folder\n"
    "  count FOLDER [--recurse]                      the number of .apk files in a folder\n"
    "  scan FOLDER [--recurse] [--aapt PATH]         read new and changed .apk files into the catalogue\n"
    "  fetch (FOLDER | --package NAME...)            fetch store details, screenshot links and icons\n"
    "  rename FOLDER --pattern P [--dest DIR] ...    rename and move files by a pattern\n"
    "  clean FOLDER [--recurse] [--yes]              move old versions and duplicates to surplus_files\n"
    "  shots PACKAGE...                              download and cache the packages' screenshots\n"
    "\n"
    "Run 'quillbox-cli COMMAND --help' for a command's options.\n";

// A usage error: a one-line message and exit code 2.
struct TUsageError
{
    QString message;
};

// The arguments of one command: positional arguments and named options.
struct TCommandArgs
{
    QStringList positional;
    QMap<QString, QStringList> options; // a flag maps to an empty list

    bool Has(const char *name) const { return options.contains(QLatin1String(name)); }
    // The last value given for the option.
    QString Value(const char *name, const QString &fallback = QString()) const
    {
        const QStringList values = options.value(QLatin1String(name));
        return values.isEmpty() ? fallback : values.last();
    }
    QStringList Values(const char *name) const { return options.value(QLatin1String(name)); }
    const QString &Folder() const { return positional.first(); }
};

struct TCommand
{
    const char *usage;
    QStringList flags;         // options without a value
    QStringList valued;        // options with a value
    int minPositional;
    int maxPositional;         // -1: any number
    const char *positionalName;
    std::function<int(const QString &workDir, const TCommandArgs &, QTextStream &, QTextStream &)> run;
};

TCommandArgs ParseCommandArgs(const QString &name, const TCommand &command, const QStringList &args)
{
    TCommandArgs parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1String("--"))) {
            if (a.isEmpty())
                throw TUsageError{QStringLiteral("%1: empty argument").arg(name)};
            parsed.positional << a;
            continue;
        }
        const QString option = a.section(QLatin1Char('='), 0, 0).mid(2);
        if (command.flags.contains(option)) {
            if (a.contains(QLatin1Char('=')))
                throw TUsageError{QStringLiteral("%1: --%2 takes no value").arg(name, option)};
            parsed.options.insert(option, QStringList());
        } else if (command.valued.contains(option)) {
            QString value;
            if (a.contains(QLatin1Char('=')))
                value = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args.at(++i);
            else
                throw TUsageError{QStringLiteral("%1: --%2 needs a value").arg(name, option)};
            parsed.options[option] << value;
        } else {
            throw TUsageError{QStringLiteral("%1: unknown option '%2'").arg(name, a)};
        }
    }
    if (parsed.positional.size() < command.minPositional)
        throw TUsageError{QStringLiteral("%1: missing %2 argument").arg(name, QLatin1String(command.positionalName))};
    if (command.maxPositional >= 0 && parsed.positional.size() > command.maxPositional)
        throw TUsageError{QStringLiteral("%1: unexpected argument '%2'").arg(name, parsed.positional.at(command.maxPositional))};
    return parsed;
}

QString TsvField(QString text)
{
    // One row per line and one field per tab, whatever a label contains; no
    // other control character reaches the terminal raw.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return EscapeControlText(text);
}

QString JsonString(const QString &text)
{
    // A one-element array serialises the string with JSON's escapes; strip the brackets.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString json = QString::fromUtf8(doc.mid(1, doc.size() - 2));
    // JSON escapes C0 itself; DEL and C1 get \u escapes too, which read back the same.
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
            out += QStringLiteral("\\u00") + QString::number(c.unicode(), 16);
        else
            out += c;
    }
    return out;
}

// The list's titles without "Icon", which has no text.
QStringList TextColumnTitles()
{
    QStringList titles;
    for (const char *title : ColumnTitles) {
        if (QLatin1String(title) != QLatin1String("Icon"))
            titles << QString::fromLatin1(title);
    }
    return titles;
}

QString ExistingFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    if (!fi.isDir())
        throw TQuillboxError(QStringLiteral("No such folder: %1").arg(folder));
    return fi.absoluteFilePath();
}

// The databases of the work folder, opened in the program's start order and wired together.
struct TStores
{
    explicit TStores(const QString &workDir) : catalogue(workDir), icons(workDir), play(workDir)
    {
        catalogue.SetIconStore(&icons);
        catalogue.SetPlayStore(&play);
    }
    TDataModuleMain catalogue;
    TDataModuleIcons icons;
    TDataModulePlay play;
};

int RunList(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString format = args.Value("format", QStringLiteral("tsv"));
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw TUsageError{QStringLiteral("list: unknown format '%1' (use tsv or json)").arg(format)};
    const QString folder = ExistingFolder(args.Folder());
    TStores stores(workDir);
    const TMainAppViewArr apps = stores.catalogue.GetAppList(folder, args.Has("recurse"), false);
    const QStringList titles = TextColumnTitles();
    if (format == QLatin1String("json")) {
        out << "[";
        for (int i = 0; i < apps.size(); ++i) {
            const TMainAppView &app = apps.at(i);
            out << (i ? ",\n " : "\n ") << "{\"#\": " << app.RowNo << ", \"Id\": " << app.Id;
            for (const QString &title : titles)
                out << ", " << JsonString(title) << ": " << JsonString(ColumnCellText(app, title));
            out << "}";
        }
        out << (apps.isEmpty() ? "]\n" : "\n]\n");
    } else {
        out << "#\tId\t" << titles.join(QLatin1Char('\t')) << "\n";
        for (const TMainAppView &app : apps) {
            out << app.RowNo << "\t" << app.Id;
            for (const QString &title : titles)
                out << "\t" << TsvField(ColumnCellText(app, title));
            out << "\n";
        }
    }
    return CliOk;
}

int RunCount(const QString &, const TCommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString folder = ExistingFolder(args.Folder());
    out << TDataModuleMain::CountApkFiles(folder, args.Has("recurse")) << "\n";
    return CliOk;
}

// Ctrl+C during a scan asks the worker to stop after the file in hand. The
// handler only writes to a socket; the main thread's event loop does the rest.
int InterruptSockets[2] = {-1, -1};

void OnInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(InterruptSockets[0], &byte, 1);
}

class TInterruptGuard
{
public:
    explicit TInterruptGuard(const std::function<void()> &onInterrupt)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, InterruptSockets) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(InterruptSockets[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onInterrupt] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(InterruptSockets[1], &byte, 1);
            onInterrupt();
        });
        struct sigaction sa = {};
        sa.sa_handler = OnInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, &m_previous);
        ::sigaction(SIGTERM, &sa, &m_previousTerm);
    }
    ~TInterruptGuard()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_previous, nullptr);
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        m_notifier.reset();
        ::close(InterruptSockets[0]);
        ::close(InterruptSockets[1]);
        InterruptSockets[0] = InterruptSockets[1] = -1;
    }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
    struct sigaction m_previousTerm = {};
};

// How a worker's run ended.
struct TWorkerEnd
{
    QString error;       // the error that ended it early
    bool interrupted = false;
};

// Starts the worker and runs this thread's event loop until it has ended, so its
// blocking reports are served here; Ctrl+C asks it to stop after the item in hand.
template <typename TWorker>
TWorkerEnd RunWorkerToEnd(TWorker *worker)
{
    TWorkerEnd end;
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        end.error = worker->ErrorMessage();
        loop.quit();
    });
    const QPointer<TWorker> running(worker);
    TInterruptGuard guard([&] {
        end.interrupted = true;
        if (running)
            running->requestInterruption();
    });
    worker->start();
    loop.exec();
    return end;
}

// The exit code of a worker's run, with its message on standard error.
int WorkerExitCode(const TWorkerEnd &end, const char *what, QTextStream &err)
{
    if (!end.error.isEmpty()) {
        err << "quillbox-cli: " << EscapeControlText(end.error) << "\n";
        return CliFailed;
    }
    if (end.interrupted) {
        err << "quillbox-cli: " << what << " cancelled\n";
        return CliCancelled;
    }
    return CliOk;
}

// The aapt to run: --aapt, else the setting, else aapt on the PATH.
QString FindAapt(const TCommandArgs &args, const TDataModuleSettings &settings)
{
    QString aapt = args.Value("aapt");
    if (aapt.isEmpty())
        aapt = settings.GetAaptLocation();
    if (aapt.isEmpty()) {
        aapt = QStandardPaths::findExecutable(QStringLiteral("aapt"));
        if (aapt.isEmpty())
            throw TQuillboxError(QStringLiteral("aapt was not found on the PATH; install it (Debian package aapt) "
                                                "or name it with --aapt PATH"));
    }
    const QFileInfo fi(aapt);
    if (!fi.isFile() || !fi.isExecutable())
        throw TQuillboxError(QStringLiteral("aapt '%1' is not an executable file").arg(aapt));
    return fi.absoluteFilePath();
}

int RunScan(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString folder = ExistingFolder(args.Folder());
    const TDataModuleSettings settings(workDir);
    const QString aapt = FindAapt(args, settings);
    TStores stores(workDir);
    int timeout = settings.GetAaptTimeout();
    if (args.Has("aapt-timeout")) {
        bool ok = false;
        timeout = args.Value("aapt-timeout").toInt(&ok);
        if (!ok || timeout < 0)
            throw TUsageError{QStringLiteral("scan: --aapt-timeout needs a whole number of seconds (0: no limit)")};
    }
    auto *worker = new TThreadLoadApk(folder, args.Has("recurse"), stores.catalogue, aapt, settings.GetUseMD5(), timeout);
    std::map<QString, QString> failedFiles; // file and reason, sorted by file
    QStringList skipped;
    int total = 0;
    // The worker waits in every report until it has been printed.
    QObject::connect(worker, &TThreadLoadApk::OnProgress, worker,
                     [&](int index, int count, const QString &file, bool failed) {
                         total = count;
                         if (failed)
                             failedFiles[file] = worker->FailReason();
                         // Read during the closing report, the last one the worker makes.
                         skipped = worker->SkippedFiles();
                         err << index << " / " << count << "  " << EscapeControlText(file) << "\n";
                         err.flush();
                     },
                     Qt::BlockingQueuedConnection);
    const TWorkerEnd end = RunWorkerToEnd(worker);

    if (!failedFiles.empty()) {
        out << "The following file(s) failed to process: \n";
        for (const auto &[file, reason] : failedFiles)
            out << EscapeControlText(file) << ": " << EscapeControlText(reason) << "\n";
    }
    if (!skipped.isEmpty()) {
        out << "The following name(s) were skipped: \n";
        for (const QString &line : std::as_const(skipped))
            out << line << "\n";
    }
    if (total == 0)
        out << "No changes detected.\n";
    return WorkerExitCode(end, "scan", err);
}

int RunFetch(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &err)
{
    const bool byFolder = !args.positional.isEmpty();
    if (byFolder == args.Has("package"))
        throw TUsageError{QStringLiteral("fetch: give either FOLDER or --package NAME")};
    const QString host = args.Value("store-host", QString::fromLatin1(StoreHost));
    const QString caFile = args.Value("ca-file");
    if (!caFile.isEmpty() && !QFileInfo(caFile).isReadable())
        throw TQuillboxError(QStringLiteral("Cannot read the CA file %1").arg(caFile));
    const QString folder = byFolder ? ExistingFolder(args.Folder()) : QString();
    TStores stores(workDir);
    QStringList packages;
    if (byFolder) {
        for (const TMainAppView &app : stores.catalogue.GetAppList(folder, args.Has("recurse"), false))
            if (!app.PackageName.isEmpty())
                packages << app.PackageName;
    } else {
        packages = args.Values("package");
    }
    // Each package once, in order.
    packages.sort();
    packages.removeDuplicates();

    auto *worker = new TThreadParsePlayStore(packages, args.Has("refetch"), stores.play, stores.icons, host, caFile);
    QObject::connect(worker, &TThreadParsePlayStore::OnProgress, worker,
                     [&](int position, int total, const QString &package) {
                         err << position << " / " << total << "  " << package << "\n";
                         err.flush();
                     },
                     Qt::BlockingQueuedConnection);
    QObject::connect(worker, &TThreadParsePlayStore::OnError, worker,
                     [&](const QString &message) {
                         // One line per message; the box's line break after ": " becomes nothing.
                         err << QString(message)
                                    .replace(QStringLiteral(" \r\n"), QStringLiteral(" "))
                                    .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                             << "\n";
                         err.flush();
                     },
                     Qt::BlockingQueuedConnection);
    qsizetype failures = 0;
    // Runs before the worker is freed: its own end handler only queues the deletion.
    QObject::connect(worker, &QThread::finished, worker, [&] { failures = worker->Failures().size(); });
    const TWorkerEnd end = RunWorkerToEnd(worker);

    QStringList missing;
    for (const QString &package : std::as_const(packages))
        if (!stores.play.HasStoreInfo(package))
            missing << package;
    if (!missing.isEmpty())
        out << "No store details for: " << missing.join(QStringLiteral(", ")) << "\n";
    const int code = WorkerExitCode(end, "fetch", err);
    if (code != CliOk || failures == 0)
        return code;
    err << "quillbox-cli: " << failures << " package(s) could not be fetched\n";
    return CliFailed;
}

int RunRename(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString pattern = args.Value("pattern");
    if (pattern.isEmpty())
        throw TUsageError{QStringLiteral("rename: --pattern is needed and may not be empty")};
    const QString folder = ExistingFolder(args.Folder());
    TStores stores(workDir);
    const TMainAppViewArr apps = stores.catalogue.GetAppList(folder, args.Has("recurse"), false);
    const bool dryRun = args.Has("dry-run");
    int failed = 0;
    for (const TMainAppView &app : apps) {
        const QString before = app.FilePath + app.FileName;
        // An app whose pattern gives no file name keeps its name.
        if (ApplyRenamePattern(app, pattern, args.Has("ascii")).isEmpty()) {
            err << "quillbox-cli: " << before << ": the pattern gives no file name for it; skipped\n";
            continue;
        }
        // Normalised, so that a relative or untidy --dest finds a file already in place.
        const QString after =
            QDir::cleanPath(QFileInfo(GetRenameTarget(app, pattern, args.Value("dest"), args.Has("ascii"))).absoluteFilePath());
        if (after == before)
            continue;
        if (dryRun) {
            out << before << " -> " << after << "\n";
            continue;
        }
        QString arrived;
        if (!stores.catalogue.RenameAppFile(app.Id, before, after, &arrived)) {
            ++failed;
            err << "quillbox-cli: could not rename " << before << "\n";
        } else if (arrived != before) {
            out << before << " -> " << arrived << "\n";
        }
    }
    return failed ? CliFailed : CliOk;
}

// Asks on the terminal; anything but yes, or no terminal, is no.
bool AskYes(QTextStream &out, const QString &question)
{
    if (!::isatty(STDIN_FILENO))
        return false;
    out << question << " [y/N] ";
    out.flush();
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

int RunClean(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString folder = ExistingFolder(args.Folder());
    TStores stores(workDir);
    const TMainAppViewArr apps = stores.catalogue.GetAppList(folder, args.Has("recurse"), false);
    const TCleanUpCounts counts = CountSurplus(apps, folder);
    if (counts.IsEmpty()) {
        out << "Nothing to clean up.\n";
        return CliOk;
    }
    for (const QString &line : CleanUpCountLines(counts))
        out << line << "\n";
    out << "These files will be moved to a folder called \"" << SurplusFolderName << "\": " << SurplusFolder(folder)
        << "\n";
    if (!args.Has("yes") && !AskYes(out, QStringLiteral("Move them?"))) {
        out << "Nothing was moved.\n";
        return CliOk;
    }
    int failed = 0;
    for (const TCleanUpMove &move : CleanUpFiles(stores.catalogue, apps, folder)) {
        if (move.To.isEmpty()) {
            ++failed;
            err << "quillbox-cli: could not move " << move.From << "\n";
        } else {
            out << move.From << " -> " << move.To << "\n";
        }
    }
    return failed ? CliFailed : CliOk;
}

int RunShots(const QString &workDir, const TCommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString caFile = args.Value("ca-file");
    if (!caFile.isEmpty() && !QFileInfo(caFile).isReadable())
        throw TQuillboxError(QStringLiteral("Cannot read the CA file %1").arg(caFile));
    TStores stores(workDir);
    // The old Screenshots folder is left alone: a folder of that name in the work folder (the
    // current directory by default) may well be the user's own.
    TDataModuleScreenshots shots(stores.play, workDir, caFile);
    int failed = 0;
    for (const QString &package : args.positional) {
        const QStringList links = stores.play.LoadScreenshotLinks(package);
        if (links.isEmpty()) {
            ++failed;
            err << "quillbox-cli: " << package << ": no screenshot links stored (fetch its store details first)\n";
            continue;
        }
        for (const QString &link : links) {
            const QString name = ScreenshotFileName(link);
            QByteArray image;
            if (!name.isEmpty() && (shots.ScreenshotExists(name) || shots.DownloadScreenshot(name))
                && shots.LoadScreenshot(name, image)) {
                out << name << "\t" << ImageTypeName(DetectImageType(image)) << "\t" << image.size() << "\n";
            } else {
                ++failed;
                out << name << "\tfailed: no image could be downloaded from " << link << "\n";
            }
        }
    }
    return failed ? CliFailed : CliOk;
}

const std::map<QString, TCommand> &Commands()
{
    static const std::map<QString, TCommand> commands = {
        {QStringLiteral("list"),
         {"Usage: quillbox-cli [--workdir DIR] list FOLDER [--recurse] [--format tsv|json]\n"
          "\n"
          "Prints one row per catalogued app of FOLDER, in the order of the app list:\n"
          "'#', 'Id' and the text columns of the list ('Status' is the third).\n"
          "  --recurse        include the files of all subfolders\n"
          "  --format FORMAT  tsv (default, with a header row) or json (an array of objects)\n",
          {QStringLiteral("recurse")}, {QStringLiteral("format")}, 1, 1, "FOLDER", RunList}},
        {QStringLiteral("count"),
         {"Usage: quillbox-cli [--workdir DIR] count FOLDER [--recurse]\n"
          "\n"
          "Prints the number of .apk files (any letter case) in FOLDER.\n"
          "  --recurse  count the files of all subfolders too\n",
          {QStringLiteral("recurse")}, {}, 1, 1, "FOLDER", RunCount}},
        {QStringLiteral("scan"),
         {"Usage: quillbox-cli [--workdir DIR] scan FOLDER [--recurse] [--aapt PATH] [--aapt-timeout SECONDS]\n"
          "\n"
          "Reads every new or changed .apk file of FOLDER with aapt into the catalogue.\n"
          "Progress goes to standard error, one line per file: 'index / total  file'.\n"
          "Ctrl+C stops after the file in hand; the catalogue stays consistent.\n"
          "  --recurse    include the files of all subfolders\n"
          "  --aapt PATH  the aapt executable (default: the AaptLocation setting, else aapt on the PATH)\n"
          "  --aapt-timeout SECONDS  a file whose aapt run takes longer counts as failed\n"
          "               (default: the AaptTimeout setting, 120; 0: no limit)\n"
          "\n"
          "Exit codes: 0 the scan ran to its end, 1 an error ended it, 2 usage error, 130 cancelled.\n",
          {QStringLiteral("recurse")}, {QStringLiteral("aapt"), QStringLiteral("aapt-timeout")}, 1, 1, "FOLDER", RunScan}},
        {QStringLiteral("fetch"),
         {"Usage: quillbox-cli [--workdir DIR] fetch (FOLDER [--recurse] | --package NAME...) [--refetch]\n"
          "                    [--store-host HOST[:PORT]] [--ca-file FILE]\n"
          "\n"
          "Fetches the store details, screenshot links and missing icons of the packages\n"
          "catalogued in FOLDER, or of the packages named with --package (repeatable).\n"
          "Progress goes to standard error, one line per package: 'index / total  package'.\n"
          "  --recurse          with FOLDER: include all subfolders\n"
          "  --package NAME     a package to fetch; may be given several times\n"
          "  --refetch          fetch packages that already have store details again\n"
          "  --store-host HOST  the store host, with an optional :PORT (default: the real store)\n"
          "  --ca-file FILE     trust the CA certificates in FILE instead of the system's\n"
          "\n"
          "A package whose page could not be fetched (no answer, an HTTP status other than 2xx,\n"
          "or a page that is not a details page) keeps its stored details; the cause goes to\n"
          "standard error and the exit code is 1.\n",
          {QStringLiteral("recurse"), QStringLiteral("refetch")},
          {QStringLiteral("package"), QStringLiteral("store-host"), QStringLiteral("ca-file")}, 0, 1, "FOLDER",
          RunFetch}},
        {QStringLiteral("rename"),
         {"Usage: quillbox-cli [--workdir DIR] rename FOLDER --pattern P [--dest DIR] [--ascii] [--recurse] [--dry-run]\n"
          "\n"
          "Renames (and with --dest moves) every catalogued app of FOLDER by a pattern and\n"
          "prints each 'before -> after'. A taken name gets \"_1\" before the extension;\n"
          "no file is ever replaced.\n"
          "Tokens: %filename% %apkname% %apkversion% %apkrevision% %apkpackage%\n"
          "        %googlename% %googlemaincat% %googlesubcat%; \"/\" makes subfolders.\n"
          "  --pattern P  the rename pattern, for example \"%apkname% %apkversion%\"\n"
          "  --dest DIR   move the files into DIR (default: each file's own folder)\n"
          "  --ascii      leave non-ASCII characters out of the app names\n"
          "  --recurse    include the files of all subfolders\n"
          "  --dry-run    print what would be done and change nothing\n",
          {QStringLiteral("ascii"), QStringLiteral("recurse"), QStringLiteral("dry-run")},
          {QStringLiteral("pattern"), QStringLiteral("dest")}, 1, 1, "FOLDER", RunRename}},
        {QStringLiteral("clean"),
         {"Usage: quillbox-cli [--workdir DIR] clean FOLDER [--recurse] [--yes]\n"
          "\n"
          "Counts the old versions and duplicates of FOLDER and moves them into the folder\n"
          "surplus_files, so they can be checked and deleted by hand. Without --yes it asks\n"
          "on the terminal and moves nothing unless the answer is yes.\n"
          "  --recurse  include the files of all subfolders\n"
          "  --yes      move without asking\n",
          {QStringLiteral("recurse"), QStringLiteral("yes")}, {}, 1, 1, "FOLDER", RunClean}},
        {QStringLiteral("shots"),
         {"Usage: quillbox-cli [--workdir DIR] shots PACKAGE... [--store-host HOST[:PORT]] [--ca-file FILE]\n"
          "\n"
          "Downloads and caches in Screenshots.db3 every stored screenshot link of the\n"
          "packages (fetch their store details first) and prints one line per screenshot:\n"
          "its file name, image type and size in bytes, or why it failed.\n"
          "  --store-host HOST  accepted like fetch's; screenshot links are full addresses\n"
          "  --ca-file FILE     trust the CA certificates in FILE instead of the system's\n",
          {}, {QStringLiteral("store-host"), QStringLiteral("ca-file")}, 1, -1, "PACKAGE", RunShots}},
    };
    return commands;
}

} // namespace

int RunCli(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    QStringList args = argsIn;
    QString workDir = QDir::currentPath();
    try {
        // Global options come before the command.
        while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
            const QString a = args.takeFirst();
            if (a == QLatin1String("--help")) {
                out << MainUsage;
                return CliOk;
            }
            if (a == QLatin1String("--version")) {
                LoadProgramVersion();
                out << "quillbox-cli " << ProgramVersion << "\n";
                return CliOk;
            }
            if (a == QLatin1String("--workdir") || a.startsWith(QLatin1String("--workdir="))) {
                if (a.contains(QLatin1Char('=')))
                    workDir = a.section(QLatin1Char('='), 1);
                else if (!args.isEmpty())
                    workDir = args.takeFirst();
                else
                    throw TUsageError{QStringLiteral("--workdir needs a folder")};
                continue;
            }
            throw TUsageError{QStringLiteral("unknown option '%1'").arg(a)};
        }
        if (args.isEmpty()) {
            out << MainUsage;
            return CliUsage;
        }
        const QString name = args.takeFirst();
        if (name == QLatin1String("help")) {
            out << MainUsage;
            return CliOk;
        }
        const auto it = Commands().find(name);
        if (it == Commands().end())
            throw TUsageError{QStringLiteral("unknown command '%1' (see quillbox-cli --help)").arg(name)};
        const TCommand &command = it->second;
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            out << command.usage;
            return CliOk;
        }
        const TCommandArgs parsed = ParseCommandArgs(name, command, args);
        const QFileInfo wd(workDir);
        if (!wd.isDir() || !wd.isReadable() || !QDir(workDir).isReadable())
            throw TUsageError{QStringLiteral("cannot use the work folder '%1': not a readable folder").arg(workDir)};
        return command.run(wd.absoluteFilePath(), parsed, out, err);
    } catch (const TUsageError &e) {
        err << "quillbox-cli: " << e.message << "\n";
        return CliUsage;
    } catch (const TQuillboxError &e) {
        err << "quillbox-cli: " << EscapeControlText(QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')))
            << "\n";
        return CliFailed;
    } catch (const std::bad_alloc &) {
        err << "quillbox-cli: out of memory\n";
        return CliFailed;
    } catch (const std::exception &e) {
        err << "quillbox-cli: " << QString::fromLocal8Bit(e.what()) << "\n";
        return CliFailed;
    }
}
