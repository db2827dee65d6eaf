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
