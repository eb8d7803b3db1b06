// Sending one stored version by e-mail: checked recipients, the version in the temporary folder, the mail client.
#pragma once
#include "Home.h"
#include "MailAddress.h"
#include "MailClient.h"
#include "OpenRepository.h"
#include "VersionViewer.h"

#include <string>
#include <vector>

struct EmailSendResult {
    enum class Status {
        NoVersion,       // the id is not among the open repository's records: nothing was done
        ExtractFailed,   // the version could not be written (`extracted` says why); no client
        Composed,        // the mail client took the message
        UserAbort,       // the user stopped the mail client
        SendFailed,      // the mail client is missing or failed: "send e-mail fail!"
    };
    Status status = Status::NoVersion;
    AddressCheck addresses;            // which recipients went to the client, which were refused
    VersionViewer::Result extracted;
    MailClientResult client;
};

// Writes version `id` to <home>/temp/<file name> and hands it to the mail client with that name as
// subject and the usable addresses as recipients, in their order.
EmailSendResult send_version_by_email(const OpenRepository& repo, int32_t id, const Home& home,
                                      const std::vector<std::string>& addresses, const MailClient& client);
