#include "single_instance.h"

#include "common/errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");

QString InstanceFolder(const QString &folder)
{
    if (!folder.isEmpty())
        return folder;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime;
}

} // namespace

SingleInstance::SingleInstance(const QString &identifier, const QString &folder, QObject *parent)
    : QObject(parent),
      m_lockPath(QDir(InstanceFolder(folder)).filePath(identifier + QStringLiteral(".lock"))),
      m_socketPath(QDir(InstanceFolder(folder)).filePath(identifier + QStringLiteral(".socket"))),
      m_lock(m_lockPath)
{
    // Held for the whole run: only a dead owner makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::Claim()
{
    // The running instance may be between taking the lock and listening, or
    // just ending: try for a few seconds before giving up.
    const QDeadlineTimer deadline(5000);
    do {
        if (m_lock.tryLock(0)) {
            // A socket file left by a crashed owner would make listen() fail.
            QLocalServer::removeServer(m_socketPath);
            m_server = std::make_unique<QLocalServer>();
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            if (!m_server->listen(m_socketPath))
                throw QuillboxError(tr("Cannot listen on %1: %2")
                                         .arg(QDir::toNativeSeparators(m_socketPath), m_server->errorString()));
            connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                        if (socket->readAll().contains(ActivateMessage))
                            emit Activated();
                        socket->disconnectFromServer();
                    });
                }
            });
            return true;
        }
        if (m_lock.error() == QLockFile::PermissionError || m_lock.error() == QLockFile::UnknownError)
            throw QuillboxError(tr("Cannot create the lock file %1")
                                     .arg(QDir::toNativeSeparators(m_lockPath)));
        if (TellRunningInstance())
            return false;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    throw QuillboxError(tr("Another Quillbox holds %1 but does not answer")
                             .arg(QDir::toNativeSeparators(m_lockPath)));
}

bool SingleInstance::TellRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ActivateMessage);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The running instance closes the connection once it has read the message.
    socket.waitForDisconnected(1000);
    return true;
}
