// Send By E-Mail as the main window runs it: recipients, extraction to the temporary folder, the mail client.
#pragma once
#include "CommandHost.h"
#include "EmailSend.h"

#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class EmailCommand {
public:
    enum class Outcome { NoVersion, Cancelled, ExtractFailed, Composed, UserAbort, SendFailed };
    static Outcome outcome(EmailSendResult::Status status);

    // The recipients dialog: the chosen addresses, nullopt when cancelled.
    using AddressDialog = std::function<std::optional<std::vector<std::string>>(QWidget* parent, const Home& home)>;

    // The command on the open repository of `host`, with CMail and the desktop's mail client.
    explicit EmailCommand(CommandHost host);
    void setAddressDialog(AddressDialog dialog) { m_dialog = std::move(dialog); }
    void setMailClient(MailClient client) { m_client = std::move(client); }

    static std::optional<std::vector<std::string>> runAddressDialog(QWidget* parent, const Home& home);

    // Sends version `focusedId` (the version report's focused one). Without one that is among
    // the records nothing happens. After the dialog, addresses that cannot be passed safely are
    // named in an "ERROR!" box and left out, a failed extraction shows its cause, and a missing
    // or failing mail client "send e-mail fail!".
    Outcome run(std::optional<qint32> focusedId);

private:
    CommandHost m_host;
    AddressDialog m_dialog;
    MailClient m_client;
};
