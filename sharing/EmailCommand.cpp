// The main window's Send By E-Mail.
#include "EmailCommand.h"

#include "CMail.h"
#include "MailTexts.h"
#include "Prompt.h"

#include <QWidget>

EmailCommand::EmailCommand() : m_dialog(&EmailCommand::runAddressDialog) {}

std::optional<std::vector<std::string>> EmailCommand::runAddressDialog(QWidget* parent, const Home& home)
{
    CMail dialog(home, parent);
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
    return Outcome::SendFailed;
}

EmailCommand::Outcome EmailCommand::run(const EmailContext& context)
{
    if (!context.repository || !context.focusedId || !context.repository->isOpen()
        || !context.repository->find(*context.focusedId))
        return Outcome::NoVersion;
    const std::optional<std::vector<std::string>> chosen = m_dialog(context.parent, context.home);
    if (!chosen)
        return Outcome::Cancelled;

    const QString caption = QString::fromUtf8(mail_text::ErrorCaption);
    const AddressCheck check = check_mail_addresses(*chosen);
    if (!check.refused.empty())
        Prompt::error(context.parent, QString::fromStdString(refused_addresses_message(check.refused)), caption);

    const EmailSendResult sent = send_version_by_email(*context.repository, *context.focusedId, context.home,
                                                       check.usable, m_client);
    if (sent.status == EmailSendResult::Status::ExtractFailed) {
        if (const std::string text = VersionViewer::message(sent.extracted); !text.empty())
            Prompt::error(context.parent, QString::fromStdString(text), caption);
    } else if (sent.status == EmailSendResult::Status::SendFailed) {
        if (context.parent)
            context.parent->window()->activateWindow();
        Prompt::error(context.parent, QString::fromUtf8(mail_text::SendFailed), caption);
    } else if (context.parent) {
        context.parent->window()->activateWindow();
    }
    return outcome(sent.status);
}
