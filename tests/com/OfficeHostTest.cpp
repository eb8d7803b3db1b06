// Tests of office-host: scripts in, transcripts out, for the six hosts early and late bound.
#include "FakeHome.h"
#include "ProcessRun.h"
#include "Registry.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// app is the value given to --app. outlook marks the host whose add-in answers OnStartupComplete
// and OnDisconnection with a code other than success.
struct HostCase {
    const char* app;
    const char* progId;
    const char* library;
    int face;
    bool outlook;
};

// The same add-ins as in the in-process tests, named by the --app values the host program takes.
const HostCase Hosts[] = {
    {"outlook", "Ambrel.CAddin", AMBREL_LIBRARY, 201, true},  {"project", "Cindrel.Addin", CINDREL_LIBRARY, 201, false},
    {"powerpoint", "Dovrel.Addin", DOVREL_LIBRARY, 201, false}, {"word", "Estrel.Addin", ESTREL_LIBRARY, 203, false},
    {"excel", "Fiorel.Addin", FIOREL_LIBRARY, 201, false},     {"visio", "Gantrel.Addin", GANTREL_LIBRARY, 201, false},
};

// Runs office-host with `script` on its standard input.
ProcessResult runHost(const std::vector<std::string>& args, const std::string& script)
{
    // If a pipe cannot be made, the default result is returned without running anything.
    ProcessResult result;
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return result;
    const pid_t child = ::fork();
    // In the child, the script pipe becomes standard input and the output pipe standard output.
    // All four original ends are closed, so the host sees end of input once the parent closes its
    // write end.
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        for (const int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        std::vector<std::string> argv = {OFFICE_HOST_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& a : argv)
            pointers.push_back(a.data());
        // execv needs a null-terminated array. The strings live in argv, which stays alive until
        // the exec.
        pointers.push_back(nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Scripts are small: they fit the pipe whole, so writing first cannot block on the reader.
    const ssize_t written = ::write(in[1], script.data(), script.size());
    EXPECT_EQ(written, static_cast<ssize_t>(script.size()));
    ::close(in[1]);
    char buffer[4096];
    ssize_t n;
    // Reading to end of file works because the parent closed its copy of the write end, leaving
    // only the child holding it.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 marks a host that did not exit normally, for example one ended by a signal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string realPath(const std::string& path)
{
    // canonical throws when the path does not exist.
    return std::filesystem::canonical(path).string();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The button line of a transcript: the button's property sets and calls in order, joined by
// semicolons.
const char* const ButtonLine =
    "  button 0: Style = 3; PasteFace(); Visible = true; Caption = \"Check into Quillet\"; Enabled = true; "
    "TooltipText = \"Check into Quillet\"; Tag = \"Check into Quillet\"\n";

// The host-side calls of a successful connection, each with its result, in the order the add-in
// makes them.
const char* const ConnectionCalls =
    "  CommandBars.Add(\"Check into Quillet\", 1, missing, -1): 0x00000000\n"
    "  CommandBar.Controls: 0x00000000\n"
    "  CommandBarControls.Add(1, missing, missing, missing, -1): 0x00000000\n"
    "  CommandBarButton.Style = 3: 0x00000000\n"
    "  CommandBarButton.PasteFace(): 0x00000000\n"
    "  CommandBarButton.Visible = true: 0x00000000\n"
    "  CommandBarButton.Caption = \"Check into Quillet\": 0x00000000\n"
    "  CommandBarButton.Enabled = true: 0x00000000\n"
    "  CommandBarButton.TooltipText = \"Check into Quillet\": 0x00000000\n"
    "  CommandBarButton.Tag = \"Check into Quillet\": 0x00000000\n"
    "  CommandBar.Visible = true: 0x00000000\n";

class OfficeHostProgram : public ::testing::Test {
protected:
    // Runs after the fields exist, so every library is registered into this test's registry
    // folder.
    void SetUp() override
    {
        for (const HostCase& h : Hosts)
            EXPECT_EQ(runProgram({REGSVR_PROGRAM, h.library}).exitCode, 0) << h.app;
    }

    TempDir m_registryDir;
    // Declared before m_homeVar, which reads its path, so FENNIMO_HOME points at this home for the
    // whole test.
    FakeHome m_home;
    ScopedEnv m_registryVar{"TESSALY_REGISTRY_DIR", m_registryDir.path()};
    ScopedEnv m_homeVar{"FENNIMO_HOME", m_home.path()};
};

// The whole transcript of a Word session, early and late bound: loading, connection with the
// bar and button in order, a saved click, a failing save, read-only with Cancel and OK, a
// document never saved, no document, the clipboard kept, and the end with the unload answers.
TEST_F(OfficeHostProgram, WordSessionTranscript)
{
    const std::string doc = m_home.path() + "/temp/Q3 \"final\" Grüße.doc";
    std::ofstream(doc) << "document";
    // The script quotes the path and escapes its inner quotes with backslashes; the transcript
    // echoes each script line as given.
    const std::string quotedDoc = "\"" + m_home.path() + "/temp/Q3 \\\"final\\\" Grüße.doc\"";
    const std::string script = "# a Word session\n"
                               "open " + quotedDoc + "\n"
                               "clipboard \"the user's text\"\n"
                               "click\n"
                               "print clipboard\n"
                               "fail Save E_ACCESSDENIED\n"
                               "click\n"
                               "open " + quotedDoc + " read-only\n"
                               "answer cancel\n"
                               "click\n"
                               "answer ok\n"
                               "click\n"
                               "new\n"
                               "click\n"
                               "close\n"
                               "click\n"
                               "print saves\n";
    const std::string lib = realPath(ESTREL_LIBRARY);
    for (const bool late : {false, true}) {
        // Late binding adds a name lookup before each call with the given id; early binding adds
        // nothing there.
        auto name = [late](const std::string& method, int id) {
            return late ? "  Estrel.Addin.GetIDsOfNames(" + method + ") = " + std::to_string(id) + ": 0x00000000\n"
                        : std::string();
        };
        const std::string readOnlyBox =
            "  MessageBox(\"Warning\", \"The file you are checking into is readonly, can't save your changes.Do you "
            "want to continue to check this file into Quillet anyway?\", 0x31): ";
        const std::string expected =
            "Word: add-ins under HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Word\\Addins\n"
            "load Estrel.Addin {840E096A-E467-4977-BEE7-583C6EB30D34} from " + lib + ": 0x00000000\n"
            "> open " + quotedDoc + "\n"
            "> clipboard \"the user's text\"\n"
            "> click\n"
            "Estrel.Addin.OnConnection(<Application>, 1, <COMAddIn>, empty)\n" + name("OnConnection", 1)
            + "  Application.CommandBars: 0x00000000\n" + ConnectionCalls
            + "Estrel.Addin.OnConnection: 0x00000000\n"
              "Estrel.Addin.OnStartupComplete(empty)\n" + name("OnStartupComplete", 4)
            + "Estrel.Addin.OnStartupComplete: 0x00000000\n"
              "bar 0 \"Check into Quillet\" visible\n" + ButtonLine
            + "  face: bitmap 203, 16x16, 8 bits\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "  Document.Path: 0x00000000\n"
              "  Document.ReadOnly: 0x00000000\n"
              "  Document.Save(): 0x00000000\n"
              "  Document.FullName: 0x00000000\n"
              "> print clipboard\n"
              "clipboard: text \"the user's text\"\n"
              "> fail Save E_ACCESSDENIED\n"
              "> click\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "  Document.Path: 0x00000000\n"
              "  Document.ReadOnly: 0x00000000\n"
              "  Document.Save(): 0x80070005\n"
              "  MessageBox(\"Warning\", \"The document could not be saved (error 0x80070005), so it was not checked "
              "into Quillet.\", 0x30): OK\n"
              "> open " + quotedDoc + " read-only\n"
              "> answer cancel\n"
              "> click\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "  Document.Path: 0x00000000\n"
              "  Document.ReadOnly: 0x00000000\n" + readOnlyBox + "Cancel\n"
            + "> answer ok\n"
              "> click\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "  Document.Path: 0x00000000\n"
              "  Document.ReadOnly: 0x00000000\n" + readOnlyBox + "OK\n"
            + "  Document.FullName: 0x00000000\n"
              "> new\n"
              "> click\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "  Document.Path: 0x00000000\n"
              "  MessageBox(\"Warning\", \"This is a new file, save your file before check it into Quillet!\", "
              "0x00): OK\n"
              "> close\n"
              "> click\n"
              "  Click 1 sink(s)\n"
              "  Application.ActiveDocument: 0x00000000\n"
              "> print saves\n"
              "saves: 1\n"
              "Estrel.Addin.OnBeginShutdown(empty)\n" + name("OnBeginShutdown", 5)
            + "Estrel.Addin.OnBeginShutdown: 0x00000000\n"
              "Estrel.Addin.OnDisconnection(0, empty)\n" + name("OnDisconnection", 2)
            + "Estrel.Addin.OnDisconnection: 0x00000000\n"
              "Estrel.Addin.DllCanUnloadNow before release: 0x00000001\n"
              "release Estrel.Addin\n"
              "Estrel.Addin.DllCanUnloadNow: 0x00000000\n"
              "unloaded 1 libraries\n";
        // Only the last-start record is removed. The ".run." records stay, so the late round finds
        // the early round's two starts plus its own two.
        std::filesystem::remove_all(m_home.path() + "/bin/Stowlet.args");
        // The application is given as "Word" in one round and "word" in the other, so both
        // spellings must be accepted.
        const ProcessResult run = runHost(late ? std::vector<std::string>{"--app", "Word", "--late-bound"}
                                               : std::vector<std::string>{"--app", "word"},
                                          script);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, expected) << (late ? "late bound" : "early bound");
        // Two starts, each with the exact full name: the saved click and read-only after OK.
        const auto starts = m_home.allStarts("Stowlet", late ? 4 : 2, 10);
        // Each start must carry the same two arguments, so the accumulated records compare equal
        // one by one.
        ASSERT_EQ(starts.size(), late ? 4u : 2u);
        for (const auto& start : starts)
            EXPECT_EQ(start, (std::vector<std::string>{"-f", doc}));
    }
}

// Every host connects its add-in, shows the bar and button with its face, keeps the user's
// clipboard, answers the host's calls as its add-in does, ignores a click after disconnection
// and lets its library go once the add-in is released.
TEST_F(OfficeHostProgram, EveryHostConnectsDisconnectsAndUnloads)
{
    for (const bool late : {false, true}) {
        for (const HostCase& h : Hosts) {
            const std::string what = std::string(h.app) + (late ? " late bound" : " early bound");
            std::vector<std::string> args = {"--app", h.app};
            if (late)
                args.push_back("--late-bound");
            // The script connects and disconnects explicitly, so OnDisconnection gets mode 1, and
            // the click after it must reach no sink.
            const ProcessResult run =
                runHost(args, "clipboard kept\nconnect\nprint clipboard\ndisconnect\nclick\nquit\n");
            EXPECT_EQ(run.exitCode, 0) << what;
            const std::string p = h.progId;
            // The outlook row expects this code from OnStartupComplete and OnDisconnection; the
            // other rows expect success.
            const std::string notImpl = h.outlook ? "0x80004001" : "0x00000000";
            EXPECT_TRUE(contains(run.out, p + ".OnConnection: 0x00000000\n")) << what << run.out;
            EXPECT_TRUE(contains(run.out, p + ".OnStartupComplete: " + notImpl + "\n")) << what;
            EXPECT_TRUE(contains(run.out, std::string("bar 0 \"Check into Quillet\" visible\n") + ButtonLine
                                              + "  face: bitmap " + std::to_string(h.face) + ", 16x16, 8 bits\n"))
                << what;
            EXPECT_TRUE(contains(run.out, "clipboard: text \"kept\"\n")) << what;
            EXPECT_TRUE(contains(run.out, p + ".OnDisconnection(1, empty)\n")) << what;
            EXPECT_TRUE(contains(run.out, p + ".OnDisconnection: " + notImpl + "\n")) << what;
            EXPECT_TRUE(contains(run.out, "> click\n  Click 0 sink(s)\n> quit\n")) << what;
            // The host's end no longer shuts down what the user unloaded.
            EXPECT_FALSE(contains(run.out, "OnBeginShutdown")) << what;
            EXPECT_TRUE(contains(run.out, p + ".DllCanUnloadNow before release: 0x00000001\nrelease " + p + "\n" + p
                                              + ".DllCanUnloadNow: 0x00000000\nunloaded 1 libraries\n"))
                << what;
        }
    }
}

// A failure injected into the host ends OnConnection with that failure, the clipboard kept.
TEST_F(OfficeHostProgram, InjectedFailuresReachOnConnection)
{
    struct Failure {
        const char* member;
        bool outlookGoesOn;   // Outlook without command bars connects without a button
    };
    const Failure failures[] = {{"Application.CommandBars", true}, {"CommandBars.Add", false},
                                {"Controls.Add", false},           {"Advise", false},
                                {"Button.Style", false},           {"Button.PasteFace", false},
                                {"Button.Visible", false},         {"Button.Tag", false},
                                {"CommandBar.Visible", false}};
    for (const HostCase& h : Hosts) {
        for (const Failure& f : failures) {
            const std::string what = std::string(h.app) + " " + f.member;
            // Here the failure is given to the host as a number, and only late bound.
            const ProcessResult run = runHost({"--app", h.app, "--late-bound"},
                                              "clipboard kept\nfail " + std::string(f.member)
                                                  + " 0x80070005\nconnect\nprint clipboard\n");
            // Only outlook with a failing CommandBars connects, and then without a bar.
            const bool goesOn = h.outlook && f.outlookGoesOn;
            EXPECT_TRUE(contains(run.out, std::string(h.progId) + ".OnConnection: "
                                              + (goesOn ? "0x00000000" : "0x80070005") + "\n"))
                << what << run.out;
            EXPECT_TRUE(contains(run.out, "clipboard: text \"kept\"\n")) << what;
        }
    }
    // Outlook started without an Explorer window: no bar, and success.
    const ProcessResult run = runHost({"--app", "outlook"}, "explorer off\nconnect\n");
    EXPECT_TRUE(contains(run.out, "Ambrel.CAddin.OnConnection: 0x00000000\n"));
    EXPECT_FALSE(contains(run.out, "bar 0"));
}

// Outlook's click through the host: two mails and a contact give two files and two starts; a
// broken item ends the click.
TEST_F(OfficeHostProgram, OutlookMailClick)
{
    // Items are numbered from 1, so the broken one is Item(4); Item(5), the mail "never", must not
    // be asked for.
    const ProcessResult run = runHost({"--app", "outlook"}, "item mail \"Report: Q3?\"\nitem other\n"
                                                            "item mail Budget\nitem broken\nitem mail never\nclick\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.out, "  Selection.Item(4): 0x80004005\n")) << run.out;
    EXPECT_FALSE(contains(run.out, "Selection.Item(5)"));
    // allStarts sorts by argument list, so the file names are taken from the paths and sorted on
    // their own before comparing.
    const auto starts = m_home.allStarts("Stowlet", 2, 10);
    ASSERT_EQ(starts.size(), 2u);
    std::vector<std::string> names;
    for (const auto& start : starts) {
        ASSERT_EQ(start.size(), 2u);
        EXPECT_EQ(start[0], "-f");
        EXPECT_TRUE(std::filesystem::exists(start[1])) << start[1];
        names.push_back(std::filesystem::path(start[1]).filename().string());
    }
    std::sort(names.begin(), names.end());
    // ':' and '?' in "Report: Q3?" became spaces.
    EXPECT_EQ(names, (std::vector<std::string>{"Budget.msg", "Report  Q3 .msg"}));
}

// What the host refuses: an unknown application, a bad line, add-ins that do not load at start,
// and an add-in whose library is gone.
TEST_F(OfficeHostProgram, RefusalsAndSkippedAddins)
{
    // An unknown application and a missing --app both end with exit code 2.
    EXPECT_EQ(runHost({"--app", "notepad"}, "").exitCode, 2);
    EXPECT_EQ(runHost({}, "").exitCode, 2);

    // Each bad line is reported and skipped: the host goes on to the quit line and then exits with
    // 1.
    const ProcessResult bad = runHost({"--app", "excel"}, "open \"unterminated\nfrobnicate\nclick 7\nquit\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(contains(bad.out, "error: unterminated quote\n"));
    EXPECT_TRUE(contains(bad.out, "error: unknown command or wrong arguments: frobnicate\n"));
    EXPECT_TRUE(contains(bad.out, "error: no button 0 on bar 7\n"));
    EXPECT_TRUE(contains(bad.out, "> quit\n"));

    Registry registry;
    const std::string key = "Software\\Microsoft\\Office\\Excel\\Addins\\Fiorel.Addin";
    // A LoadBehavior other than 3 makes the host skip the add-in without connecting it.
    ASSERT_EQ(registry.setDword(RegRoot::CurrentUser, key, "LoadBehavior", 2), REG_OK);
    const ProcessResult skipped = runHost({"--app", "excel"}, "");
    EXPECT_TRUE(contains(skipped.out, "skip Fiorel.Addin: LoadBehavior is not 3\n")) << skipped.out;
    EXPECT_FALSE(contains(skipped.out, "OnConnection"));

    // Set back to 3 so the next run tries to load the add-in, while InprocServer32 now names a
    // library that does not exist.
    ASSERT_EQ(registry.setDword(RegRoot::CurrentUser, key, "LoadBehavior", 3), REG_OK);
    ASSERT_EQ(registry.setString(RegRoot::ClassesRoot, "CLSID\\{CF688914-A761-4D05-AABF-80C738A0A83E}\\InprocServer32",
                                 "", m_home.path() + "/missing.so"),
              REG_OK);
    const ProcessResult missing = runHost({"--app", "excel"}, "");
    // The load line reports the missing path along with the failure code.
    EXPECT_TRUE(contains(missing.out, "load Fiorel.Addin {CF688914-A761-4D05-AABF-80C738A0A83E} from " + m_home.path()
                                          + "/missing.so: 0x800401F8"))
        << missing.out;
}

}  // namespace
