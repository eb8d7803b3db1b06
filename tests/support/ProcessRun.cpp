// Running helper programs from the tests.
#include "ProcessRun.h"

#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

void execProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

ProcessResult runProgram(const std::vector<std::string>& argv)
{
    ProcessResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t child = ::fork();
    // In the child, standard output goes into the pipe, and both original pipe ends are closed so
    // only descriptor 1 holds it.
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        execProgram(argv);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // Output is read until end of file or a read error, before waitpid, so a child that fills the
    // pipe cannot block forever.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool waitForFile(const std::string& path, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    struct stat st {};
    // Polls every 20 ms; true as soon as stat succeeds, so only the file's existence is checked.
    while (std::chrono::steady_clock::now() < end) {
        if (::stat(path.c_str(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> splitNulTerminated(const std::string& bytes)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Only pieces ended by a NUL are returned: "a\0bc\0d" gives "a" and "bc", the trailing "d" is
    // dropped, and two NULs in a row give an empty string.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool allExitedCleanly(const std::vector<pid_t>& children)
{
    bool ok = true;
    for (const pid_t pid : children) {
        int status = 0;
        // Every child is waited for even after one fails, so none is left unreaped.
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
    }
    return ok;
}
