// Starting the check-in program: whole arguments, no inherited descriptors, no zombie; its file rule.
#include "Launcher.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A home whose bin/Stowlet and bin/Quillet are scripts that record their arguments, one per line,
// and the descriptors they were started with.
class LauncherTest : public ::testing::Test {
protected:
    // Each fake program is an sh script. It lists /proc/$$/fd into NAME.out.fds, prints each
    // argument on its own line into NAME.out.part, then renames that to NAME.out, so NAME.out
    // appears only when complete.
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(home.file("bin").c_str(), 0777), 0);
        for (const char* program : {"Stowlet", "Quillet"}) {
            const std::string out = home.file(std::string(program) + ".out");
            const std::string script = "#!/bin/sh\n"
                                       "out='" + out + "'\n"
                                       "ls /proc/$$/fd > \"$out.fds\"\n"
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                                       "mv \"$out.part\" \"$out\"\n";
            const std::string path = home.file(std::string("bin/") + program);
            ASSERT_TRUE(writeFileBytes(path, script));
            // Without the execute bits the start would fail instead of running the script.
            ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        }
    }

    // The recorded arguments of the next run of `program`; "(no run)" when it did not run in time.
    std::string waitForRun(const std::string& program)
    {
        // Polls every 10 ms, up to 500 times. NAME.out is removed once read, so the next run of
        // the same program is not mistaken for this one.
        const std::string out = home.file(program + ".out");
        for (int i = 0; i < 500; ++i) {
            if (fileExists(out)) {
                std::string args = readFileBytes(out);
                ::unlink(out.c_str());
                return args;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(no run)";
    }

    // Reads the numbers ls printed, one token each. The .fds file is not removed, so it holds the
    // latest run's set.
    std::set<int> recordedDescriptors(const std::string& program)
    {
        std::set<int> fds;
        std::istringstream in(readFileBytes(home.file(program + ".out.fds")));
        int fd;
        while (in >> fd)
            fds.insert(fd);
        return fds;
    }

    TempDir home;
};

// waitpid(-1, WNOHANG) fails with ECHILD only when this process has no child at all. A child still
// running, or one waiting to be reaped, counts as having children.
bool has_children()
{
    int status;
    return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

}  // namespace

TEST_F(LauncherTest, EveryPathArrivesAsOneArgument)
{
    // The paths hold blanks, quotes, a leading dash, non-ASCII bytes, shell substitution syntax, a
    // tab and a backslash. Each must reach the script byte for byte as the single argument after
    // -f.
    const std::string paths[] = {
        "/docs/with blanks/annual report.doc",
        "/docs/it's \"quoted\".doc",
        "-leading dash.doc",
        "/docs/Bericht f\xc3\xbcr \xc3\x9c" "bersicht \xe2\x9c\x93.doc",
        "/docs/$(touch pwned); `id` *.doc",
        "/docs/\t tab and \\backslash",
    };
    for (const std::string& path : paths) {
        ASSERT_EQ(StartStowlet(home.path(), path), 0) << path;
        EXPECT_EQ(waitForRun("Stowlet"), "-f\n" + path + "\n");
    }
    // The file that the substitution would create must not appear in bin.
    EXPECT_FALSE(fileExists(home.file("bin/pwned")));
}

TEST_F(LauncherTest, NoDescriptorOfTheStarterIsInherited)
{
    int plain = ::open(home.path().c_str(), O_RDONLY);   // deliberately without O_CLOEXEC
    ASSERT_GE(plain, 0);
    // dup2 never copies close-on-exec, so both plain and 150 stay open across exec unless the
    // starter closes them itself.
    ASSERT_EQ(::dup2(plain, 150), 150);
    ASSERT_EQ(StartStowlet(home.path(), "/docs/a.doc"), 0);
    ASSERT_EQ(waitForRun("Stowlet"), "-f\n/docs/a.doc\n");
    std::set<int> fds = recordedDescriptors("Stowlet");
    ::close(150);
    ::close(plain);
    // Standard input, output and error must still be open in the started program.
    EXPECT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
    EXPECT_FALSE(fds.count(plain)) << plain;
    EXPECT_FALSE(fds.count(150));
}

TEST_F(LauncherTest, NoZombieIsLeftBehind)
{
    // Without this precondition, a child left over from earlier would make every later check fail.
    ASSERT_FALSE(has_children());
    // Three starts in a row, so a child left by any one of them is caught right after its own
    // start.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(StartStowlet(home.path(), "/docs/z.doc"), 0);
        EXPECT_FALSE(has_children());   // the starter has no child at all to reap, dead or alive
        EXPECT_EQ(waitForRun("Stowlet"), "-f\n/docs/z.doc\n");
    }
}

TEST_F(LauncherTest, QuilletStartsWithoutArguments)
{
    ASSERT_EQ(StartQuillet(home.path()), 0);
    // No arguments gives an empty .out file. The .part file is gone after the rename, and the .fds
    // file shows the script ran.
    EXPECT_EQ(waitForRun("Quillet"), "");
    EXPECT_FALSE(fileExists(home.file("Quillet.out.part")));
    EXPECT_TRUE(fileExists(home.file("Quillet.out.fds")));
}

TEST_F(LauncherTest, NothingStartsWithoutAProgramOrHome)
{
    // An empty home gives ENOENT and an empty path gives EINVAL. A home without the bin scripts
    // also gives ENOENT, and none of these may leave a child.
    EXPECT_EQ(StartStowlet("", "/docs/a.doc"), ENOENT);
    EXPECT_EQ(StartStowlet(home.path(), ""), EINVAL);
    TempDir empty;
    EXPECT_EQ(StartStowlet(empty.path(), "/docs/a.doc"), ENOENT);
    EXPECT_EQ(StartQuillet(empty.path()), ENOENT);
    EXPECT_FALSE(has_children());

    // With FENNIMO_HOME unset, the environment variants return ENOENT; once it is set to the
    // fixture home, they start the script normally.
    ScopedEnv homeVar("FENNIMO_HOME", std::nullopt);
    EXPECT_EQ(StartStowletFromEnvironment("/docs/a.doc"), ENOENT);
    EXPECT_EQ(StartQuilletFromEnvironment(), ENOENT);
    homeVar.set(home.path());
    EXPECT_EQ(StartStowletFromEnvironment("/docs/b.doc"), 0);
    EXPECT_EQ(waitForRun("Stowlet"), "-f\n/docs/b.doc\n");
}

TEST(CheckinFileArgument, FlagThenFirstPlainArgumentMadeAbsolute)
{
    using Args = std::vector<std::string>;
    // The word after -f wins over an earlier plain argument and is taken even when it starts with
    // a dash. Without -f, the first argument without a dash is used. Relative results are joined
    // to the given folder, and a missing or empty value gives "".
    struct Case {
        Args args;
        std::string expected;
    } cases[] = {
        {{"-f", "/docs/a b.doc"}, "/docs/a b.doc"},
        {{"-f", "-dash.doc"}, "/work/-dash.doc"},
        {{"/docs/first.doc", "-f", "/docs/second.doc"}, "/docs/second.doc"},
        {{"/docs/plain.doc"}, "/docs/plain.doc"},
        {{"-x", "rel/a.doc"}, "/work/rel/a.doc"},
        {{"-f"}, ""},
        {{"-f", ""}, ""},
        {{"-x", "-y"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkin_file_argument(c.args, "/work"), c.expected);
    // A folder ending in a slash still joins with a single slash.
    EXPECT_EQ(checkin_file_argument({"a.doc"}, "/work/"), "/work/a.doc");
}
