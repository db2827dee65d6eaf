/*
 * Takes back the last journalled operation on the catalogue and its files. UndoCommand describes
 * the command and names RunUndo as its handler; RunUndo leaves the work to UndoLastOperation and
 * only reports the result, which is nothing to undo, refused, or done with some files possibly
 * left out.
 */
#include "cli_journal.h"

#include "cli_command.h"

#include "catalogue/catalogue.h"
#include "common/text.h"

namespace {

int RunUndo(const QString &workDir, const CommandArgs &, QTextStream &out, QTextStream &err)
{
    Catalogue catalogue(workDir);
    const std::optional<UndoResult> result = UndoLastOperation(catalogue);
    if (!result) {
        out << "Nothing to undo.\n";
        return CliOk;
    }
    const QString title = OperationTitle(result->Operation);
    // A refusal moved nothing, so it ends here before any file is listed.
    if (result->Refused) {
        err << "quillbox-cli: " << title << " was not undone; nothing was moved:\n";
        WriteUndoProblems(*result, err);
        return CliFailed;
    }
    out << "Undone: " << title << "\n";
    // To is where the operation had put the file and From its old place, hence the order 'after ->
    // before'.
    for (const UndoFile &file : result->Files)
        if (file.Moved)
            out << EscapeControlText(file.To) << " -> " << EscapeControlText(file.From) << "\n";
    out << result->BackCount() << " file(s) back at their old places.\n";
    WriteUndoProblems(*result, err);
    // Files left behind make the exit code a failure even though others were moved back.
    return result->LeftCount() > 0 ? CliFailed : CliOk;
}

} // namespace

Command UndoCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] undo\n"
            "\n"
            "Puts back the files of the last rename or clean-up, with their catalogue rows, and\n"
            "prints each 'after -> before'; a second undo goes to the operation before it. A file\n"
            "that has changed since it was moved, or whose old place another file has, refuses the\n"
            "undo: nothing is moved (exit code 1). A file no longer there is left out.\n",
            {}, {}, 0, 0, "", RunUndo};
}
