// The e-mail road of a stored version, without any window.
#include "EmailSend.h"

#include "TempFolder.h"

EmailSendResult prepare_version_mail(const OpenRepository& repo, int32_t id, const Home& home,
                                     const std::vector<std::string>& addresses)
{
    EmailSendResult result;
    // An unopened repository or an unknown id returns the default NoVersion before any address is
    // checked or folder made.
    if (!repo.isOpen() || !repo.find(id))
        return result;
    result.addresses = check_mail_addresses(addresses);
    // Set before the first step that can fail, so every early return below reports ExtractFailed.
    result.status = EmailSendResult::Status::ExtractFailed;
    int error = 0;
    const std::string folder = make_outgoing_mail_folder(home.temp(), error);
    if (folder.empty()) {
        // A folder that cannot be made is reported through `extracted`, like a failed extraction,
        // with the errno from make_outgoing_mail_folder.
        result.extracted.status = VersionViewer::Status::TempFolderFailed;
        result.extracted.fileName = repo.find(id)->fname;
        // The message names the temporary folder, in which the mail's folder could not be made.
        result.extracted.path = home.temp() + "/" + result.extracted.fileName;
        result.extracted.error = error;
        return result;
    }
    result.extracted = VersionViewer::extractInto(repo, id, folder);
    if (result.extracted.status != VersionViewer::Status::Ok) {
        // The empty or partly written folder is removed, so a failed preparation leaves nothing
        // under temp.
        remove_outgoing_mail_folder(folder);
        return result;
    }
    // The folder is recorded only once the version is written; finish_version_mail removes it if
    // the client fails.
    result.folder = folder;
    result.status = EmailSendResult::Status::Ready;
    return result;
}

void finish_version_mail(EmailSendResult& mail, const MailClientResult& client)
{
    mail.client = client;
    // failed() is checked before UserAbort, so any result it counts as failed becomes SendFailed.
    if (client.failed()) {
        mail.status = EmailSendResult::Status::SendFailed;
        // The folder is removed only here; an aborted or composed mail keeps it for the client.
        remove_outgoing_mail_folder(mail.folder);
    } else if (client.status == MailClientResult::Status::UserAbort) {
        mail.status = EmailSendResult::Status::UserAbort;
    } else {
        mail.status = EmailSendResult::Status::Composed;
    }
}
