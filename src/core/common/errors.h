#pragma once

#include <QString>
#include <stdexcept>

// Errors are exceptions; the message is what the user is shown.
class TQuillboxError : public std::runtime_error
{
public:
    explicit TQuillboxError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A problem of one file being read (a version code that is no number, output
// past the limit, a file that cannot be read): that file counts as failed, with
// this message as the reason, and a scan goes on with the next one.
class TFileError : public TQuillboxError
{
public:
    using TQuillboxError::TQuillboxError;
};
