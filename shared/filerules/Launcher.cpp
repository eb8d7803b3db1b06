// Starting the check-in and main programs as detached processes, and the check-in program's file argument.
#include "Launcher.h"

#include "Home.h"
#include "TextFile.h"
#include "debug_print.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Closes every descriptor above 2 but `keep`, which is close-on-exec and reports a failed exec.
// Runs between fork and exec, so it uses only async-signal-safe calls.
void close_inherited(int keep, long openMax)
{
    if (keep > 3)
        ::close_range(3, static_cast<unsigned>(keep - 1), 0);
    unsigned from = static_cast<unsigned>(keep >= 3 ? keep + 1 : 3);
    if (::close_range(from, ~0U, 0) != 0) {
        for (long fd = from; fd < openMax; ++fd)
            ::close(static_cast<int>(fd));
        for (long fd = 3; fd < keep; ++fd)
            ::close(static_cast<int>(fd));
    }
}

void report_and_exit(int fd, int error)
{
    ssize_t n;
    do {
        n = ::write(fd, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::_exit(127);
}

// Runs `program` with `args` (args[0] is the program) in a grandchild that nothing waits for:
// the intermediate child ends at once and is reaped here, so no zombie stays behind. No shell
// sees the arguments. 0 when the program was executed, else the errno of the failed step.
int start_detached(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    struct rlimit limit {};
    long openMax = (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                       ? static_cast<long>(limit.rlim_cur)
                       : 65536;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;

    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();   // leaves the starter's session, so its terminal's hang-up does not reach it
        pid_t grandchild = ::fork();
        if (grandchild < 0)
            report_and_exit(report[1], errno);
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        close_inherited(report[1], openMax);
        ::execv(program.c_str(), argv.data());
        report_and_exit(report[1], errno);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err) && err != 0) {
        debug_print("start %s error, errno is %d\n", program.c_str(), err);
        return err;
    }
    return 0;
}

int home_error(HomeStatus status)
{
    switch (status) {
    case HomeStatus::Ok:
        return 0;
    case HomeStatus::TooLong:
        return ENAMETOOLONG;
    case HomeStatus::NotAFolder:
        return ENOTDIR;
    default:
        return ENOENT;
    }
}

}  // namespace

int StartStowlet(const std::string& home, const std::string& filePath)
{
    if (home.empty())
        return ENOENT;
    if (filePath.empty())
        return EINVAL;
    const std::string program = Home(home).program("Stowlet");
    return start_detached(program, {program, "-f", filePath});
}

int StartQuillet(const std::string& home)
{
    if (home.empty())
        return ENOENT;
    const std::string program = Home(home).program("Quillet");
    return start_detached(program, {program});
}

int StartStowletFromEnvironment(const std::string& filePath)
{
    Home home;
    HomeStatus status = Home::fromEnvironment(home);
    if (status != HomeStatus::Ok)
        return home_error(status);
    return StartStowlet(home.root(), filePath);
}

int StartQuilletFromEnvironment()
{
    Home home;
    HomeStatus status = Home::fromEnvironment(home);
    if (status != HomeStatus::Ok)
        return home_error(status);
    return StartQuillet(home.root());
}

std::string checkin_file_argument(const std::vector<std::string>& args, const std::string& cwd)
{
    std::string file;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-f" && !args[i + 1].empty()) {
            file = args[i + 1];
            break;
        }
    }
    if (file.empty()) {
        for (const std::string& arg : args) {
            if (!arg.empty() && arg[0] != '-') {
                file = arg;
                break;
            }
        }
    }
    if (file.empty() || file[0] == '/')
        return file;
    std::string base = cwd;
    if (base.empty()) {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            base = buffer;
    }
    if (base.empty())
        return file;
    return filerules::join_path(base, file);
}
