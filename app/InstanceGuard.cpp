// Single-instance rule of the main program.
#include "InstanceGuard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace {

const QByteArray RaiseRequest = "raise\n";

// The canonical path makes two spellings of the same folder share one key; it is empty for a
// folder that does not exist, and then the path is used as given. The zero byte keeps the path and
// the user id from running together. Only the first 24 hex digits of the hash are kept.
QString make_key(const QString& homeFolder)
{
    const QString canonical = QFileInfo(homeFolder).canonicalFilePath();
    const QByteArray material =
        (canonical.isEmpty() ? homeFolder : canonical).toUtf8() + '\0' + QByteArray::number(getuid());
    return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex().left(24));
}

}  // namespace

InstanceGuard::InstanceGuard(const QString& homeFolder, const QString& runtimeFolder, QObject* parent)
    : QObject(parent), m_runtimeFolder(runtimeFolder), m_key(make_key(homeFolder))
{
    if (m_runtimeFolder.isEmpty())
        m_runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_runtimeFolder.isEmpty())
        m_runtimeFolder = QDir::tempPath();
}

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
}

// The lock file and the socket sit side by side in the runtime folder and differ only in their
// suffix.
QString InstanceGuard::lockPath() const
{
    return m_runtimeFolder + QStringLiteral("/quillet-%1.lock").arg(m_key);
}

QString InstanceGuard::serverName() const
{
    return m_runtimeFolder + QStringLiteral("/quillet-%1.sock").arg(m_key);
}

// The lock is tried without waiting. Any failure other than another holder is an error. When
// another process holds it, that process is asked to raise its window.
InstanceGuard::Result InstanceGuard::acquire()
{
    if (!QDir().mkpath(m_runtimeFolder)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(m_runtimeFolder);
        return Result::Failed;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock left by a process that no longer runs is taken over; a live one is never stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return listen() ? Result::First : Result::Failed;

    if (m_lock->error() != QLockFile::LockFailedError) {
        m_error = QStringLiteral("cannot create the lock file %1").arg(lockPath());
        return Result::Failed;
    }
    // The running instance may still be starting up; give it a moment to listen.
    if (askRunningInstance(5000))
        return Result::AlreadyRunning;
    m_error = QStringLiteral("another Quillet holds %1 but does not answer").arg(lockPath());
    return Result::Failed;
}

bool InstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    // With this option, only the same user can connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to an ended instance.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(serverName(), m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Several starts may connect at once, so every pending connection is taken. Each socket
        // deletes itself once the peer disconnects.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;   // wait for the whole request
                // Only the exact line raise followed by a newline counts. The read is capped at 64
                // bytes, and any other line is ignored. The connection is closed in every case.
                if (socket->readLine(64) == RaiseRequest)
                    emit raiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

// Each round waits up to 500 ms to connect and up to 1000 ms to write, then sleeps 100 ms. The
// deadline is only checked between rounds, so the total can overrun it by one round.
bool InstanceGuard::askRunningInstance(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(RaiseRequest);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            // A round counts as success only when the request was written. Otherwise the loop
            // tries again until the deadline.
            if (sent)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}
