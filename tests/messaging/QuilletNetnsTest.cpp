// Whole Quillet programs between network namespaces: presence, chat, exit and Send By IM, each
// program offscreen in a namespace of its own with a home of its own, worked through the control
// that the test loads into it.
#include "CommandIds.h"
#include "NetnsLab.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Command ids of the program's menus.
constexpr int kSendByIM = cmd::SendByIM;
constexpr int kLogin = cmd::IMLogin;
constexpr int kChat = cmd::IMChat;
constexpr int kExit = cmd::TrayExit;

std::string login_name()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "";
}

#define REQUIRE_LAB(lab) ASSERT_TRUE((lab).ok()) << "cannot build the test network: " << (lab).error()

// One Quillet with its home, its runtime folder and its registry folder.
class Quillet {
public:
    Quillet(NetnsLab& lab, std::string address, const std::function<void(const std::string& home)>& prepare = {})
        : m_address(std::move(address))
    {
        for (const char* dir : {"bin", "conf"})
            std::filesystem::create_directories(m_home.file(dir));
        if (prepare)
            prepare(m_home.path());
        m_process = lab.start(m_address, {"/usr/bin/env", "-u", "TESSALY_MESSAGING", "QT_QPA_PLATFORM=offscreen",
                                          "FENNIMO_HOME=" + m_home.path(), "XDG_RUNTIME_DIR=" + m_runtime.path(),
                                          "TESSALY_REGISTRY_DIR=" + m_registry.path(),
                                          "LD_PRELOAD=" QUILLET_DRIVER, QUILLET_BINARY});
    }

    bool started() { return m_process && m_process->waitFor("driver ready", 20s) == "driver ready"; }
    const std::string& address() const { return m_address; }
    const std::string& home() const { return m_home.path(); }
    std::string row() const { return login_name() + "@" + m_address; }

    // Sends a command and returns the answer: the next line starting with the command's word.
    std::string ask(const std::string& command, std::chrono::milliseconds timeout = 10s)
    {
        m_process->send(command);
        return m_process->waitFor(command.substr(0, command.find(' ')), timeout);
    }

    // Asks until the answer satisfies `done` or the time is up; the last answer.
    std::string askUntil(const std::string& command, const std::function<bool(const std::string&)>& done,
                         std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string answer = ask(command);
        while (!done(answer) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            answer = ask(command);
        }
        return answer;
    }

    bool online() { return askUntil("enabled " + std::to_string(kLogin), [](const std::string& a) {
                               return a.ends_with(" 0");
                           }, 15s).ends_with(" 0"); }

    std::set<std::string> users(const std::function<bool(const std::set<std::string>&)>& done,
                                std::chrono::milliseconds timeout)
    {
        std::set<std::string> rows;
        askUntil("users", [&](const std::string& answer) {
            rows.clear();
            std::istringstream words(answer.substr(5));
            for (std::string w; words >> w;)
                rows.insert(w);
            return done(rows);
        }, timeout);
        return rows;
    }

    // Whether the program said `line` (a box it answered, a dialog it filled), waiting for it.
    bool said(const std::string& line, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::vector<std::string> lines = m_process->lines();
            if (std::find(lines.begin(), lines.end(), line) != lines.end())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    std::string windows() { return ask("windows"); }

    // Exit through the tray menu; the program's exit status.
    int exit()
    {
        EXPECT_EQ(ask("trigger " + std::to_string(kExit)), "trigger " + std::to_string(kExit) + " ok");
        return m_process->finish(20s);
    }

    // Ends the program as a desktop session's end does; its exit status.
    int terminate()
    {
        m_process->signal(SIGTERM);
        return m_process->finish(20s);
    }

    LabProcess& process() { return *m_process; }

private:
    TempDir m_home;
    TempDir m_runtime;
    TempDir m_registry;
    std::string m_address;
    std::unique_ptr<LabProcess> m_process;
};

std::string chat_title() { return "Chat With " + login_name(); }

std::string line_in(const char* colour, const std::string& text)
{
    return std::string(colour) + " 10 " + login_name() + ":" + text;
}

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

TEST(QuilletBetweenNamespaces, ThreeProgramsListEachOtherChatAndExit)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    Quillet a(lab, "192.0.2.1"), b(lab, "192.0.2.2"), c(lab, "192.0.2.3");
    for (Quillet* q : {&a, &b, &c}) {
        ASSERT_TRUE(q->started()) << "Quillet at " << q->address() << " did not start";
        ASSERT_TRUE(q->online()) << "Quillet at " << q->address() << " did not log in";
    }

