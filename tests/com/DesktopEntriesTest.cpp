// Tests of the desktop entries: they validate, their commands start the real Stowlet on a file
// whose name has blanks, quotes and '%' with the file as one argument, installing them changes no
// type's default program, and they follow a moved home folder.
#include "ProcessRun.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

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
    return splitNulTerminated(readFileBytes("/proc/" + std::to_string(pid) + "/cmdline"));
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
        m_file = m_home + "/temp/my report 'final' v2 100%final.txt";
        std::ofstream(m_file) << "text\n";
        m_data = m_dir.path() + "/data home";
        ASSERT_EQ(runProgram({WRITE_ENTRIES_SCRIPT, m_home, m_data}).exitCode, 0);
    }
    std::string promptLog() const { return m_dir.path() + "/prompts.log"; }

    std::string entry(const std::string& name) const { return m_data + "/" + name; }

    // Lays out an installed home at `home`: the programs' folder with both scripts and the icons.
    static void installHome(const std::string& home)
    {
        namespace fs = std::filesystem;
        fs::create_directories(home + "/bin");
        fs::copy_file(WRITE_ENTRIES_SCRIPT, home + "/bin/write-desktop-entries.sh");
        fs::copy_file(INSTALL_ENTRIES_SCRIPT, home + "/bin/install-desktop-entries.sh");
        const std::string icons = home + "/share/icons/hicolor/scalable/apps";
        fs::create_directories(icons);
        for (const char* icon : {"tessaly-quillet.svg", "tessaly-stowlet.svg"})
            fs::copy_file(std::string(ICONS_FOLDER) + "/" + icon, icons + "/" + icon);
    }

    TempDir m_dir;
    ScopedEnv m_platformVar{"QT_QPA_PLATFORM", "offscreen"};
    // Any message box Stowlet would show is logged and answered, so a refusal ends it.
    ScopedEnv m_promptLogVar{"TESSALY_PROMPT_LOG", m_dir.path() + "/prompts.log"};
    std::string m_home;
    std::string m_file;
    std::string m_data;
};

const char* const ApplicationEntries[] = {"applications/tessaly-quillet.desktop",
                                          "applications/tessaly-stowlet.desktop"};

