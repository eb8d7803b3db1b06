// Send By E-Mail as the main window runs it: recipients, extraction to the temporary folder, the mail client.
#pragma once
#include "EmailSend.h"

#include <QtGlobal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

struct EmailContext {
    QWidget* parent = nullptr;                   // owner of the dialog and the boxes
    const OpenRepository* repository = nullptr;  // the repository the frame has open
    std::optional<qint32> focusedId;             // the version report's focused version
    Home home;
};

class EmailCommand {
public:
    enum class Outcome { NoVersion, Cancelled, ExtractFailed, Composed, UserAbort, SendFailed };
    static Outcome outcome(EmailSendResult::Status status);

    // The recipients dialog: the chosen addresses, nullopt when cancelled.
    using AddressDialog = std::function<std::optional<std::vector<std::string>>(QWidget* parent, const Home& home)>;

    EmailCommand();
    void setAddressDialog(AddressDialog dialog) { m_dialog = std::move(dialog); }
    void setMailClient(MailClient client) { m_client = std::move(client); }

    static std::optional<std::vector<std::string>> runAddressDialog(QWidget* parent, const Home& home);

    // Without a focused version that is among the records nothing happens. After the dialog,
    // addresses that cannot be passed safely are named in an "ERROR!" box and left out, a failed
    // extraction shows its cause, and a missing or failing mail client "send e-mail fail!".
    Outcome run(const EmailContext& context);

private:
    AddressDialog m_dialog;
    MailClient m_client;
};
