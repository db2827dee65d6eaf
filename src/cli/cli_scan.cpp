#include "cli_args.h"
#include "cli_interrupt.h"
#include "cli_output.h"

#include "catalogue/badging.h"
#include "catalogue/scan_worker.h"
#include "common/errors.h"
#include "common/text.h"
#include "settings/settings.h"
#include "store/store_details.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The aapt to run: --aapt, else the setting, else aapt on the PATH.
QString FindAapt(const CommandArgs &args, const Settings &settings)
{
    QString aapt = args.Value("aapt");
    if (aapt.isEmpty())
        aapt = settings.GetAaptLocation();
    if (aapt.isEmpty()) {
        aapt = QStandardPaths::findExecutable(QStringLiteral("aapt"));
        if (aapt.isEmpty())
            throw QuillboxError(QStringLiteral("aapt was not found on the PATH; install it (Debian package aapt) "
                                                "or name it with --aapt PATH"));
    }
    const QFileInfo fi(aapt);
    if (!fi.isFile() || !fi.isExecutable())
        throw QuillboxError(QStringLiteral("aapt '%1' is not an executable file").arg(aapt));
    return fi.absoluteFilePath();
}

int RunScan(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString folder = ExistingFolder(args.Folder());
    // Read before the databases open, so that a missing tool leaves the work folder as it is.
    const Settings settings(workDir);
    const QString aapt = FindAapt(args, settings);
    // Checked before the databases open, like the tool.
    int jobs = settings.GetScanJobs();
    if (args.Has("jobs")) {
        bool ok = false;
        jobs = args.Value("jobs").toInt(&ok);
        if (!ok || jobs < 1 || jobs > Settings::MaxScanJobs)
            throw UsageError{QStringLiteral("scan: --jobs needs a whole number from 1 to %1")
                                  .arg(Settings::MaxScanJobs)};
    }
    // The worker opens the catalogue and the icon store on its own thread before it reads a
    // file (and refreshes the presence flags at its end), so that databases that cannot be
    // opened end the command before anything is read. The store details are no part of a
    // scan, but are made here with the others, so that a work folder the scan set up can be
    // listed once it may only be read.
    const StoreDetails storeDetails(workDir);
    // A setting past the limit is taken as the limit; so large a value can only mean "very long".
    static_assert(Settings::MaxAaptTimeout == MaxAaptTimeoutSeconds);
    int timeout = std::clamp(settings.GetAaptTimeout(), 0, MaxAaptTimeoutSeconds);
    if (args.Has("aapt-timeout")) {
        bool ok = false;
        timeout = args.Value("aapt-timeout").toInt(&ok);
        if (!ok || timeout < 0 || timeout > MaxAaptTimeoutSeconds)
            throw UsageError{QStringLiteral("scan: --aapt-timeout needs a whole number of seconds from 0 to %1 "
                                            "(0: no limit)")
                                 .arg(MaxAaptTimeoutSeconds)};
    }
    // Told on the threads that store; printed with the progress, so that lines never mix.
    std::mutex choicesLock;
    QStringList choices;

    const auto printChoices = [&] {
        const std::lock_guard lock(choicesLock);
        for (const QString &line : std::as_const(choices))
            err << EscapeControlText(line) << "\n";
        choices.clear();
    };
    auto *worker = new ScanWorker(folder, args.Has("recurse"), workDir, aapt, settings.GetUseMD5(),
                                      timeout, jobs);
    worker->SetRetryUnreadable(args.Has("retry"));
    if (args.Has("verbose"))
        worker->SetIconChoiceReport([&](const QString &package, const QString &choice) {
            const std::lock_guard lock(choicesLock);
            choices << QStringLiteral("  icon of %1: %2").arg(package, choice);
        });
    std::map<QString, QString> failedFiles; // file and reason, sorted by file
    QStringList skipped;
    QStringList knownUnreadable;
    int total = 0;
    // Queued: the worker goes on while its reports are printed, several at a time.
    QObject::connect(worker, &ScanWorker::OnProgressBatch, worker,
                     [&](const QList<ProgressReport> &reports) {
                         printChoices();
                         for (const ProgressReport &r : reports) {
                             total = r.Total;
                             if (r.Failed)
                                 failedFiles[r.FileName] = r.FailReason;
                             err << r.Index << " / " << r.Total << "  " << EscapeControlText(r.FileName) << "\n";
                         }
                         // Set before the first report and not changed after it.
                         skipped = worker->SkippedFiles();
                         err.flush();
                     },
                     Qt::QueuedConnection);
    // Set at the end of the run: read once it has ended.
    QObject::connect(worker, &QThread::finished, worker, [&] { knownUnreadable = worker->KnownUnreadable(); });
    const WorkerEnd end = RunWorkerToEnd(worker);
    printChoices();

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
    if (!knownUnreadable.isEmpty()) {
        // Reported once, when they failed; here only counted, and listed on request.
        const qsizetype count = knownUnreadable.size();
        out << count << (count == 1 ? " file" : " files") << " known to be unreadable"
            << (args.Has("verbose") ? ": \n" : " (--verbose lists them, --retry reads them again)\n");
        if (args.Has("verbose")) {
            for (const QString &line : std::as_const(knownUnreadable))
                out << EscapeControlText(line) << "\n";
        }
    }
    if (total == 0)
        out << "No changes detected.\n";
    return WorkerExitCode(end, "scan", err);
}

} // namespace

Command ScanCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] scan FOLDER [--recurse] [--aapt PATH] [--aapt-timeout SECONDS]\n"
            "                          [--jobs N]\n"
            "                          [--retry] [--verbose]\n"
            "\n"
            "Reads every new or changed .apk file of FOLDER with aapt into the catalogue.\n"
            "Progress goes to standard error, one line per file: 'index / total  file'.\n"
            "Ctrl+C stops after the file in hand; the catalogue stays consistent.\n"
            "  --recurse    include the files of all subfolders\n"
            "  --aapt PATH  the aapt executable (default: the AaptLocation setting, else aapt on the PATH)\n"
            "  --aapt-timeout SECONDS  a file whose aapt run takes longer counts as failed\n"
            "               (default: the AaptTimeout setting, 120; 0: no limit; at most 86400)\n"
            "  --jobs N     read up to N files at once; 1 reads them one after the other\n"
            "               (fewer when the limit of open files allows no more)\n"
            "               (default: the ScanJobs setting, else one per core)\n"
            "  --retry      read again the files known to be unreadable (a file that could not be\n"
            "               read is not read again while its size and time stay the same)\n"
            "  --verbose    also tell, for every icon, which entry of the package it came from and why,\n"
            "               and list the files known to be unreadable with their reasons\n"
            "\n"
            "Exit codes: 0 the scan ran to its end, 1 an error ended it, 2 usage error, 130 cancelled.\n",
            {QStringLiteral("recurse"), QStringLiteral("retry"), QStringLiteral("verbose")}, {QStringLiteral("aapt"), QStringLiteral("aapt-timeout"), QStringLiteral("jobs")}, 1, 1, "FOLDER",
            RunScan};
}
