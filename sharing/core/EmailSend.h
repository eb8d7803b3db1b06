// Sending one stored version by e-mail: checked recipients, the version in a folder of the mail's own, the mail client.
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
        Ready,           // the version is written: the mail client is to be started
        Composed,        // the mail client took the message
        UserAbort,       // the user stopped the mail client
        SendFailed,      // the mail client is missing or failed: "send e-mail fail!"
    };
    Status status = Status::NoVersion;
    AddressCheck addresses;            // which recipients go to the client, which were refused
    VersionViewer::Result extracted;
    std::string folder;                // the mail's own folder under <home>/temp (Ready and after)
    MailClientResult client;
};

// Checks the addresses and writes version `id` under its own file name into a new folder of its
// own, <home>/temp/outgoing-XXXXXX, so that a mail the client has not sent yet keeps its
// attachment whatever is sent after it. Ready, or NoVersion, or ExtractFailed (no folder stays).
EmailSendResult prepare_version_mail(const OpenRepository& repo, int32_t id, const Home& home,
                                     const std::vector<std::string>& addresses);

// The mail client of a Ready mail ended: Composed, UserAbort or SendFailed. The folder of a mail
// the client failed on is removed, since nothing will read it; otherwise it stays for the client
// until a later start clears the temporary folder.
void finish_version_mail(EmailSendResult& mail, const MailClientResult& client);
