// Send By E-Mail as the main window runs it: recipients, extraction to the temporary folder, the mail client.
#pragma once
#include "CommandHost.h"
#include "EmailSend.h"

#include <QObject>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class EmailCommand : public QObject {
    Q_OBJECT
public:
    enum class Outcome { NoVersion, Cancelled, ExtractFailed, Started, Composed, UserAbort, SendFailed };
    Q_ENUM(Outcome)
    static Outcome outcome(EmailSendResult::Status status);

    // The recipients dialog: the chosen addresses, nullopt when cancelled.
    using AddressDialog = std::function<std::optional<std::vector<std::string>>(QWidget* parent, const Home& home)>;

    // The command on the open repository of `host`, with CMail and the desktop's mail client.
    explicit EmailCommand(CommandHost host);
    // Stops watching the clients still running (see stopWatching()).
    ~EmailCommand() override;
    void setAddressDialog(AddressDialog dialog) { m_dialog = std::move(dialog); }
    void setMailClient(MailClient client) { m_client = std::move(client); }

    static std::optional<std::vector<std::string>> runAddressDialog(QWidget* parent, const Home& home);

    // Sends version `focusedId` (the version report's focused one). Without one that is among
    // the records nothing happens. After the dialog, addresses that cannot be passed safely are
    // named in an "ERROR!" box and left out, and a failed extraction shows its cause. Then the
    // mail client starts and this returns Started at once, without waiting for the client,
    // which may run until the user quits it; when it ends, a missing or failing client shows
    // "send e-mail fail!", and finished() tells how it ended. A client that cannot be started
    // at all shows that message before this returns SendFailed.
    Outcome run(std::optional<qint32> focusedId);

    // Mail clients started and not ended yet.
    int running() const { return static_cast<int>(m_running.size()); }
    // Stops the threads that watch the clients and joins them; the clients go on, and finished()
    // is not emitted for them.
    void stopWatching();

signals:
    // A started mail client ended: Composed, UserAbort or SendFailed, after its message.
    void finished(EmailCommand::Outcome outcome);

private:
    Outcome report(EmailSendResult& mail, const MailClientResult& client);

    CommandHost m_host;
    AddressDialog m_dialog;
    MailClient m_client;
    int m_nextRun = 0;
    std::map<int, std::unique_ptr<MailClientRun>> m_running;
};