TEST_F(DesktopEntries, Validate)
{
    ASSERT_EQ(::access("/usr/bin/desktop-file-validate", X_OK), 0)
        << "desktop-file-validate is missing; scripts/install-deps.sh installs desktop-file-utils";
    for (const char* name : {ApplicationEntries[0], ApplicationEntries[1], "kio/servicemenus/tessaly-servicemenu.desktop"}) {
        const ProcessResult run = runProgram({"/usr/bin/desktop-file-validate", entry(name)});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.out;
        EXPECT_EQ(run.out, "") << name;
    }
    // Quillet is in the application menu; the check-in entry, which needs a file, is not.
    const std::string quillet = entry(ApplicationEntries[0]);
    const std::string stowlet = entry(ApplicationEntries[1]);
    EXPECT_EQ(entryValue(quillet, "Desktop Entry", "Name"), "Quillet");
    EXPECT_EQ(entryValue(quillet, "Desktop Entry", "Icon"), "tessaly-quillet");
    EXPECT_EQ(entryValue(quillet, "Desktop Entry", "NoDisplay"), "");
    EXPECT_NE(entryValue(quillet, "Desktop Entry", "Categories"), "");
    EXPECT_EQ(entryValue(stowlet, "Desktop Entry", "Icon"), "tessaly-stowlet");
    EXPECT_EQ(entryValue(stowlet, "Desktop Entry", "NoDisplay"), "true");
    // No application entry claims a file type, so none becomes a type's default program.
    for (const char* name : ApplicationEntries)
        EXPECT_EQ(entryValue(entry(name), "Desktop Entry", "MimeType"), "") << name;

    const std::string menu = entry("kio/servicemenus/tessaly-servicemenu.desktop");
    EXPECT_EQ(entryValue(menu, "Desktop Action openTessaly", "Name"), "Open Tessaly...");
    EXPECT_EQ(entryValue(menu, "Desktop Action openTessaly", "Icon"), "tessaly-quillet");
    EXPECT_EQ(entryValue(menu, "Desktop Action checkIntoQuillet", "Name"), "Check into Quillet");
    EXPECT_EQ(entryValue(menu, "Desktop Action checkIntoQuillet", "Icon"), "tessaly-stowlet");
    struct stat st {};
    ASSERT_EQ(::stat(entry("nautilus/scripts/Check into Quillet").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    ASSERT_EQ(::stat(entry("nautilus/scripts/Open Tessaly...").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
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
        const std::vector<std::string> argv = execArguments(entryValue(entry(c.entry), c.group, "Exec"), m_file);
        EXPECT_EQ(argv, expectedStart) << c.entry;
        EXPECT_EQ(startAndLook(argv), running) << c.entry;
    }
    const std::vector<std::string> quilletStart = {"env", "FENNIMO_HOME=" + m_home, m_home + "/bin/Quillet"};
    EXPECT_EQ(execArguments(entryValue(entry("kio/servicemenus/tessaly-servicemenu.desktop"),
                                       "Desktop Action openTessaly", "Exec"),
                            m_file),
              quilletStart);
    EXPECT_EQ(execArguments(entryValue(entry(ApplicationEntries[0]), "Desktop Entry", "Exec"), m_file), quilletStart);
    EXPECT_EQ(readFileBytes(promptLog()), "");   // Stowlet showed its dialog, no message
}

// Nautilus mangles a name with '%' in the script's arguments ("100%final" arrives as "100inal"),
// so the scripts read the selection from the list of paths it sets beside them.
TEST_F(DesktopEntries, NautilusScriptTakesTheSelectedPaths)
{
    const std::string script = entry("nautilus/scripts/Check into Quillet");
    const std::string mangled = m_home + "/temp/my report 'final' v2 100inal.txt";
    const std::vector<std::string> running = {m_home + "/bin/Stowlet", "-f", m_file};
    struct Case {
        const char* what;
        std::optional<std::string> selection;
        bool starts;
    };
    const Case cases[] = {
        {"one file", m_file + "\n", true},
        {"one file, no closing line break", m_file, true},
        {"two files", m_file + "\n" + m_file + "\n", false},
        {"nothing selected", std::string(), false},
        {"not started by Nautilus", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const ScopedEnv env("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", c.selection);
        const std::vector<std::string> seen = startAndLook({script, mangled});
        if (c.starts)
            EXPECT_EQ(seen, running) << c.what;
        else
            EXPECT_TRUE(seen.empty()) << c.what;
    }
    EXPECT_EQ(readFileBytes(promptLog()), "");
}

// The installing script writes the entries for the home folder it lies in, leaves every file
// type's default program as it was, and after the home folder moved, writes them for the new place.
TEST_F(DesktopEntries, InstallingKeepsDefaultsAndFollowsAMovedHome)
{
    ASSERT_EQ(::access("/usr/bin/xdg-mime", X_OK), 0) << "xdg-mime is missing; scripts/install-deps.sh installs xdg-utils";
    ASSERT_EQ(::access("/usr/bin/gio", X_OK), 0) << "gio is missing; scripts/install-deps.sh installs libglib2.0-bin";
    namespace fs = std::filesystem;
    const std::string root = m_dir.path() + "/desktop";
    const std::string user = root + "/user home";
    const std::string data = user + "/.local/share";
    const std::string config = user + "/.config";
    const std::string system = root + "/system";
    fs::create_directories(user);
    fs::create_directories(root + "/system config");
    // A system viewer that opens every type asked about, as the user's desktop has one.
    fs::create_directories(system + "/applications");
    std::ofstream(system + "/applications/viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n"
           "MimeType=text/plain;application/pdf;image/png;application/octet-stream;\n";
    ASSERT_EQ(runProgram({"update-desktop-database", system + "/applications"}).exitCode, 0);

    // The user's own folders, the system's, and no desktop session: the tools read only these.
    const std::map<const char*, std::optional<std::string>> environment = {
        {"HOME", user},
        {"XDG_DATA_HOME", data},
        {"XDG_CONFIG_HOME", config},
        {"XDG_DATA_DIRS", system},
        {"XDG_CONFIG_DIRS", root + "/system config"},
        {"LC_ALL", "C"},
        {"XDG_CURRENT_DESKTOP", std::nullopt},
        {"XDG_SESSION_DESKTOP", std::nullopt},
        {"DESKTOP_SESSION", std::nullopt},
        {"KDE_FULL_SESSION", std::nullopt},
        {"GNOME_DESKTOP_SESSION_ID", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : environment)
        env.push_back(std::make_unique<ScopedEnv>(name, value));
    const char* const types[] = {"text/plain", "application/pdf", "image/png", "application/octet-stream"};
    auto defaults = [&] {
        std::map<std::string, std::string> found;
        for (const char* type : types) {
            found[std::string("xdg-mime ") + type] = runProgram({"xdg-mime", "query", "default", type}).out;
            found[std::string("gio ") + type] = runProgram({"gio", "mime", type}).out;
        }
        return found;
    };
    const auto before = defaults();
    for (const char* type : types)
        ASSERT_EQ(before.at(std::string("xdg-mime ") + type), "viewer.desktop\n") << type;

    const std::string home = root + "/Tessaly Home";
    installHome(home);
    ASSERT_EQ(::symlink(STOWLET_PROGRAM, (home + "/bin/Stowlet").c_str()), 0);
    ProcessResult run = runProgram({home + "/bin/install-desktop-entries.sh"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(defaults(), before);
    EXPECT_FALSE(fs::exists(config + "/mimeapps.list"));
    for (const std::string file :
         {"/applications/tessaly-quillet.desktop", "/applications/tessaly-stowlet.desktop",
          "/kio/servicemenus/tessaly-servicemenu.desktop", "/kservices5/ServiceMenus/tessaly-servicemenu.desktop",
          "/nautilus/scripts/Check into Quillet", "/nautilus/scripts/Open Tessaly...",
          "/icons/hicolor/scalable/apps/tessaly-quillet.svg", "/icons/hicolor/scalable/apps/tessaly-stowlet.svg"})
        EXPECT_FALSE(readFileBytes(data + file).empty()) << file;
    const std::string stowletEntry = data + "/applications/tessaly-stowlet.desktop";
    EXPECT_EQ(execArguments(entryValue(stowletEntry, "Desktop Entry", "Exec"), m_file),
              (std::vector<std::string>{"env", "FENNIMO_HOME=" + home, home + "/bin/Stowlet", "-f", m_file}));

    // The home folder moves; its own script writes the entries for where it lies now.
    const std::string moved = root + "/moved 'home' 100%";
    fs::rename(home, moved);
    run = runProgram({moved + "/bin/install-desktop-entries.sh"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(defaults(), before);
    EXPECT_EQ(execArguments(entryValue(stowletEntry, "Desktop Entry", "Exec"), m_file),
              (std::vector<std::string>{"env", "FENNIMO_HOME=" + moved, moved + "/bin/Stowlet", "-f", m_file}));
    EXPECT_EQ(readFileBytes(data + "/kservices5/ServiceMenus/tessaly-servicemenu.desktop"),
              readFileBytes(data + "/kio/servicemenus/tessaly-servicemenu.desktop"));
    {
        const ScopedEnv selection("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", m_file + "\n");
        EXPECT_EQ(startAndLook({data + "/nautilus/scripts/Check into Quillet"}),
                  (std::vector<std::string>{moved + "/bin/Stowlet", "-f", m_file}));
    }

    // A folder that is no installed home is refused, and nothing is written.
    fs::remove_all(data);
    const std::string bare = root + "/bare/bin";
    fs::create_directories(bare);
    fs::copy_file(INSTALL_ENTRIES_SCRIPT, bare + "/install-desktop-entries.sh");
    EXPECT_NE(runProgram({bare + "/install-desktop-entries.sh"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
