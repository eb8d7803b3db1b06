// The desktop's mail client: a compose window with the recipients, a subject and one attachment.
#pragma once
#include <string>
#include <vector>

struct MailClientResult {
    enum class Status {
        Composed,     // the client took the message
        UserAbort,    // the user stopped the client (it ended on an interrupt)
        NotStarted,   // the command could not be started (`error` holds errno)
        Failed,       // it ended with another status (`exitCode`, or `signal`)
    };
    Status status = Status::NotStarted;
    int exitCode = 0;
    int signal = 0;
    int error = 0;

    // Whether the user must hear of it: "send e-mail fail!".
    bool failed() const { return status == Status::NotStarted || status == Status::Failed; }
};

class MailClient {
public:
    // `program` is looked up on PATH when it holds no '/'.
    explicit MailClient(std::string program = "xdg-email");

    // program --subject <subject> --attach <attachment> <address>...
    std::vector<std::string> arguments(const std::string& subject, const std::string& attachment,
                                       const std::vector<std::string>& addresses) const;

    // Starts the client with that argument vector (no shell) and waits for it to end.
    MailClientResult compose(const std::string& subject, const std::string& attachment,
                             const std::vector<std::string>& addresses) const;

private:
    std::string m_program;
};
