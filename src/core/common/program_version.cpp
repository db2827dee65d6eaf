#include "common/program_version.h"
#include "version.h"

#include <mutex>

QString ProgramVersion;

void LoadProgramVersion()
{
    // Every catalogue opened calls this, on whichever thread opens it: written
    // under a lock and only while empty, so that once filled it is only read.
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (!ProgramVersion.isEmpty())
        return;
    ProgramVersion = QStringLiteral("%1.%2.%3.%4")
                         .arg(QUILLBOX_VERSION_MAJOR)
                         .arg(QUILLBOX_VERSION_MINOR)
                         .arg(QUILLBOX_VERSION_PATCH)
                         .arg(QUILLBOX_VERSION_TWEAK);
}
