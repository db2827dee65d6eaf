/*
 * Downloads the stored screenshots of each package named on the command line and prints one
 * tab-separated line per screenshot. ShotsCommand gives the command's usage, options and argument
 * bounds together with RunShots as its handler. RunShots checks the CA file, opens the stores, and
 * then lets CacheScreenshots do the work package by package, turning its results into output lines
 * and an exit code.
 */
#include "cli_args.h"

#include "common/errors.h"
#include "store/screenshot_cache.h"
#include "stores.h"

#include <QFileInfo>

namespace {

int RunShots(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err)
{
    // Checked before the stores open, so that a wrong path ends the command with nothing opened.
    // An empty value means the option was not given.
    const QString caFile = args.Value("ca-file");
    if (!caFile.isEmpty() && !QFileInfo(caFile).isReadable())
        throw QuillboxError(QStringLiteral("Cannot read the CA file %1").arg(caFile));
    // The old Screenshots folder is left alone: a folder of that name in the work folder (the
    // current directory by default) may well be the user's own.
    // The catalogue is not read at all: nothing to mark at its opening.
    Stores stores(workDir,
                  {.Screenshots = true, .Settings = false, .CaFile = caFile, .Presence = Catalogue::Presence::Listed});
    // Counts packages without links and links that could not be fetched alike. One failure does
    // not stop the others; it only makes the exit code CliFailed.
    int failed = 0;
    for (const QString &package : args.positional) {
        const QList<ScreenshotFetch> fetches = CacheScreenshots(stores.storeDetails(), stores.screenshots(), package);
        // An empty list means there was nothing to try; a download that failed comes back as an
        // entry with Cached unset.
        if (fetches.isEmpty()) {
            ++failed;
            err << "quillbox-cli: " << package << ": no screenshot links stored (fetch its store details first)\n";
            continue;
        }
        for (const ScreenshotFetch &fetch : fetches) {
            if (fetch.Cached) {
                out << fetch.FileName << "\t" << fetch.TypeName << "\t" << fetch.Size << "\n";
            } else {
                // Goes to out beside the successes, so that each link tried has its line there.
                ++failed;
                out << fetch.FileName << "\tfailed: no image could be downloaded from " << fetch.Link << "\n";
            }
        }
    }
    return failed ? CliFailed : CliOk;
}

} // namespace

Command ShotsCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] shots PACKAGE... [--store-host HOST[:PORT]] [--ca-file FILE]\n"
            "\n"
            "Downloads and caches in Screenshots.db3 every stored screenshot link of the\n"
            "packages (fetch their store details first) and prints one line per screenshot:\n"
            "its file name, image type and size in bytes, or why it failed.\n"
            "  --store-host HOST  accepted like fetch's; screenshot links are full addresses\n"
            "  --ca-file FILE     trust the CA certificates in FILE instead of the system's\n",
            {}, {QStringLiteral("store-host"), QStringLiteral("ca-file")}, 1, -1, "PACKAGE", RunShots};
}
