// The main window's Send By E-Mail.
#include "EmailCommand.h"

#include "CMail.h"
#include "MailTexts.h"
#include "Prompt.h"

#include <QWidget>

// By default the dialog is CMail and the client a default MailClient; the setters replace either
// one.
EmailCommand::EmailCommand(CommandHost host) : m_host(std::move(host)), m_dialog(&EmailCommand::runAddressDialog) {}

std::optional<std::vector<std::string>> EmailCommand::runAddressDialog(QWidget* parent, const Home& home)
{
    CMail dialog(home, parent);
    // Rejecting or closing the dialog yields nullopt, which run reports as Cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.addresses();
}

EmailCommand::Outcome EmailCommand::outcome(EmailSendResult::Status status)
{
    switch (status) {
    case EmailSendResult::Status::NoVersion: return Outcome::NoVersion;
    case EmailSendResult::Status::ExtractFailed: return Outcome::ExtractFailed;
    case EmailSendResult::Status::Composed: return Outcome::Composed;
    case EmailSendResult::Status::UserAbort: return Outcome::UserAbort;
    case EmailSendResult::Status::SendFailed: return Outcome::SendFailed;
    }
    // Reached only for a value outside the enum; it counts as a send failure.
    return Outcome::SendFailed;
}

EmailCommand::Outcome EmailCommand::run(std::optional<qint32> focusedId)
{
    const OpenRepository* repository = m_host.openRepository();
    // The checks short-circuit in this order, so a null repository is never dereferenced and no
    // dialog opens without a known version.
    if (!repository || !focusedId || !repository->isOpen() || !repository->find(*focusedId))
        return Outcome::NoVersion;
    QWidget* parent = m_host.parent;
    const std::optional<std::vector<std::string>> chosen = m_dialog(parent, m_host.home);
    if (!chosen)
        return Outcome::Cancelled;

    const QString caption = QString::fromUtf8(mail_text::ErrorCaption);
    // Refused addresses are only named here; the send still goes ahead with the usable ones, even
    // when none remain.
    const AddressCheck check = check_mail_addresses(*chosen);
    if (!check.refused.empty())
        Prompt::error(parent, QString::fromStdString(refused_addresses_message(check.refused)), caption);

    const EmailSendResult sent = send_version_by_email(*repository, *focusedId, m_host.home,
                                                       check.usable, m_client);
    if (sent.status == EmailSendResult::Status::ExtractFailed) {
        // An extraction result with an empty message shows no box.
        if (const std::string text = VersionViewer::message(sent.extracted); !text.empty())
            Prompt::error(parent, QString::fromStdString(text), caption);
    } else if (sent.status == EmailSendResult::Status::SendFailed) {
        // The client is awaited synchronously, so the main window is raised again before the error
        // box or after the client ends.
        if (parent)
            parent->window()->activateWindow();
        Prompt::error(parent, QString::fromUtf8(mail_text::SendFailed), caption);
    } else if (parent) {
        parent->window()->activateWindow();
    }
    // The send's status maps one to one onto the command's outcome.
    return outcome(sent.status);
}