    // A program lists itself and the ones that logged in after it at once, and the earlier ones
    // at their next keep-alive (every 50 seconds).
    const std::set<std::string> everyone{a.row(), b.row(), c.row()};
    for (Quillet* q : {&a, &b, &c})
        EXPECT_EQ(q->users([&](const auto& rows) { return rows == everyone; }, 70s), everyone)
            << "the online users of " << q->address();
    EXPECT_EQ(a.ask("enabled " + std::to_string(kChat)), "enabled " + std::to_string(kChat) + " 1")
        << "Chat is on while online";
    EXPECT_EQ(a.ask("enabled " + std::to_string(kLogin)), "enabled " + std::to_string(kLogin) + " 0")
        << "Login is off while online";

    // Chat: the first program picks the second, and the line arrives in one window there.
    EXPECT_EQ(a.ask("pick " + b.address()), "pick " + b.address());
    EXPECT_EQ(a.ask("trigger " + std::to_string(kChat)), "trigger " + std::to_string(kChat) + " ok");
    EXPECT_TRUE(a.said("picked " + b.address()));
    a.askUntil("windows", [](const std::string& w) { return contains(w, chat_title()); });
    EXPECT_EQ(a.ask("say " + chat_title() + "|hello <b>bob</b>"), "say ok");
    EXPECT_EQ(b.askUntil("chat " + chat_title(), [](const std::string& h) { return h.starts_with("chat 1 #"); }),
              "chat 1 " + line_in("#0000ff", "hello <b>bob</b>"))
        << "the peer's line in blue, as plain text";
    EXPECT_EQ(b.ask("say " + chat_title() + "|hi ann"), "say ok");
    EXPECT_EQ(a.askUntil("chat " + chat_title(), [](const std::string& h) { return contains(h, "hi ann"); }),
              "chat 1 " + line_in("#ff0000", "hello <b>bob</b>") + "|" + line_in("#0000ff", "hi ann"))
        << "one's own line in red, the reply in blue";
    EXPECT_EQ(b.ask("chat " + chat_title()),
              "chat 1 " + line_in("#0000ff", "hello <b>bob</b>") + "|" + line_in("#ff0000", "hi ann"));
    EXPECT_FALSE(contains(c.windows(), "Chat With")) << "the third program got no window";

    // A closed window only hides, and the next line brings it back with its history.
    EXPECT_EQ(b.ask("close " + chat_title()), "close ok");
    EXPECT_TRUE(b.ask("chat " + chat_title()).starts_with("chat 0 "));
    EXPECT_EQ(a.ask("say " + chat_title() + "|still there?"), "say ok");
    EXPECT_EQ(b.askUntil("chat " + chat_title(), [](const std::string& h) { return contains(h, "still there?"); }),
              "chat 1 " + line_in("#0000ff", "hello <b>bob</b>") + "|" + line_in("#ff0000", "hi ann") + "|" +
                  line_in("#0000ff", "still there?"));

    // The third exits: it writes its repository trees and its row goes at the other two.
    EXPECT_EQ(c.exit(), 0);
    EXPECT_TRUE(std::filesystem::exists(c.home() + "/conf/repository.xml"));
    const std::set<std::string> left{a.row(), b.row()};
    for (Quillet* q : {&a, &b})
        EXPECT_EQ(q->users([&](const auto& rows) { return rows == left; }, 10s), left)
            << "the online users of " << q->address();
    // Ended by a signal, the first logs out as well.
    EXPECT_EQ(a.terminate(), 0);
    EXPECT_EQ(b.users([&](const auto& rows) { return rows.size() == 1; }, 10s), std::set<std::string>{b.row()});
    EXPECT_EQ(b.exit(), 0);
}

