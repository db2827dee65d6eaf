/*
 * Turns journal operations and undo results into the texts the user sees; it moves no file itself.
 * Ask() looks up the operation to undo and hands back its Id, while Show() and ShowSettled()
 * report results that are already final. Both reports build on Title() and ProblemLines(), and the
 * boxes are opened through CurrentPrompt(). Nothing is kept between calls.
 */
#include "mainwindow/undo_report.h"

#include "common/line_breaks.h"
#include "common/prompt.h"

#include <QDir>

#include <algorithm>

namespace {

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Counts open moves only, which can be fewer than the operation has: of five moves with two no
// longer open, the question speaks of three files.
int OpenMoves(const JournalOperation &operation)
{
    return int(std::count_if(operation.Moves.cbegin(), operation.Moves.cend(),
                             [](const JournalMove &move) { return move.IsOpen(); }));
}

} // namespace

// Gives a noun phrase, since the callers set it into sentences of their own such as "Undo %1?".
// Any kind but CleanUp is called a rename.
QString UndoReport::Title(const JournalOperation &operation)
{
    const QString time = StartedText(operation);
    return operation.Kind == JournalKind::CleanUp ? tr("the clean-up of %1").arg(time) : tr("the rename of %1").arg(time);
}

// A line starts with To, the place the operation moved the file to; From is its old place. An
// empty list means no file had a problem, and Show() then leaves out the blank line.
QStringList UndoReport::ProblemLines(const UndoResult &result)
{
    QStringList lines;
    for (const UndoFile &file : result.Files) {
        QString reason;
        switch (file.Problem) {
        case UndoProblem::None:
            // Goes on with the next file; a break would add a line with an empty reason.
            continue;
        case UndoProblem::Changed:
            reason = tr("the file has changed since it was moved");
            break;
        case UndoProblem::PlaceTaken:
            reason = tr("its old place is taken: %1").arg(Native(file.From));
            break;
        case UndoProblem::Gone:
            reason = tr("no longer there; left out");
            break;
        case UndoProblem::Failed:
            reason = tr("could not be moved back to %1").arg(Native(file.From));
            break;
        }
        lines << Native(file.To) + QStringLiteral(": ") + reason;
    }
    return lines;
}

// An empty result stands for two cases, nothing to undo and a question not answered with OK; the
// caller cannot tell them apart.
std::optional<qint64> UndoReport::Ask(QWidget *parent, Catalogue &catalogue)
{
    const std::optional<JournalOperation> last = LastUndoable(catalogue);
    if (!last) {
        CurrentPrompt().Information(parent, tr("Undo"), tr("Nothing to undo."));
        return std::nullopt;
    }
    const QString text = JoinLines({tr("Undo %1?").arg(Title(*last)), QString(),
                                    tr("%n file(s) go back to their old places.", nullptr, OpenMoves(*last))});
    if (CurrentPrompt().Message(parent, QMessageBox::Question, tr("Undo"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Ok)
        != QMessageBox::Ok)
        return std::nullopt;
    return last->Id;
}

QString UndoReport::EndText(const UndoResult &result)
{
    if (result.Refused)
        return tr("Nothing was moved");
    return tr("Done: %1 back, %2 left").arg(result.BackCount()).arg(result.LeftCount());
}

void UndoReport::Show(QWidget *parent, const UndoResult &result)
{
    if (result.Refused) {
        CurrentPrompt().EndReport(parent, QMessageBox::Warning, tr("Undo"),
                                  tr("Nothing was moved: a file of %1 has changed or another file has its old place.")
                                      .arg(Title(result.Operation)),
                                  ProblemLines(result));
        return;
    }
    QStringList lines = ProblemLines(result);
    const bool problems = !lines.isEmpty();
    if (problems)
        lines << QString();
    lines << tr("Moved back:");
    // The arrow follows the undo: a file once renamed from a.apk to b.apk reads "b.apk -> a.apk".
    for (const UndoFile &file : result.Files)
        if (file.Moved)
            lines << Native(file.To) + QStringLiteral(" -> ") + Native(file.From);
    CurrentPrompt().EndReport(parent, result.LeftCount() > 0 ? QMessageBox::Warning : QMessageBox::Information, tr("Undo"),
                              EndText(result), lines);
}

void UndoReport::ShowSettled(QWidget *parent, const QList<UndoResult> &results)
{
    for (const UndoResult &result : results) {
        // Undoing means that an undo was cut short; in any other state it was the operation
        // itself.
        const bool undoing = result.Operation.state == JournalOperation::State::Undoing;
        const QString what = undoing
            ? tr("The program stopped while it undid %1; the undo has been finished now.").arg(Title(result.Operation))
            : tr("The program stopped during %1; it has been undone now.").arg(Title(result.Operation));
        QStringList lines{tr("%n file(s) back at their old places.", nullptr, result.BackCount())};
        if (result.LeftCount() > 0)
            lines << tr("%n file(s) left where they are; Edit > Undo tries them again.", nullptr, result.LeftCount());
        CurrentPrompt().EndReport(parent, result.LeftCount() > 0 ? QMessageBox::Warning : QMessageBox::Information,
                                  tr("Undo"), JoinLines(QStringList{what} + lines), ProblemLines(result));
    }
}
