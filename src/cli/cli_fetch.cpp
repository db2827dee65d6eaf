#include "cli_args.h"
#include "cli_interrupt.h"
#include "cli_output.h"

#include "common/errors.h"
#include "common/line_breaks.h"
#include "settings/settings.h"
#include "store/http_client.h"
#include "store/fetch_worker.h"
#include "stores.h"

#include <QDir>
#include <QFileInfo>

namespace {

int RunFetch(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err)
{
    const bool byFolder = !args.positional.isEmpty();
    if (byFolder == args.Has("package"))
        throw UsageError{QStringLiteral("fetch: give either FOLDER or --package NAME")};
    const QString host = args.Value("store-host", QString::fromLatin1(StoreHost));
    const QString caFile = args.Value("ca-file");
    if (!caFile.isEmpty() && !QFileInfo(caFile).isReadable())
        throw QuillboxError(QStringLiteral("Cannot read the CA file %1").arg(caFile));
    const QString folder = byFolder ? ExistingFolder(args.Folder()) : QString();
    // Reads the catalogue only: the listing of the folder tells which of its files are there.
    Stores stores(workDir,
                  {.Screenshots = false, .Settings = false, .CaFile = {}, .Presence = Catalogue::Presence::Listed});
    const QStringList packages = byFolder ? PackagesToFetch(stores.catalogue(), folder, args.Has("recurse"))
                                          : PackagesToFetch(args.Values("package"));

    auto *worker =
        new FetchWorker(packages, args.Has("refetch"), stores.WorkDir(), host, caFile);
    // The program's store language and country, when the work folder has settings; a fetch makes no settings file.
    if (QFileInfo::exists(QDir(workDir).filePath(QStringLiteral("settings.xml")))) {
        const Settings settings(workDir);
        worker->SetStoreLocale(settings.GetStoreLanguage(), settings.GetStoreCountry());
    }
    QObject::connect(worker, &FetchWorker::OnProgress, worker,
                     [&](int position, int total, const QString &package) {
                         err << position << " / " << total << "  " << package << "\n";
                         err.flush();
                     },
                     Qt::BlockingQueuedConnection);
    QObject::connect(worker, &FetchWorker::OnError, worker,
                     [&](const QString &message) {
                         // One line per message; the box's line break after ": " becomes nothing.
                         err << OneLine(message) << "\n";
                         err.flush();
                     },
                     Qt::BlockingQueuedConnection);
    qsizetype failures = 0;
    // Runs before the worker is freed: its own end handler only queues the deletion.
    QObject::connect(worker, &QThread::finished, worker, [&] { failures = worker->Failures().size(); });
    const WorkerEnd end = RunWorkerToEnd(worker);

    // What the worker's connections stored is read through this thread's own.
    stores.EndReads();
    QStringList missing;
    for (const QString &package : packages)
        if (!stores.storeDetails().HasStoreInfo(package))
            missing << package;
    if (!missing.isEmpty())
        out << "No store details for: " << missing.join(QStringLiteral(", ")) << "\n";
    const int code = WorkerExitCode(end, "fetch", err);
    if (code != CliOk || failures == 0)
        return code;
    err << "quillbox-cli: " << failures << " package(s) could not be fetched\n";
    return CliFailed;
}

} // namespace

Command FetchCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] fetch (FOLDER [--recurse] | --package NAME...) [--refetch]\n"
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
            "standard error and the exit code is 1. A package the store does not list (HTTP 404\n"
            "or 410) is not a failure: it is named under 'No store details for'.\n",
            {QStringLiteral("recurse"), QStringLiteral("refetch")},
            {QStringLiteral("package"), QStringLiteral("store-host"), QStringLiteral("ca-file")}, 0, 1, "FOLDER",
            RunFetch};
}
