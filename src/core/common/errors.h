#pragma once

#include <QString>
#include <stdexcept>

// Errors are exceptions; the message is what the user is shown.
// Who handles them: the stores throw and never catch; a worker catches what
// ends its run and reports it (ErrorMessage(), error signals); a front end
// runs every call that can throw through its one guard (the CLI's RunCli, the
// desktop program's guard), so nothing throws out of main() or a Qt slot.
// Whoever catches one turns it into its message with MessageOf().
class QuillboxError : public std::runtime_error
{
public:
    explicit QuillboxError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A problem of one file being read (a version code that is no number, output
// past the limit, a file that cannot be read): that file counts as failed, with
// this message as the reason, and a scan goes on with the next one.
class FileError : public QuillboxError
{
public:
    using QuillboxError::QuillboxError;
};

// A file that failed for a want of this moment (no descriptor left, no room in
// the temporary folder), not for what it holds: it is read again at the next
// scan, not kept as unreadable.
class MomentaryFileError : public FileError
{
public:
    using FileError::FileError;
};

// The message a user is shown for an error caught as std::exception: a
// QuillboxError's own message, a note for memory that ran out, else what() in
// the local encoding.
QString MessageOf(const std::exception &error);
