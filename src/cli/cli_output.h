#pragma once

#include "cli_interrupt.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>

// Scripting output is written the same way whatever the user's locale: numbers go through
// QTextStream (the C locale) or the core's C-locale texts, never through QLocale::system().

// Output that is written while it is made (a list printed as it is read): UTF-8 bytes
// gather in a buffer of a fixed size and go to the stream's device, or to the stream
// itself when it has none. What the stream held before is written first.
class ByteOut
{
public:
    explicit ByteOut(QTextStream &out);
    ~ByteOut();
    ByteOut(const ByteOut &) = delete;
    ByteOut &operator=(const ByteOut &) = delete;

    // Append to it, then call Written().
    QByteArray &Bytes() { return m_bytes; }
    void Written()
    {
        if (m_bytes.size() >= Capacity)
            Flush();
    }
    void Flush();

private:
    static constexpr qsizetype Capacity = 64 * 1024;
    QTextStream &m_out;
    QByteArray m_bytes;
};

// The exit code of a worker's run, with its message on standard error.
int WorkerExitCode(const WorkerEnd &end, const char *what, QTextStream &err);
