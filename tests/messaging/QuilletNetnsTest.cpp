// Whole Quillet programs between network namespaces: presence, chat, exit and Send By IM, each
// program offscreen in a namespace of its own with a home of its own, worked through the control
// that the test loads into it.
#include "CommandIds.h"
#include "LabConnections.h"
#include "MessagingLimits.h"
#include "NetnsLab.h"
#include "TempDir.h"
#include "TooLongName.h"
#include "im_packet.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <optional>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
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
    // `openFiles`, when not 0, is the program's limit of open files (RLIMIT_NOFILE).
    Quillet(NetnsLab& lab, std::string address, const std::function<void(const std::string& home)>& prepare = {},
            unsigned openFiles = 0)
        : m_address(std::move(address))
    {
        for (const char* dir : {"bin", "conf"})
            std::filesystem::create_directories(m_home.file(dir));
        if (prepare)
            prepare(m_home.path());
        const std::vector<std::string> argv{"/usr/bin/env", "-u", "TESSALY_MESSAGING", "QT_QPA_PLATFORM=offscreen",
                                            "FENNIMO_HOME=" + m_home.path(), "XDG_RUNTIME_DIR=" + m_runtime.path(),
                                            "TESSALY_REGISTRY_DIR=" + m_registry.path(),
                                            "LD_PRELOAD=" QUILLET_DRIVER, QUILLET_BINARY};
        m_process = lab.start(m_address, openFiles != 0 ? with_open_file_limit(openFiles, argv) : argv);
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

size_t count_of(const std::string& haystack, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// What a flood may add to the program's resident memory. One sender fills one window's history
// (2,000 lines of about 1 KiB) and the hand-over (1,000 lines); forged senders fill at most 64
// windows and 1,024 online rows, each window with one line here.
constexpr long kOneSenderMemoryBoundKib = 100 * 1024;
constexpr long kForgedSendersMemoryBoundKib = 100 * 1024;

// The test's own addresses on the bridge, from which the test speaks as peers.
const std::string kOwn = "192.0.2.254";
const std::string kOwnSecond = "192.0.2.253";

// One messaging packet as a peer sends it.
std::string im_datagram(uint32_t type, const std::string& name, const std::string& ip, const std::string& content = "")
{
    im_body body{};
    im_set_name(body, name.data(), name.size());
    im_set_ip(body, ip.data(), ip.size());
    im_set_content(body, content.data(), content.size());
    unsigned char packet[IM_MAX_PACKET];
    const size_t n = im_encode(type, body, packet);
    return std::string(reinterpret_cast<char*>(packet), n);
}

// A peer speaking from one of the test's own addresses.
class PeerUdp {
public:
    explicit PeerUdp(const std::string& address) : m_address(address)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~PeerUdp() { ::close(m_fd); }
    bool ok() const { return m_bound; }
    void chat(const std::string& name, const std::string& to, const std::string& text)
    {
        const std::string packet = im_datagram(IM_CHAT, name, m_address, text);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(IM_UDP_PORT);
        inet_pton(AF_INET, to.c_str(), &sa.sin_addr);
        (void)!::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }

private:
    std::string m_address;
    int m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool m_bound = false;
};

// Datagrams with any source address the test likes, written with their IP header and cut into
// fragments as the link's MTU needs (the raw socket fragments nothing itself).
class ForgedUdp {
public:
    ~ForgedUdp() { ::close(m_fd); }
    bool ok() const { return m_fd >= 0; }
    void send(const std::string& from, const std::string& to, const std::string& payload)
    {
        std::string datagram(sizeof(udphdr), '\0');
        auto* udp = reinterpret_cast<udphdr*>(datagram.data());
        udp->source = htons(IM_UDP_PORT);
        udp->dest = htons(IM_UDP_PORT);
        udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + payload.size()));
        udp->check = 0;   // none: allowed over IPv4
        datagram += payload;

        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, to.c_str(), &sa.sin_addr);
        const size_t perFragment = 1480;   // a 1,500-byte MTU less the header, a multiple of 8
        const uint16_t id = static_cast<uint16_t>(++m_id);
        for (size_t offset = 0; offset < datagram.size(); offset += perFragment) {
            const size_t size = std::min(perFragment, datagram.size() - offset);
            std::string packet(sizeof(iphdr), '\0');
            auto* ip = reinterpret_cast<iphdr*>(packet.data());
            ip->version = 4;
            ip->ihl = 5;
            ip->ttl = 64;
            ip->protocol = IPPROTO_UDP;
            ip->id = htons(id);
            ip->tot_len = htons(static_cast<uint16_t>(sizeof(iphdr) + size));
            const bool more = offset + size < datagram.size();
            ip->frag_off = htons(static_cast<uint16_t>((more ? IP_MF : 0) | (offset / 8)));
            inet_pton(AF_INET, from.c_str(), &ip->saddr);
            ip->daddr = sa.sin_addr.s_addr;
            packet.append(datagram, offset, size);
            (void)!::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
    }

private:
    int m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    unsigned m_id = 0;
};

