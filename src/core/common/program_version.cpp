#include "common/program_version.h"
#include "version.h"

QString ProgramVersion;

void LoadProgramVersion()
{
    ProgramVersion = QStringLiteral("%1.%2.%3.%4")
                         .arg(QUILLBOX_VERSION_MAJOR)
                         .arg(QUILLBOX_VERSION_MINOR)
                         .arg(QUILLBOX_VERSION_PATCH)
                         .arg(QUILLBOX_VERSION_TWEAK);
}