TEST(QuilletBetweenNamespaces, SendByIMIsRejectedThenAcceptedByThePeer)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    // Two blocks and a remainder, in a pattern that shows a misplaced block.
    std::string bytes(25000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 10240) & 0xFF);
    Quillet a(lab, "192.0.2.1", [&](const std::string& home) {
        std::filesystem::create_directories(home + "/data/baseline");
        mylib_dbm store((home + "/data/docs").c_str());
        dbm_record record{};
        int32_t revision = 1;
        ASSERT_EQ(store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), "plan.bin", "first",
                                     &record, revision), DBM_OK);
    });
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.online());
    Quillet b(lab, "192.0.2.2");
    ASSERT_TRUE(b.started());
    ASSERT_TRUE(b.online());
    // The later program is listed by the earlier one as soon as it logs in.
    ASSERT_TRUE(a.users([&](const auto& rows) { return rows.count(b.row()) == 1; }, 10s).count(b.row()));

    EXPECT_EQ(a.ask("enabled " + std::to_string(kSendByIM)), "enabled " + std::to_string(kSendByIM) + " 0")
        << "no version has the focus";
    EXPECT_EQ(a.ask("open docs"), "open docs 1");
    EXPECT_EQ(a.ask("focus 0"), "focus 0 ok");
    EXPECT_EQ(a.ask("enabled " + std::to_string(kSendByIM)), "enabled " + std::to_string(kSendByIM) + " 1");

    EXPECT_EQ(a.ask("pick " + b.address()), "pick " + b.address());
    EXPECT_EQ(a.ask("trigger " + std::to_string(kSendByIM)), "trigger " + std::to_string(kSendByIM) + " ok");
    EXPECT_TRUE(a.said("picked " + b.address()));
    ASSERT_TRUE(contains(a.askUntil("windows", [](const std::string& w) { return contains(w, "Sending File"); }),
                         "Sending File"));
    EXPECT_EQ(a.ask("press Sending File|IDOK"), "press ok");

    ASSERT_TRUE(contains(b.askUntil("windows", [](const std::string& w) { return contains(w, "Receiving File"); }),
                         "Receiving File"))
        << "the offer opens a receive dialog";

    // A rejected offer: the sender is told, and its dialog stays to offer the file again.
    EXPECT_EQ(b.ask("press Receiving File|IDCANCEL"), "press ok");
    EXPECT_TRUE(a.said("box ERROR\tthe operation of sending file has been rejected!", 20s));
    EXPECT_TRUE(contains(a.askUntil("windows", [](const std::string& w) { return contains(w, "Sending File"); }),
                         "Sending File"));
    EXPECT_FALSE(contains(b.windows(), "Receiving File"));
    EXPECT_EQ(a.askUntil("press Sending File|IDOK", [](const std::string& p) { return p == "press ok"; }), "press ok");
    ASSERT_TRUE(contains(b.askUntil("windows", [](const std::string& w) { return contains(w, "Receiving File"); }),
                         "Receiving File"))
        << "the second offer opens a receive dialog again";

    TempDir folder;
    const std::string target = folder.file("plan.bin");
    EXPECT_EQ(b.ask("saveas " + target), "saveas " + target);
    EXPECT_EQ(b.ask("press Receiving File|IDOK"), "press ok");
    EXPECT_TRUE(b.said("saved " + target));

    EXPECT_TRUE(b.said("box OK\tfile plan.bin completely received!", 20s));
    EXPECT_TRUE(a.said("box OK\tfile plan.bin completely sended!", 20s));
    EXPECT_EQ(readFileBytes(target), bytes);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file stays beside the received one";
    for (Quillet* q : {&a, &b})
        EXPECT_FALSE(contains(q->askUntil("windows", [](const std::string& w) { return !contains(w, " File"); }),
                              " File"))
            << "the transfer dialogs closed at " << q->address();

    EXPECT_EQ(b.exit(), 0);
    EXPECT_EQ(a.exit(), 0);
}
