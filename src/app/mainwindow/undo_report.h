#pragma once

#include "catalogue/undo.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

class Catalogue;
class QWidget;

// What the desktop program says about the journal: the question before Edit > Undo, how the
// undo went, and what a start put back after a crash.
class UndoReport
{
    Q_DECLARE_TR_FUNCTIONS(UndoReport)

public:
    // Asks whether to put back the last operation; its Id when the answer is yes. Says so
    // when there is nothing to undo.
    static std::optional<qint64> Ask(QWidget *parent, Catalogue &catalogue);
    // "Done: 3 back, 0 left", or that nothing was moved.
    static QString EndText(const UndoResult &result);
    static void Show(QWidget *parent, const UndoResult &result);
    // One report for each operation that a start put back.
    static void ShowSettled(QWidget *parent, const QList<UndoResult> &results);

private:
    // "the rename of 2024-05-01 12:03:04"
    static QString Title(const JournalOperation &operation);
    // "path: reason" for each file not back.
    static QStringList ProblemLines(const UndoResult &result);
};
