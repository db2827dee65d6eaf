#pragma once

#include "catalogue/undo.h"

#include <QString>
#include <QTextStream>

// What the undo and journal commands and every start share.

// "the rename of 2024-05-01 12:03:04", in local time.
QString OperationTitle(const JournalOperation &operation);
// One line on standard error for each file that is not back at its old place.
void WriteUndoProblems(const UndoResult &result, QTextStream &err);
// Puts back what a crash cut short (SettleInterrupted) and says so on standard error; runs
// before every command in the work folder.
void SettleJournal(const QString &workDir, QTextStream &err);
