// A check run in a forked child, with what it returned read back through a pipe.
#include "ChildCheck.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

std::string run_in_child(const std::function<std::string()>& check, int seconds)
{
    // pipeFds[0] is the read end kept by the parent; pipeFds[1] is the write end kept by the
    // child.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        // _exit after the write skips the exit handlers and stdio buffers the child copied from
        // the parent.
        const std::string result = check();
        // A result larger than the pipe buffer blocks here until the parent drains it, which the
        // loop below keeps doing.
        if (::write(pipeFds[1], result.data(), result.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The pipe closes when the child ends, however it ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string result;
    bool ended = false;
    // Each poll waits only for the time left; an interrupted call retries, and a timeout or poll
    // error leaves ended false.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 (end of file, every write end closed) or a failed read counts as the child
        // having ended.
        if (n <= 0) {
            ended = true;
            break;
        }
        result.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is always reaped, retrying on EINTR, whether it was killed or ended by itself.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        return "the check was still running after " + std::to_string(seconds) + " s: " + result;
    // A child killed by a signal, or one that exited with 2 after a failed write, is reported with
    // whatever bytes had arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the check did not finish: " + result;
    return result;
}