// The resident memory of a process, in KiB; 0 when it cannot be read.
long rss_kib(pid_t pid)
{
    std::istringstream status(readFileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// How a program fares while peers flood it: the slowest answer of its GUI and its largest memory.
struct Watch {
    std::chrono::milliseconds slowest{0};
    long peakKib = 0;
    int answers = 0;
    int unanswered = 0;

    // One GUI action (a command's state, read on the GUI thread), timed, and the memory.
    void look(Quillet& q)
    {
        const std::string command = "enabled " + std::to_string(kLogin);
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = q.ask(command, 5s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        slowest = std::max(slowest, took);
        (answer.rfind(command, 0) == 0 ? answers : unanswered)++;
        peakKib = std::max(peakKib, rss_kib(q.process().pid()));
    }
};

// Every GUI action during and after the flood answered within a second, and the memory grew by less
// than `boundKib`; the figures are printed.
void expect_fared_well(const char* what, const Watch& during, const Watch& after, long baseKib, long boundKib)
{
    EXPECT_EQ(during.unanswered + after.unanswered, 0);
    EXPECT_LT(during.slowest, 1s);
    EXPECT_LT(after.slowest, 1s);
    const long peakKib = std::max(during.peakKib, after.peakKib);
    EXPECT_LT(peakKib - baseKib, boundKib);
    std::cout << what << ": resident " << baseKib / 1024 << " MiB before, peak " << peakKib / 1024 << " MiB (+"
              << (peakKib - baseKib) / 1024 << " MiB); slowest answer " << during.slowest.count() << " ms during ("
              << during.answers << " answers), " << after.slowest.count() << " ms after\n";
}

// Sends `count` datagrams made by `send(i)` at about `perSecond`, in bursts, on a thread of its own,
// until all are sent or stop() is called.
class Flood {
public:
    Flood(int count, int perSecond, std::function<void(int)> send)
        : m_thread([this, count, perSecond, send = std::move(send)] {
              const int burst = 100;
              const auto pause = std::chrono::microseconds(1000000LL * burst / perSecond);
              auto next = std::chrono::steady_clock::now();
              for (int i = 0; i < count && !m_stop; ++i) {
                  send(i);
                  if ((i + 1) % burst == 0) {
                      next += pause;
                      std::this_thread::sleep_until(next);
                  }
              }
              m_done = true;
          })
    {
    }
    ~Flood()
    {
        stop();
        m_thread.join();
    }
    // Whether every datagram has been sent, or the flood was stopped.
    bool done() const { return m_done; }
    void stop() { m_stop = true; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Quillet online at 192.0.2.1 in a lab where the test has an address of its own, and a raw socket
// from which the test sends datagrams with any source address it likes.
struct ForgingLab {
    NetnsLab lab{kOwn};
    ForgedUdp forged;
    std::optional<Quillet> quillet;

    // Empty once all is ready; else what is missing.
    std::string start()
    {
        if (!lab.ok())
            return "cannot build the test network: " + lab.error();
        if (!forged.ok())
            return "cannot open a raw socket in the test's namespace";
        quillet.emplace(lab, "192.0.2.1");
        if (!quillet->started())
            return "Quillet did not start";
        return quillet->online() ? "" : "Quillet did not log in";
    }
};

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

    // A line longer than one packet: whole in the sender's history, what one packet carries at the peer.
    const std::string longLine(2000, 'y');
    EXPECT_EQ(a.ask("say " + chat_title() + "|" + longLine), "say ok");
    EXPECT_EQ(a.ask("tail " + chat_title()), "tail 1 4 " + login_name() + ":" + longLine);
    EXPECT_EQ(b.askUntil("tail " + chat_title(), [](const std::string& t) { return contains(t, "yyy"); }),
              "tail 1 4 " + login_name() + ":" + std::string(1024, 'y'));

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
    // A name one byte longer than the folder holds is refused before anything is answered: the
    // receiver is told why and asked again (the second save dialog is cancelled), and the sender
    // goes on waiting.
    const std::string tooLong = name_one_byte_too_long(folder.path());
    EXPECT_EQ(b.ask("saveas " + folder.file(tooLong)), "saveas " + folder.file(tooLong));
    EXPECT_EQ(b.ask("press Receiving File|IDOK"), "press ok");
    EXPECT_TRUE(b.said("saved " + folder.file(tooLong)));
    EXPECT_TRUE(b.said("box ERROR\tcannot save file " + tooLong + ": the name is " + std::to_string(tooLong.size())
                       + " bytes long; the folder holds names of at most " + std::to_string(tooLong.size() - 1)
                       + " bytes"));
    EXPECT_TRUE(b.said("filedialog Save As unarmed")) << "the save dialog is shown again";
    EXPECT_TRUE(contains(a.windows(), "Waiting for request response..."));
    EXPECT_TRUE(contains(b.windows(), "Receiving File"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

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

TEST(QuilletBetweenNamespaces, EndsWithinTwoSecondsWithTwoChatWindowsOpen)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    ASSERT_TRUE(lab.addOwnAddress(kOwnSecond));
    PeerUdp carol(kOwn), dave(kOwnSecond);
    ASSERT_TRUE(carol.ok() && dave.ok());
    for (const char* how : {"Exit", "SIGTERM"}) {
        SCOPED_TRACE(how);
        Quillet q(lab, "192.0.2.1");
        ASSERT_TRUE(q.started());
        ASSERT_TRUE(q.online());
        // Two peers write; a datagram may be lost, so they write again until both windows show.
        const std::string shown = q.askUntil("windows", [&](const std::string& w) {
            carol.chat("carol", q.address(), "hello from carol");
            dave.chat("dave", q.address(), "hello from dave");
            return contains(w, "Chat With carol") && contains(w, "Chat With dave");
        });
        ASSERT_TRUE(contains(shown, "Chat With carol") && contains(shown, "Chat With dave")) << shown;

        const auto start = std::chrono::steady_clock::now();
        if (std::string(how) == "Exit")
            EXPECT_EQ(q.ask("trigger " + std::to_string(kExit)), "trigger " + std::to_string(kExit) + " ok");
        else
            q.process().signal(SIGTERM);
        const int status = q.process().finish(10s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, 0) << "the program ended by itself";
        EXPECT_LT(took, 2s) << "ended in "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        std::cout << how << " with two chat windows: gone in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    }
}

// One sender writes 100,000 lines of 1 KiB, 10,000 a second: one window, a bounded history, bounded
// memory, and a GUI that answers within a second all along.
TEST(QuilletUnderFlood, OneSenderWritesAHundredThousandLines)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    Quillet q(lab, "192.0.2.1");
    ASSERT_TRUE(q.started());
    ASSERT_TRUE(q.online());
    PeerUdp mallory(kOwn);
    ASSERT_TRUE(mallory.ok());
    const std::string title = "Chat With mallory";
    ASSERT_TRUE(contains(q.askUntil("windows", [&](const std::string& w) {
        mallory.chat("mallory", q.address(), "first");
        return contains(w, title);
    }), title));
    const long baseKib = rss_kib(q.process().pid());
    ASSERT_GT(baseKib, 0);

    Watch during;
    {
        const std::string filler(1000, 'x');
        Flood flood(100000, 10000, [&](int i) { mallory.chat("mallory", q.address(), std::to_string(i) + filler); });
        while (!flood.done()) {
            during.look(q);
            std::this_thread::sleep_for(200ms);
        }
    }
    // The flood has been shown: a last line arrives at the end of the history.
    const std::string tail = q.askUntil("tail " + title, [&](const std::string& t) {
        mallory.chat("mallory", q.address(), "the end");
        return t.ends_with("mallory:the end");
    }, 20s);
    ASSERT_TRUE(tail.ends_with("mallory:the end")) << tail.substr(0, 200);
    Watch after;
    for (int i = 0; i < 5; ++i)
        after.look(q);

    std::istringstream words(tail);
    std::string word, visible;
    int lines = 0;
    words >> word >> visible >> lines;
    EXPECT_EQ(lines, im_limits::ChatHistoryLines) << "the history keeps the newest lines";
    EXPECT_EQ(count_of(q.windows(), "Chat With"), 1u);
    expect_fared_well("one sender, 100000 lines", during, after, baseKib, kOneSenderMemoryBoundKib);
    EXPECT_EQ(q.exit(), 0);
}

// 5,000 senders with forged source addresses, each naming its own address, log in and write: the
// windows stop at their cap, the online list at its cap, memory stays bounded and the GUI answers.
TEST(QuilletUnderFlood, FiveThousandForgedSenders)
{
    ForgingLab lab;
    ASSERT_EQ(lab.start(), "");
    Quillet& q = *lab.quillet;
    ForgedUdp& forged = lab.forged;
    const long baseKib = rss_kib(q.process().pid());
    ASSERT_GT(baseKib, 0);

    // Senders spread over the free addresses of the lab's network, several names per address.
    const int senders = 5000;
    auto address_of = [](int i) { return "192.0.2." + std::to_string(10 + i % 240); };
    auto name_of = [](int i) { return "forged" + std::to_string(i); };
    Watch during;
    {
        Flood flood(senders * 2, 10000, [&](int i) {
            const int who = i / 2;
            const std::string from = address_of(who);
            forged.send(from, q.address(),
                        i % 2 == 0 ? im_datagram(IM_LOGIN, name_of(who), from)
                                   : im_datagram(IM_CHAT, name_of(who), from, "open a window " + std::string(900, 'w')));
        });
        while (!flood.done()) {
            during.look(q);
            std::this_thread::sleep_for(200ms);
        }
    }
    // Every window the cap allows has opened: the sign that the flood has been taken in.
    const std::string windows = q.askUntil("windows", [](const std::string& w) {
        return count_of(w, "Chat With forged") >= im_limits::ChatWindows;
    }, 20s);
    const std::set<std::string> users = q.users([](const auto& rows) { return rows.size() >= im_limits::OnlineRows; }, 20s);
    Watch after;
    for (int i = 0; i < 5; ++i)
        after.look(q);

    EXPECT_EQ(count_of(windows, "Chat With forged"), im_limits::ChatWindows) << "the windows stop at their cap";
    EXPECT_EQ(count_of(q.windows(), "Chat With forged"), im_limits::ChatWindows);
    EXPECT_EQ(users.size(), im_limits::OnlineRows) << "the online list stops at its cap";
    expect_fared_well("5000 forged senders", during, after, baseKib, kForgedSendersMemoryBoundKib);

    // A new peer still gets a window, in place of a forged sender's, with its line; the windows
    // stay at their bound. A datagram may be lost, so the peer writes again until it shows.
    PeerUdp carol(kOwn);
    ASSERT_TRUE(carol.ok());
    const std::string withCarol = q.askUntil("windows", [&](const std::string& w) {
        carol.chat("carol", q.address(), "hello after the flood");
        return contains(w, "Chat With carol");
    }, 20s);
    EXPECT_TRUE(contains(withCarol, "Chat With carol")) << "a new peer's window opens";
    EXPECT_EQ(count_of(withCarol, "Chat With "), im_limits::ChatWindows) << "the windows stay at their bound";
    const std::string carolLine = "#0000ff 10 carol:hello after the flood";
    EXPECT_TRUE(q.askUntil("chat Chat With carol", [&](const std::string& h) {
        carol.chat("carol", q.address(), "hello after the flood");
        return h.starts_with("chat 1 " + carolLine);
    }, 20s).starts_with("chat 1 " + carolLine)) << "with its line shown";
    EXPECT_EQ(q.exit(), 0);
}

// A peer writes three lines; then, with the windows full, hundreds of forged names a second write
// a line each. The peer keeps its window and lines, the names take over each other's windows, and
// one notice tells how many lines from how many senders went with the windows taken over.
TEST(QuilletUnderFlood, AConversationOutlastsAFloodOfNewNamesWhichIsToldInOneNotice)
{
    ForgingLab lab;
    ASSERT_EQ(lab.start(), "");
    Quillet& q = *lab.quillet;
    PeerUdp carol(kOwn);
    ASSERT_TRUE(carol.ok());
    const std::string title = "Chat With carol";
    for (const std::string line : {"one", "two", "three"}) {
        carol.chat("carol", q.address(), line);
        ASSERT_TRUE(q.askUntil("tail " + title, [&](const std::string& t) { return t.ends_with("carol:" + line); })
                        .ends_with("carol:" + line))
            << "the line " << line << " arrived";
    }

    // The other 63 windows open for the first names; each name after them takes one over. 200
    // names a second, ten at a time, so that the program's socket buffer loses none of them.
    const int names = 500;
    for (int i = 0; i < names; ++i) {
        const std::string from = "192.0.2." + std::to_string(10 + i % 240);
        lab.forged.send(from, q.address(), im_datagram(IM_CHAT, "forged" + std::to_string(i), from, "hello"));
        if (i % 10 == 9)
            std::this_thread::sleep_for(50ms);
    }
    // The notice comes up once the flood has passed.
    const std::string windows = q.askUntil("windows", [](const std::string& w) {
        return contains(w, "Chat Lines Dropped");
    }, 20s);
    EXPECT_EQ(q.ask("chat " + title),
              "chat 1 #0000ff 10 carol:one|#0000ff 10 carol:two|#0000ff 10 carol:three")
        << "the conversation keeps its window and lines";
    EXPECT_EQ(count_of(windows, "Chat With "), im_limits::ChatWindows);
    ASSERT_TRUE(contains(windows, "Chat Lines Dropped")) << "the notice comes up";
    EXPECT_EQ(count_of(windows, "Chat Lines Dropped"), 1u) << "one notice";
    const int lost = names - static_cast<int>(im_limits::ChatWindows - 1);
    EXPECT_EQ(q.ask("labels Chat Lines Dropped"),
              "labels " + std::to_string(lost) + " chat lines from " + std::to_string(lost) +
                  " senders were dropped: more lines and new senders came than the chat windows can hold.");
    EXPECT_EQ(q.exit(), 0);
}

// One sender writes without end while another peer writes one line, again now and then as a
// datagram may be lost: the other peer's window opens while the flood goes on. The flood stops
// once it has; at 10,000 lines a second it would go on for a minute.
TEST(QuilletUnderFlood, AnotherPeersWindowOpensWhileOneSenderFloods)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    ASSERT_TRUE(lab.addOwnAddress(kOwnSecond));
    Quillet q(lab, "192.0.2.1");
    ASSERT_TRUE(q.started());
    ASSERT_TRUE(q.online());
    PeerUdp mallory(kOwn), carol(kOwnSecond);
    ASSERT_TRUE(mallory.ok() && carol.ok());
    const std::string title = "Chat With mallory";
    ASSERT_TRUE(contains(q.askUntil("windows", [&](const std::string& w) {
        mallory.chat("mallory", q.address(), "first");
        return contains(w, title);
    }), title));

    const std::string filler(1000, 'x');
    Flood flood(600000, 10000, [&](int i) { mallory.chat("mallory", q.address(), std::to_string(i) + filler); });
    // Until the flood is well under way: the window has shown more lines than the hand-over holds.
    const auto shownLines = [](const std::string& tail) {
        std::istringstream words(tail);
        std::string word, visible;
        size_t lines = 0;
        words >> word >> visible >> lines;
        return lines;
    };
    ASSERT_GT(shownLines(q.askUntil("tail " + title, [&](const std::string& t) {
        return shownLines(t) > im_limits::ChatLinesInHandOver;
    }, 30s)), im_limits::ChatLinesInHandOver);
    ASSERT_FALSE(flood.done());

    const auto start = std::chrono::steady_clock::now();
    const std::string shown = q.askUntil("windows", [&](const std::string& w) {
        carol.chat("carol", q.address(), "hello during the flood");
        return contains(w, "Chat With carol");
    }, 30s);
    const bool floodWentOn = !flood.done();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    flood.stop();
    ASSERT_TRUE(contains(shown, "Chat With carol")) << "the other peer's window opens";
    EXPECT_TRUE(floodWentOn) << "while the flood goes on";
    EXPECT_TRUE(q.ask("chat Chat With carol").starts_with("chat 1 #0000ff 10 carol:hello during the flood"));
    EXPECT_EQ(count_of(q.windows(), "Chat With "), 2u);
    std::cout << "another peer during a one-sender flood: its window after " << took.count() << " ms\n";
    EXPECT_EQ(q.exit(), 0);
}

namespace {

// The descriptors a process holds open; 0 when they cannot be read.
size_t open_files_of(pid_t pid)
{
    std::error_code error;
    size_t n = 0;
    for (std::filesystem::directory_iterator i("/proc/" + std::to_string(pid) + "/fd", error), end; !error && i != end;
         i.increment(error))
        ++n;
    return n;
}

// This test process's own limit of open files raised to at least `least`, and restored at the end.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t least)
    {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        if (m_ok && m_saved.rlim_cur < least) {
            rlimit raised = m_saved;
            raised.rlim_cur = std::min(least, m_saved.rlim_max);
            m_ok = raised.rlim_cur >= least && ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
            m_changed = m_ok;
        }
    }
    ~OpenFileLimit()
    {
        if (m_changed)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
    bool m_changed = false;
};

// A whole file offer as a peer sends it.
std::string offer_request(const std::string& sender, const std::string& ip, const std::string& fileName)
{
    im_body body{};
    im_set_name(body, sender.data(), sender.size());
    im_set_ip(body, ip.data(), ip.size());
    im_set_content(body, fileName.data(), fileName.size());
    body.file_length = 25000;
    unsigned char packet[IM_MAX_PACKET];
    const size_t n = im_encode(IM_FILE_REQUEST, body, packet);
    return std::string(reinterpret_cast<char*>(packet), n);
}

// Whether a connection got the refusal of its offer: the answer with the reject byte, then the end.
bool refused(const LabConnections& c, size_t i)
{
    im_packet answer{};
    return c.state(i) == LabConnections::State::Closed && c.received(i).size() == IM_FILE_ANSWER_LENGTH
           && im_decode_tcp(reinterpret_cast<const unsigned char*>(c.received(i).data()), IM_FILE_ANSWER_LENGTH, &answer) == 0
           && answer.type == IM_FILE_ANSWER && static_cast<unsigned char>(answer.body.user_name[0]) == IM_ANSWER_REJECT;
}

}  // namespace

// 151 peer addresses each offer as many files as one address may hold open and leave the offers
// unanswered, against a Quillet that may hold 1,024 open files: the open offers stop at their
// bound, far from that limit, and every other offer is refused with an answer. A real peer's
// later offer is still shown, and the program ends on SIGTERM within two seconds.
TEST(QuilletUnderFlood, OffersLeftOpenFromManyAddressesUnderAnOpenFileLimit)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    ASSERT_TRUE(lab.addOwnAddress(kOwnSecond));
    const std::vector<std::string> addresses = lab.addOwnAddresses(10, 151);
    ASSERT_FALSE(addresses.empty()) << lab.error();
    const size_t perAddress = im_limits::OpenOffersPerAddress;
    OpenFileLimit ownLimit(4 * addresses.size() * perAddress);
    ASSERT_TRUE(ownLimit.ok()) << "the test cannot hold its own connections";
    const unsigned openFileLimit = 1024;
    Quillet q(lab, "192.0.2.1", {}, openFileLimit);
    ASSERT_TRUE(q.started());
    ASSERT_TRUE(q.online());
    ASSERT_TRUE(wait_until_listening(kOwnSecond, q.address(), IM_TCP_PORT, 5s));
    const size_t baseFiles = open_files_of(q.process().pid());
    ASSERT_GT(baseFiles, 0u);

    // A few addresses at a time, so that the listener reads every offer: what is tested here is
    // what becomes of offers once read.
    LabConnections attack;
    size_t peakFiles = 0;
    for (size_t first = 0; first < addresses.size(); first += 4) {
        for (size_t a = first; a < std::min(first + 4, addresses.size()); ++a)
            for (size_t k = 0; k < perAddress; ++k)
                attack.open(addresses[a], q.address(), IM_TCP_PORT,
                            offer_request("mallory", addresses[a], "offer" + std::to_string(k) + ".bin"));
        attack.settle(100ms, 2s);
        peakFiles = std::max(peakFiles, open_files_of(q.process().pid()));
    }
    attack.settle(1s, 10s);
    peakFiles = std::max(peakFiles, open_files_of(q.process().pid()));
    size_t refusals = 0, unanswered = 0;
    for (size_t i = 0; i < attack.size(); ++i) {
        refusals += refused(attack, i);
        unanswered += attack.state(i) == LabConnections::State::Open && attack.received(i).empty();
    }
    const size_t shown = count_of(q.askUntil("windows", [&](const std::string& w) {
        return count_of(w, "Receiving File") == unanswered;
    }), "Receiving File");
    std::cout << attack.size() << " offers: " << shown << " shown, " << refusals << " refused, "
              << attack.count(LabConnections::State::Closed) - refusals << " closed unanswered; open files "
              << baseFiles << " before, " << peakFiles << " at most\n";
    EXPECT_EQ(attack.count(LabConnections::State::Connecting) + attack.count(LabConnections::State::Failed), 0u)
        << "every connection was taken";
    EXPECT_EQ(refusals + unanswered, attack.size()) << "an offer not shown is refused with an answer";
    EXPECT_EQ(shown, unanswered) << "every offer left open is shown";
    EXPECT_EQ(shown, im_limits::open_offers_within(openFileLimit)) << "the open offers fill their bound and stop there";
    EXPECT_LT(peakFiles, openFileLimit / 2) << "the program keeps well clear of its open-file limit";
    Watch after;
    for (int i = 0; i < 5; ++i)
        after.look(q);
    EXPECT_EQ(after.unanswered, 0);
    EXPECT_LT(after.slowest, 1s) << "the program answers the user";

    // A real peer's offer is shown, and refused when the program ends.
    LabConnections carol;
    carol.open(kOwnSecond, q.address(), IM_TCP_PORT, offer_request("carol", kOwnSecond, "report.pdf"));
    carol.settle(1s, 5s);
    EXPECT_EQ(carol.state(0), LabConnections::State::Open);
    EXPECT_TRUE(contains(q.askUntil("labels Receiving File", [](const std::string& l) {
        return contains(l, "report.pdf,From User:,carol");
    }), "report.pdf,From User:,carol")) << "the real peer's offer is shown";

    const auto start = std::chrono::steady_clock::now();
    q.process().signal(SIGTERM);
    const int status = q.process().finish(20s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(status, 0) << "the program ended by itself";
    EXPECT_LT(took, 2s) << "ended in " << took.count() << " ms";
    std::cout << "SIGTERM after the offers: gone in " << took.count() << " ms\n";
    carol.settle(1s, 5s);
    EXPECT_TRUE(refused(carol, 0)) << "the open offer is refused at the end";
}

// Peers at 200 addresses each offer a file and leave the offers unanswered; then they close their
// connections, as a flood's sender does when it stops. Every dialog of a gone peer closes and its
// place is free, so real peers offering one after another each keep their offer.
TEST(QuilletUnderFlood, OffersWithdrawnAfterAFloodCloseTheirDialogsAndFreeTheirPlaces)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const std::vector<std::string> addresses = lab.addOwnAddresses(10, 200);
    ASSERT_FALSE(addresses.empty()) << lab.error();
    const std::vector<std::string> reals = {kOwn, kOwnSecond, "192.0.2.252"};
    for (size_t i = 1; i < reals.size(); ++i)
        ASSERT_TRUE(lab.addOwnAddress(reals[i]));
    OpenFileLimit ownLimit(4 * addresses.size());
    ASSERT_TRUE(ownLimit.ok()) << "the test cannot hold its own connections";
    Quillet q(lab, "192.0.2.1");
    ASSERT_TRUE(q.started());
    ASSERT_TRUE(q.online());
    ASSERT_TRUE(wait_until_listening(kOwnSecond, q.address(), IM_TCP_PORT, 5s));

    LabConnections flood;
    for (size_t first = 0; first < addresses.size(); first += 10) {
        for (size_t a = first; a < std::min(first + 10, addresses.size()); ++a)
            flood.open(addresses[a], q.address(), IM_TCP_PORT, offer_request("mallory", addresses[a], "flood.bin"));
        flood.settle(100ms, 2s);
    }
    flood.settle(1s, 10s);
    const size_t bound = im_limits::open_offers_within(1024);
    ASSERT_EQ(count_of(q.askUntil("windows", [&](const std::string& w) { return count_of(w, "Receiving File") == bound; }),
                       "Receiving File"),
              bound)
        << "the flood's offers fill the bound";

    flood.closeAll();
    const std::string after = q.askUntil("windows", [](const std::string& w) { return !contains(w, "Receiving File"); });
    EXPECT_EQ(count_of(after, "Receiving File"), 0u) << "the dialogs of gone peers close";

    // Real peers offer one after another; each offer stays until the user answers it.
    LabConnections real;
    for (size_t i = 0; i < reals.size(); ++i) {
        real.open(reals[i], q.address(), IM_TCP_PORT,
                  offer_request("carol" + std::to_string(i), reals[i], "report" + std::to_string(i) + ".pdf"));
        real.settle(1s, 5s);
    }
    real.settle(2s, 5s);
    const std::string shown = q.askUntil("windows", [&](const std::string& w) {
        return count_of(w, "Receiving File") == reals.size();
    });
    EXPECT_EQ(count_of(shown, "Receiving File"), reals.size()) << "every real peer's offer is shown";
    const std::string labels = q.ask("labels Receiving File");
    for (size_t i = 0; i < reals.size(); ++i) {
        EXPECT_EQ(real.state(i), LabConnections::State::Open) << "the offer of " << reals[i] << " stays open";
        EXPECT_TRUE(real.received(i).empty()) << "and unanswered";
        EXPECT_TRUE(contains(labels, "report" + std::to_string(i) + ".pdf,From User:,carol" + std::to_string(i)))
            << labels;
    }
    EXPECT_EQ(q.exit(), 0);
}
