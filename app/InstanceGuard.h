// Keeps one Quillet per home folder and user: a lock file plus a local socket on which a later start asks to be raised.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Result {
        First,           // this process holds the lock and listens for later starts
        AlreadyRunning,  // another process holds it and was asked to raise its window
        Failed,          // neither could be done; error() tells why
    };

    // `homeFolder` names the installation; `runtimeFolder` (empty: the user's runtime folder)
    // holds the lock file and the socket.
    explicit InstanceGuard(const QString& homeFolder, const QString& runtimeFolder = QString(),
                           QObject* parent = nullptr);
    ~InstanceGuard() override;

    Result acquire();
    QString error() const { return m_error; }

    // Derived from the canonical home path and the user id.
    QString key() const { return m_key; }
    QString lockPath() const;
    QString serverName() const;

signals:
    // A later start of the program asked this instance to show its window.
    void raiseRequested();

private:
    bool listen();
    bool askRunningInstance(int timeoutMs);

    QString m_runtimeFolder;
    QString m_key;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;   // owned through the Qt parent
};
