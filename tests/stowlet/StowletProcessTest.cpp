// Tests of the Stowlet program itself: how it starts and ends without a file or without a home.
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// execve takes the whole environment explicitly, so the test's own environment is read from here
// and copied for the child.
extern char** environ;

namespace {

// finished stays false, with exitCode -1, when fork failed or the run was killed at the deadline.
struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
};

// Runs the program in `cwd` with the given arguments and extra environment (FENNIMO_HOME and
// TESSALY_PROMPT_LOG are taken from `env` only); a run still going after a few seconds is killed.
ProcessRun runStowlet(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd)
{
    std::vector<std::string> envStrings;
    // Inherited values of these three variables are dropped, so a value from the calling shell
    // cannot reach the child and the "unset" case really runs without FENNIMO_HOME.
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (var.rfind("FENNIMO_HOME=", 0) == 0 || var.rfind("TESSALY_PROMPT_LOG=", 0) == 0 ||
            var.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        envStrings.push_back(var);
    }
    // Always offscreen, so the program can start without a display.
    envStrings.push_back("QT_QPA_PLATFORM=offscreen");
    // The extra entries come last and are the only source of the two dropped program variables.
    envStrings.insert(envStrings.end(), env.begin(), env.end());

    std::vector<std::string> argStrings{STOWLET_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These pointers point into argStrings and envStrings, which are not changed again and outlive
    // the execve in the child.
    std::vector<char*> argv, envp;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // The child needs its own working folder, so it is started with fork and exec.
    ProcessRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A failed chdir ends the child with 126 and a failed execve with 127, so either shows up
        // as a nonzero exit code.
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    // The child is polled every 20 ms without blocking, for up to 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // Past the deadline the child is killed and then reaped, so no zombie is left, and the
        // result reports it as not finished.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.finished = true;
    // A run ended by a signal reports 128 plus the signal number, so SIGSEGV (11) gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST(StowletProcess, WithoutAFileItEndsAtOnceAndCreatesNothing)
{
    TempHome home{{.counter = false}};   // the check-in program creates globalid itself
    // The prompt log would be written under outside(), so a message shown by either run would also
    // make the later snapshots differ from this one.
    const auto before = TempHome::snapshot(home.outside());
    const std::string log = home.outside("prompt.log");
    // Two rounds: no argument at all, and -f with no file after it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-f"}}) {
        SCOPED_TRACE(args.empty() ? "no argument" : "-f alone");
        const ProcessRun run = runStowlet(args, {"FENNIMO_HOME=" + home.root(), "TESSALY_PROMPT_LOG=" + log},
                                   home.outside("docs"));
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(TempHome::snapshot(home.outside()), before);
    }
}

TEST(StowletProcess, WithoutAHomeItShowsTheErrorAndCreatesNothing)
{
    TempHome home{{.counter = false}};   // the check-in program creates globalid itself
    const std::string doc = home.document("report.doc", "text");
    const std::string log = home.outside("prompt.log");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* text;
    };
    const Case cases[] = {
        {"unset", {}, "FENNIMO_HOME is not set"},
        {"not a folder", {"FENNIMO_HOME=" + home.outside("nowhere")}, "does not name an existing folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed before each round, so the snapshot and the text read back belong to
        // this case alone.
        std::remove(log.c_str());
        const auto before = TempHome::snapshot(home.outside());
        std::vector<std::string> env = c.env;
        env.push_back("TESSALY_PROMPT_LOG=" + log);
        const ProcessRun run = runStowlet({"-f", doc}, env, home.outside("docs"));
        EXPECT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0);
        const std::string shown = readFileBytes(log);
        // rfind from position 0 can match only at the very start, so this checks that the log
        // begins with the error marker.
        EXPECT_EQ(shown.rfind("ERROR!\t", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
        auto after = TempHome::snapshot(home.outside());
        // The prompt log is the one file a failing run may add, so it is left out before
        // comparing.
        after.erase("prompt.log");
        EXPECT_EQ(after, before);
    }
}

TEST(StowletProcess, RefusesAFileNoRepositoryCouldTakeBeforeShowingTheDialog)
{
    TempHome home{{.counter = false}};   // the check-in program creates globalid itself
    const std::string log = home.outside("prompt.log");
    const std::string folder = home.outside("docs");
    const std::string fifo = home.doc("pipe");
    // ASSERT ends the test here if the named pipe cannot be made, since the last case needs it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    // Two paths that do not exist (one with a missing parent folder), a folder and a named pipe;
    // each must be refused with its own reason.
    const Case cases[] = {
        {home.doc("missing.doc"), "there is no such file"},
        {home.doc("missing/inner.doc"), "there is no such file"},
        {folder, "it is a folder"},
        {fifo, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::remove(log.c_str());
        const auto before = TempHome::snapshot(home.outside());
        // Without the refusal the dialog would wait for a click and the run would be killed.
        const ProcessRun run = runStowlet({"-f", c.path}, {"FENNIMO_HOME=" + home.root(), "TESSALY_PROMPT_LOG=" + log},
                                          folder);
        EXPECT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0);
        // The whole log is compared, so it must hold exactly this one error line and nothing else.
        EXPECT_EQ(readFileBytes(log), "ERROR!\tThe file " + c.path + " cannot be checked in: " + c.reason + "!\n");
        auto after = TempHome::snapshot(home.outside());
        after.erase("prompt.log");
        EXPECT_EQ(after, before);
    }
}

} // namespace
