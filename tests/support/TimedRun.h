// Runs a program, or a part of a test in a forked child, under a deadline and a memory cap, so that
// code that could wait forever or grow without end fails its test instead of stalling the suite.
#pragma once
#include "ProcessRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TimedResult {
    bool timedOut = false;   // the deadline passed and the child was killed
    int exitCode = -1;       // -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Far above what the programs under test need, far below what would trouble the machine.
constexpr rlim_t TimedRunMemoryCap = rlim_t(1) << 30;

// AddressSanitizer reserves its shadow memory, terabytes of address space, before a test starts,
// so under it a cap on the address space leaves no room for any new mapping; the sanitizer build
// runs without the cap, and the plain build, which runs every test too, keeps it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Forks a child whose standard output and error are collected; it runs `body` and exits with its
// result (125 when it threw). After `seconds` a child still running is killed.
inline TimedResult runWithin(const std::function<int()>& body, double seconds)
{
    TimedResult result;
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0)
        return result;
    if (::pipe(errPipe) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    std::fflush(nullptr);   // nothing buffered is written twice
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            ::close(fd);
        if (!kAddressSanitizer) {
            const rlimit cap{TimedRunMemoryCap, TimedRunMemoryCap};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        // Nothing may leave the child but through _exit: a test framework that caught an
        // exception here would go on running the parent's tests and cleanups in the child.
        int code = 125;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && child > 0) {
        const int left = remainingMs();
        if (left == 0)
            break;
        if (::poll(fds, 2, left) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (child < 0)
        return result;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        if (remainingMs() == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.timedOut = true;
            return result;
        }
        ::usleep(10000);
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs `argv` (a name without a slash is looked up on PATH) as runWithin runs a body.
inline TimedResult runProgramWithin(const std::vector<std::string>& argv, double seconds)
{
    return runWithin([&argv]() -> int { execProgram(argv); }, seconds);
}
