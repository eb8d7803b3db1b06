// The main window's Send By E-Mail.
#include "EmailCommand.h"

#include "CMail.h"
#include "MailTexts.h"
#include "Prompt.h"

#include <QWidget>

// The recipients dialog starts as runAddressDialog; setAddressDialog replaces it, so run() calls
// whatever m_dialog holds at that moment.
EmailCommand::EmailCommand(CommandHost host) : m_host(std::move(host)), m_dialog(&EmailCommand::runAddressDialog) {}

EmailCommand::~EmailCommand()
{
    // Once the runs are stopped and the map is empty, any client result still queued finds no
    // entry and is dropped.
    stopWatching();
}

std::optional<std::vector<std::string>> EmailCommand::runAddressDialog(QWidget* parent, const Home& home)
{
    CMail dialog(home, parent);
    // Any result but Accepted counts as a cancel, including Escape and the close box.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.addresses();
}

EmailCommand::Outcome EmailCommand::outcome(EmailSendResult::Status status)
{
    switch (status) {
    case EmailSendResult::Status::NoVersion: return Outcome::NoVersion;
    case EmailSendResult::Status::ExtractFailed: return Outcome::ExtractFailed;
    case EmailSendResult::Status::Ready: return Outcome::Started;
    case EmailSendResult::Status::Composed: return Outcome::Composed;
    case EmailSendResult::Status::UserAbort: return Outcome::UserAbort;
    case EmailSendResult::Status::SendFailed: return Outcome::SendFailed;
    }
    // Reached only for a value outside the listed statuses.
    return Outcome::SendFailed;
}

EmailCommand::Outcome EmailCommand::run(std::optional<qint32> focusedId)
{
    const OpenRepository* repository = m_host.openRepository();
    // focusedId is checked before it is dereferenced, and isOpen() before find().
    if (!repository || !focusedId || !repository->isOpen() || !repository->find(*focusedId))
        return Outcome::NoVersion;
    QWidget* parent = m_host.parent;
    const std::optional<std::vector<std::string>> chosen = m_dialog(parent, m_host.home);
    if (!chosen)
        return Outcome::Cancelled;

    const QString caption = QString::fromUtf8(mail_text::ErrorCaption);
    EmailSendResult mail = prepare_version_mail(*repository, *focusedId, m_host.home, *chosen);
    // Refused addresses are reported before the extraction result, so both boxes can appear for
    // one run.
    if (!mail.addresses.refused.empty())
        Prompt::error(parent, QString::fromStdString(refused_addresses_message(mail.addresses.refused)), caption);
    if (mail.status == EmailSendResult::Status::ExtractFailed) {
        if (const std::string text = VersionViewer::message(mail.extracted); !text.empty())
            Prompt::error(parent, QString::fromStdString(text), caption);
        return outcome(mail.status);
    }

    // The watching thread hands the result over by value to this object's thread; a result that
    // arrives after the watching stopped, or after this object is gone, is dropped.
    const int id = m_nextRun++;
    std::unique_ptr<MailClientRun> started = m_client.start(
        mail.extracted.fileName, mail.extracted.path, mail.addresses.usable,
        [this, id, mail](const MailClientResult& client) {
            QMetaObject::invokeMethod(
                this,
                [this, id, mail, client]() mutable {
                    // erase() returns 0 when stopWatching() has cleared the map, so each result is
                    // reported at most once.
                    if (m_running.erase(id) == 0)
                        return;   // no longer watched
                    emit finished(report(mail, client));
                },
                Qt::QueuedConnection);
        });
    // A client that never started is reported here and is never stored in m_running.
    if (!started->started())
        return report(mail, started->startFailure());
    // The result arrives through a queued call, which runs only once this object's event loop
    // takes it. When run() is called on that thread, the entry is therefore stored before the
    // lambda looks for it.
    m_running.emplace(id, std::move(started));
    return Outcome::Started;
}

EmailCommand::Outcome EmailCommand::report(EmailSendResult& mail, const MailClientResult& client)
{
    // finish_version_mail receives the client result before mail.status is read below.
    finish_version_mail(mail, client);
    QWidget* parent = m_host.parent;
    if (parent)
        parent->window()->activateWindow();
    // Only SendFailed shows a box; Composed and UserAbort end quietly.
    if (mail.status == EmailSendResult::Status::SendFailed)
        Prompt::error(parent, QString::fromUtf8(mail_text::SendFailed), QString::fromUtf8(mail_text::ErrorCaption));
    return outcome(mail.status);
}

void EmailCommand::stopWatching()
{
    for (auto& [id, run] : m_running)
        run->stop();
    m_running.clear();
}
