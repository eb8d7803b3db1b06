// One started mail client, watched from a thread of its own until it ends, so that nothing waits for it.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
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

class MailClientRun {
public:
    // Called once, on the watching thread, with how the client ended.
    using Ended = std::function<void(const MailClientResult&)>;

    // Starts argv[0] (looked up on PATH when it holds no '/') with `argv`, no shell, and default
    // handling of the signals this program ignores, then watches it.
    MailClientRun(const std::vector<std::string>& argv, Ended ended);
    // Stops watching (see stop()).
    ~MailClientRun();
    MailClientRun(const MailClientRun&) = delete;
    MailClientRun& operator=(const MailClientRun&) = delete;

    bool started() const { return m_pid > 0; }
    // NotStarted with its errno when the client could not be started.
    const MailClientResult& startFailure() const { return m_startFailure; }

    // Ends the watching thread and joins it; `ended` is not called once this returns. A client
    // still running goes on by itself: the user may still be writing the mail.
    void stop();

private:
    void watch();

    Ended m_ended;
    pid_t m_pid = -1;
    int m_pidFd = -1;            // readable once the client ended; -1 where the system has none
    int m_wake[2] = {-1, -1};    // written by stop()
    std::thread m_thread;
    MailClientResult m_startFailure;
};
