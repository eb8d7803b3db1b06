// The desktop's mail client: a compose window with the recipients, a subject and one attachment.
#pragma once
#include "MailClientRun.h"

#include <memory>
#include <string>
#include <vector>

class MailClient {
public:
    // `program` is looked up on PATH when it holds no '/'.
    explicit MailClient(std::string program = "xdg-email");

    // program mailto:<first address>?to=<next address>&...&subject=<subject>&attach=<file URL>
    // Everything travels inside one mail link, each value percent-encoded, and the attachment as
    // a file URL (whose own escapes are encoded once more): the client's helper then hands
    // every name on intact, where a plain path in an argument of its own reaches some clients
    // split at commas and quotes, with blanks run together and backslashes read as escapes.
    std::vector<std::string> arguments(const std::string& subject, const std::string& attachment,
                                       const std::vector<std::string>& addresses) const;

    // Starts the client with that argument vector (no shell); `ended` is then called once, on
    // a thread of the run's own, when it ends. A client that cannot be started has
    // started() false and says why in startFailure().
    std::unique_ptr<MailClientRun> start(const std::string& subject, const std::string& attachment,
                                         const std::vector<std::string>& addresses,
                                         MailClientRun::Ended ended) const;

    // Starts the client and waits for it to end.
    MailClientResult compose(const std::string& subject, const std::string& attachment,
                             const std::vector<std::string>& addresses) const;

    // "file://" and the absolute path, percent-encoded but for '/' and the unreserved characters.
    static std::string fileUrl(const std::string& path);

private:
    std::string m_program;
};
