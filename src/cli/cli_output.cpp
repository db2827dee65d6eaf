#include "cli_output.h"

#include "cli_command.h"

#include <QFileDevice>
#include <QIODevice>

ByteOut::ByteOut(QTextStream &out) : m_out(out)
{
    m_out.flush();
    m_bytes.reserve(Capacity + 4096);
}

ByteOut::~ByteOut()
{
    Flush();
}

void ByteOut::Flush()
{
    if (m_bytes.isEmpty())
        return;
    if (QIODevice *device = m_out.device()) {
        device->write(m_bytes);
        // A file device keeps a buffer of its own: a reader of a pipe sees the rows as they come.
        if (auto *file = qobject_cast<QFileDevice *>(device))
            file->flush();
    } else {
        m_out << QString::fromUtf8(m_bytes);
    }
    // Keeps the buffer's capacity.
    m_bytes.resize(0);
}

int WorkerExitCode(const WorkerEnd &end, const char *what, QTextStream &err)
{
    if (!end.error.isEmpty()) {
        WriteError(err, end.error);
        return CliFailed;
    }
    if (end.interrupted) {
        err << "quillbox-cli: " << what << " cancelled\n";
        return CliCancelled;
    }
    return CliOk;
}
