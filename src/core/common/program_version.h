#pragma once

#include <QString>

// The program's version text, "major.minor.release.build"; filled by LoadProgramVersion when empty.
extern QString ProgramVersion;
void LoadProgramVersion();
