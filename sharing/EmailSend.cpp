// The e-mail road of a stored version, without any window.
#include "EmailSend.h"

EmailSendResult send_version_by_email(const OpenRepository& repo, int32_t id, const Home& home,
                                      const std::vector<std::string>& addresses, const MailClient& client)
{
    EmailSendResult result;
    // The default status is NoVersion, so an unknown id returns with nothing extracted or started.
    if (!repo.isOpen() || !repo.find(id))
        return result;
    // The list is checked again here, so callers that pass unchecked addresses still never hand a
    // refused one to the client.
    result.addresses = check_mail_addresses(addresses);
    result.extracted = VersionViewer::extract(repo, id, home);
    if (result.extracted.status != VersionViewer::Status::Ok) {
        result.status = EmailSendResult::Status::ExtractFailed;
        return result;
    }
    result.client = client.compose(result.extracted.fileName, result.extracted.path, result.addresses.usable);
    // failed() covers NotStarted and Failed; it is tested first, and anything left that is not
    // UserAbort counts as Composed.
    if (result.client.failed())
        result.status = EmailSendResult::Status::SendFailed;
    else if (result.client.status == MailClientResult::Status::UserAbort)
        result.status = EmailSendResult::Status::UserAbort;
    else
        result.status = EmailSendResult::Status::Composed;
    return result;
}
