// Starting the desktop's mail client and reading how it ended.
#include "MailClient.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

MailClient::MailClient(std::string program) : m_program(std::move(program)) {}

std::vector<std::string> MailClient::arguments(const std::string& subject, const std::string& attachment,
                                               const std::vector<std::string>& addresses) const
{
    std::vector<std::string> args{m_program, "--subject", subject, "--attach", attachment};
    args.insert(args.end(), addresses.begin(), addresses.end());
    return args;
}

MailClientResult MailClient::compose(const std::string& subject, const std::string& attachment,
                                     const std::vector<std::string>& addresses) const
{
    MailClientResult result;
    std::vector<std::string> args = arguments(subject, attachment, addresses);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The client starts with default signal handling whatever this program ignores (a broken
    // pipe, an interrupt), so that it can be stopped and can tell its own failures.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, m_program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.status = MailClientResult::Status::NotStarted;
        result.error = rc;
        return result;
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        result.status = MailClientResult::Status::Failed;
        result.error = errno;
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // posix_spawnp reports a program that cannot be run as exit status 127 on some systems.
        result.status = result.exitCode == 0 ? MailClientResult::Status::Composed
                        : result.exitCode == 127 ? MailClientResult::Status::NotStarted
                                                 : MailClientResult::Status::Failed;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.status = result.signal == SIGINT ? MailClientResult::Status::UserAbort
                                                : MailClientResult::Status::Failed;
    } else {
        result.status = MailClientResult::Status::Failed;
    }
    return result;
}
