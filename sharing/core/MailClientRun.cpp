// Starting a mail client and waiting for its end on a thread of its own.
#include "MailClientRun.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// How often the end is looked for where the system cannot tell it through a descriptor.
constexpr int PollMilliseconds = 100;

MailClientResult result_of_status(int status)
{
    MailClientResult result;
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

}  // namespace

MailClientRun::MailClientRun(const std::vector<std::string>& argv, Ended ended) : m_ended(std::move(ended))
{
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_startFailure.error = errno;
        return;
    }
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
    const int rc = args.empty() ? ENOENT : posix_spawnp(&pid, args[0].c_str(), nullptr, &attr, pointers.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        m_startFailure.error = rc;
        return;
    }
    m_pid = pid;
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    m_thread = std::thread(&MailClientRun::watch, this);
}

MailClientRun::~MailClientRun()
{
    stop();
    for (int fd : {m_pidFd, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void MailClientRun::stop()
{
    if (!m_thread.joinable())
        return;
    const char wake = 1;
    while (::write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

void MailClientRun::watch()
{
    while (true) {
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_pidFd, POLLIN, 0}};
        const int ready = ::poll(fds, m_pidFd >= 0 ? 2 : 1, m_pidFd >= 0 ? -1 : PollMilliseconds);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && fds[0].revents != 0)
            return;
        int status = 0;
        const pid_t waited = ::waitpid(m_pid, &status, WNOHANG);
        if (waited == 0 || (waited < 0 && errno == EINTR))
            continue;
        if (waited < 0) {
            MailClientResult lost;
            lost.status = MailClientResult::Status::Failed;
            lost.error = errno;
            m_ended(lost);
        } else {
            m_ended(result_of_status(status));
        }
        return;
    }
}
