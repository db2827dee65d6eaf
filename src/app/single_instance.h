#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running Quillbox per user. The first start holds a lock file for its
// whole run and listens on a local socket beside it; a later start finds the
// lock taken, tells the running one to come to the front, and ends. The lock
// makes two simultaneous starts safe; a crashed owner's lock and socket are
// stale and taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: where the lock and the socket live (empty: the user's runtime folder).
    explicit SingleInstance(const QString &identifier, const QString &folder = QString(),
                             QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the running instance (then it listens for
    // later starts); false after a running instance was told of this start.
    // Throws when neither works (for example an unwritable runtime folder).
    bool Claim();

signals:
    // A later start asked this instance to show itself.
    void Activated();

private:
    bool TellRunningInstance();

    QString m_lockPath;
    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
