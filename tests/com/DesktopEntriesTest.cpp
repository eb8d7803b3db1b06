// Tests of the desktop entries for the file managers: they validate, and their commands start the
// real Stowlet on a file whose name has blanks, with the file as one argument.
#include "ProcessRun.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of `key` in `group` of a desktop entry, with the value escapes undone.
std::string entryValue(const std::string& path, const std::string& group, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        if (current != group || line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string value;
        for (size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                value += line[i];
            }
        }
        return value;
    }
    return {};
}

// Splits an Exec value into arguments as a launcher does, putting `file` in place of %f.
std::vector<std::string> execArguments(const std::string& exec, const std::string& file)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inArg)
                args.push_back(current);
            current.clear();
            inArg = false;
        } else if (c == '"') {
            inArg = true;
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size())
                    ++i;
                if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
                    ++i;
                current += exec[i];
            }
        } else if (c == '%' && i + 1 < exec.size()) {
            inArg = true;
            const char code = exec[++i];
            if (code == 'f')
                current += file;
            else if (code == '%')
                current += '%';
        } else {
            inArg = true;
            current += c;
        }
    }
    if (inArg)
        args.push_back(current);
    return args;
}

std::vector<std::string> commandLineOf(pid_t pid)
{
    return splitNulTerminated(readText("/proc/" + std::to_string(pid) + "/cmdline"));
}

// Starts `argv` (searched on PATH) and, while it still runs after a moment, returns its
// command line by then; the program is ended afterwards. Empty when it ended by itself.
std::vector<std::string> startAndLook(const std::vector<std::string>& argv)
{
    const pid_t child = ::fork();
    if (child == 0)
        execProgram(argv);
    // Stowlet shows its dialog and waits; give it the time to replace the starter.
    std::vector<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return {};
        seen = commandLineOf(child);
        if (i >= 20 && !seen.empty() && seen[0].find("Stowlet") != std::string::npos)
            break;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return seen;
}

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = m_dir.path() + "/Tessaly Home $HOME 100%";
        for (const char* folder : {"", "/bin", "/conf", "/data", "/temp"})
            ASSERT_EQ(::mkdir((m_home + folder).c_str(), 0755), 0);
        ASSERT_EQ(::symlink(STOWLET_PROGRAM, (m_home + "/bin/Stowlet").c_str()), 0);
        m_file = m_home + "/temp/my report 'final' v2.txt";
        std::ofstream(m_file) << "text\n";
        ASSERT_EQ(runProgram({"/bin/sh", WRITE_ENTRIES_SCRIPT, m_home}).exitCode, 0);
    }
    std::string promptLog() const { return m_dir.path() + "/prompts.log"; }

    std::string share(const std::string& name) const { return m_home + "/share/" + name; }

    TempDir m_dir;
    ScopedEnv m_platformVar{"QT_QPA_PLATFORM", "offscreen"};
    // Any message box Stowlet would show is logged and answered, so a refusal ends it.
    ScopedEnv m_promptLogVar{"TESSALY_PROMPT_LOG", m_dir.path() + "/prompts.log"};
    std::string m_home;
    std::string m_file;
};

TEST_F(DesktopEntries, Validate)
{
    ASSERT_EQ(::access("/usr/bin/desktop-file-validate", X_OK), 0)
        << "desktop-file-validate is missing; scripts/install-deps.sh installs desktop-file-utils";
    for (const char* entry : {"applications/tessaly-stowlet.desktop", "kio/servicemenus/tessaly-servicemenu.desktop"}) {
        const ProcessResult run = runProgram({"/usr/bin/desktop-file-validate", share(entry)});
        EXPECT_EQ(run.exitCode, 0) << entry << ": " << run.out;
        EXPECT_EQ(run.out, "") << entry;
    }
    EXPECT_EQ(entryValue(share("kio/servicemenus/tessaly-servicemenu.desktop"), "Desktop Action openTessaly", "Name"),
              "Open Tessaly...");
    EXPECT_EQ(entryValue(share("kio/servicemenus/tessaly-servicemenu.desktop"), "Desktop Action checkIntoQuillet",
                         "Name"),
              "Check into Quillet");
    struct stat st {};
    ASSERT_EQ(::stat(share("nautilus/scripts/Check into Quillet").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    ASSERT_EQ(::stat(share("nautilus/scripts/Open Tessaly...").c_str(), &st), 0);
}

TEST_F(DesktopEntries, CommandsStartStowletOnTheFile)
{
    const std::vector<std::string> expectedStart = {"env", "FENNIMO_HOME=" + m_home, m_home + "/bin/Stowlet", "-f",
                                                    m_file};
    const std::vector<std::string> running = {m_home + "/bin/Stowlet", "-f", m_file};
    struct Case {
        const char* entry;
        const char* group;
    };
    const Case cases[] = {
        {"applications/tessaly-stowlet.desktop", "Desktop Entry"},
        {"kio/servicemenus/tessaly-servicemenu.desktop", "Desktop Action checkIntoQuillet"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> argv = execArguments(entryValue(share(c.entry), c.group, "Exec"), m_file);
        EXPECT_EQ(argv, expectedStart) << c.entry;
        EXPECT_EQ(startAndLook(argv), running) << c.entry;
    }
    const std::vector<std::string> open =
        execArguments(entryValue(share("kio/servicemenus/tessaly-servicemenu.desktop"), "Desktop Action openTessaly",
                                 "Exec"),
                      m_file);
    EXPECT_EQ(open, (std::vector<std::string>{"env", "FENNIMO_HOME=" + m_home, m_home + "/bin/Quillet"}));

    // The Nautilus script gets the selection as its arguments; only one file starts Stowlet.
    const std::string script = share("nautilus/scripts/Check into Quillet");
    EXPECT_EQ(startAndLook({script, m_file}), running);
    EXPECT_TRUE(startAndLook({script, m_file, m_file}).empty());
    EXPECT_EQ(readText(promptLog()), "");   // Stowlet showed its dialog, no message
}

TEST_F(DesktopEntries, CopiedIntoTheDataHomeOnlyWhenAsked)
{
    const std::string data = m_dir.path() + "/data home";
    // Installation leaves the user's own folders alone; the copying script fills them.
    EXPECT_NE(::access(data.c_str(), F_OK), 0);
    const std::string copier = m_home + "/bin/install-desktop-entries.sh";
    std::ofstream(copier) << readText(INSTALL_ENTRIES_SCRIPT);
    ProcessResult run;
    {
        ScopedEnv dataHome("XDG_DATA_HOME", data);
        run = runProgram({"/bin/sh", copier});
    }
    EXPECT_EQ(run.exitCode, 0);
    for (const char* file : {"/applications/tessaly-stowlet.desktop", "/kio/servicemenus/tessaly-servicemenu.desktop",
                             "/kservices5/ServiceMenus/tessaly-servicemenu.desktop",
                             "/nautilus/scripts/Check into Quillet", "/nautilus/scripts/Open Tessaly..."}) {
        EXPECT_EQ(readText(data + file).empty(), false) << file;
    }
    EXPECT_EQ(readText(data + "/applications/tessaly-stowlet.desktop"),
              readText(share("applications/tessaly-stowlet.desktop")));
}

}  // namespace
