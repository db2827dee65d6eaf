#include "cli_journal.h"

#include "cli_command.h"

#include "catalogue/catalogue.h"
#include "common/text.h"

namespace {

int RunJournal(const QString &workDir, const CommandArgs &, QTextStream &out, QTextStream &)
{
    out << "Id\tTime\tKind\tFiles\tState\n";
    // Listing makes no journal where there is none.
    if (!Journal::Exists(workDir))
        return CliOk;
    Journal journal(workDir);
    for (const JournalOperation &op : journal.Operations(true))
        out << op.Id << "\t" << StartedText(op) << "\t"
            << KindText(op.Kind) << "\t" << op.Moves.size() << "\t" << StateText(op) << "\n";
    return CliOk;
}

} // namespace

QString OperationTitle(const JournalOperation &operation)
{
    return QStringLiteral("the %1 of %2").arg(KindText(operation.Kind), StartedText(operation));
}

void WriteUndoProblems(const UndoResult &result, QTextStream &err)
{
    for (const UndoFile &file : result.Files) {
        switch (file.Problem) {
        case UndoProblem::None:
            break;
        case UndoProblem::Changed:
            err << "quillbox-cli: " << EscapeControlText(file.To) << ": the file has changed since it was moved (its size or date differ)\n";
            break;
        case UndoProblem::PlaceTaken:
            err << "quillbox-cli: " << EscapeControlText(file.To) << ": its old place is taken: " << EscapeControlText(file.From) << "\n";
            break;
        case UndoProblem::Gone:
            err << "quillbox-cli: " << EscapeControlText(file.To) << ": no longer there; left out\n";
            break;
        case UndoProblem::Failed:
            err << "quillbox-cli: " << EscapeControlText(file.To) << ": could not be moved back to " << EscapeControlText(file.From) << "\n";
            break;
        }
    }
}

void SettleJournal(const QString &workDir, QTextStream &err)
{
    if (!Journal::HasUnsettled(workDir))
        return;
    Catalogue catalogue(workDir);
    for (const UndoResult &result : SettleInterrupted(catalogue)) {
        const bool undoing = result.Operation.state == JournalOperation::State::Undoing;
        err << "quillbox-cli: " << (undoing ? "the undo of " : "") << OperationTitle(result.Operation)
            << " was cut short; " << (undoing ? "it was finished: " : "it was undone: ") << result.BackCount()
            << " file(s) back at their old places";
        if (result.LeftCount() > 0)
            err << ", " << result.LeftCount() << " left where they are (undo tries them again)";
        err << ".\n";
        WriteUndoProblems(result, err);
    }
}

Command JournalCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] journal\n"
            "\n"
            "Lists the operations of the journal, oldest first, as tab-separated columns: Id, Time\n"
            "(local), Kind (rename, clean-up), Files (the files it moved) and State (done, partly\n"
            "undone, undone, rolled back: cut short and put back at the next start, running:\n"
            "under way in another program).\n",
            {}, {}, 0, 0, "", RunJournal};
}
