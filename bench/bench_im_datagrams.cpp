// LOGIN/LOGOUT and CHAT datagrams per second through the messaging engine between two network
// namespaces, against a plain UDP receiver of the same datagrams over the same link. Run inside a
// private network namespace (make bench does).
//   bench_im_datagrams [seconds per run]
// The program also plays its own parts in the namespaces it makes:
//   bench_im_datagrams engine-receive <address> | plain-receive | send <from> <to> <kind> <seconds>
#include "MessagingEngine.h"
#include "NetnsLab.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kPlainPort = "6267";

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Counts the events the engine hands out; each stands for one datagram handled.
class CountingEvents : public MessagingEvents {
public:
    std::atomic<long long> events{0};
    void onlineChanged(bool online) override { say(std::string("online ") + (online ? "1" : "0")); }
    void userAdded(const OnlineUser&) override { ++events; }
    void userRemoved(const OnlineUser&) override { ++events; }
    void chatReceived(const OnlineUser&, const std::string&) override { ++events; }
    void failed(const std::string& message) override { say("failed " + message); }
};

// Waits for "report" on the input, then prints what was counted.
void report_on_request(const std::function<long long()>& count)
{
    std::string line;
    while (std::getline(std::cin, line) && line != "report") {
    }
    say("count " + std::to_string(count()));
}

int engine_receive(const std::string& address)
{
    CountingEvents events;
    MessagingSettings settings;
    settings.userName = "bench";
    settings.localAddress = address;
    settings.keepAliveInterval = 3600s;
    MessagingEngine engine(events, settings);
    engine.start();
    report_on_request([&] { return events.events.load() - 1; });  // less the own login
    engine.stop();
    return 0;
}

int plain_receive()
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(std::atoi(kPlainPort)));
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return 1;
    std::atomic<long long> count{0};
    std::thread reader([&] {
        std::vector<unsigned char> buffer(IM_UDP_BUFFER);
        for (;;) {
            ssize_t n = ::recv(s, buffer.data(), buffer.size(), 0);
            if (n < 0)
                break;
            if (n == 0)
                break;  // the empty datagram that ends the run
            ++count;
        }
    });
    say("listening 1");
    report_on_request([&] { return count.load(); });
    ::shutdown(s, SHUT_RDWR);
    reader.join();
    ::close(s);
    return 0;
}

// Sends for `seconds`: LOGIN and LOGOUT in turn, or CHAT lines; prints how many went out.
int send(const std::string& from, const std::string& to, const std::string& kind, double seconds)
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    im_body body{};
    im_set_name(body, "peer", 4);
    im_set_ip(body, from.data(), from.size());
    const std::string line = "a chat line of the usual length, some forty bytes";
    im_set_content(body, line.data(), line.size());
    unsigned char login[IM_MAX_PACKET], logout[IM_MAX_PACKET], chat[IM_MAX_PACKET];
    const size_t nLogin = im_encode(IM_LOGIN, body, login);
    const size_t nLogout = im_encode(IM_LOGOUT, body, logout);
    const size_t nChat = im_encode(IM_CHAT, body, chat);
    long long sent = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (int i = 0; i < 256; ++i) {
            int total = 0;
            int r;
            if (kind == "chat")
                r = mylib_socket_udp_send_all(s, chat, static_cast<int>(nChat), &total, -1, to.c_str(), IM_UDP_PORT);
            else if (sent % 2 == 0)
                r = mylib_socket_udp_send_all(s, login, static_cast<int>(nLogin), &total, -1, to.c_str(), IM_UDP_PORT);
            else
                r = mylib_socket_udp_send_all(s, logout, static_cast<int>(nLogout), &total, -1, to.c_str(), IM_UDP_PORT);
            if (r == 0)
                ++sent;
        }
    }
    say("sent " + std::to_string(sent));
    ::close(s);
    return 0;
}

struct Figures {
    long long sent = -1;
    long long received = -1;
};

Figures run(NetnsLab& lab, const std::string& self, bool engine, const std::string& kind, double seconds,
            int round)
{
    const std::string to = "198.51.100." + std::to_string(10 + 2 * round);
    const std::string from = "198.51.100." + std::to_string(11 + 2 * round);
    Figures f;
    auto receiver = engine ? lab.start(to, {self, "engine-receive", to}) : lab.start(to, {self, "plain-receive"});
    if (!receiver || receiver->waitFor(engine ? "online" : "listening") != (engine ? "online 1" : "listening 1"))
        return f;
    std::this_thread::sleep_for(200ms);
    auto sender = lab.start(from, {self, "send", from, to, kind, std::to_string(seconds)});
    const std::string sent = sender ? sender->waitFor("sent ", 120s) : "";
    std::this_thread::sleep_for(300ms);  // what is still queued is counted too
    receiver->send("report");
    const std::string count = receiver->waitFor("count ", 30s);
    if (!sent.empty() && !count.empty()) {
        f.sent = std::atoll(sent.c_str() + 5);
        f.received = std::atoll(count.c_str() + 6);
    }
    receiver->finish();
    if (sender)
        sender->finish();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "engine-receive" && argc > 2)
        return engine_receive(argv[2]);
    if (mode == "plain-receive")
        return plain_receive();
    if (mode == "send" && argc > 5)
        return send(argv[2], argv[3], argv[4], std::atof(argv[5]));

    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    NetnsLab lab;
    if (!lab.ok()) {
        std::fprintf(stderr, "bench_im_datagrams: %s\n", lab.error().c_str());
        return 1;
    }
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::printf("Messaging datagrams between two network namespaces, %.1f s per run, sender at full speed\n", seconds);
    std::printf("%-26s %14s %14s %14s\n", "receiver", "sent/s", "handled/s", "handled %");
    int round = 0;
    for (const std::string kind : {"login-logout", "chat"}) {
        for (bool engine : {true, false}) {
            Figures f = run(lab, self, engine, kind, seconds, round++);
            const std::string what = std::string(engine ? "engine " : "plain UDP ") + kind;
            if (f.sent < 0) {
                std::printf("%-26s %14s\n", what.c_str(), "failed");
                continue;
            }
            std::printf("%-26s %14.0f %14.0f %13.1f%%\n", what.c_str(), f.sent / seconds, f.received / seconds,
                        f.sent ? 100.0 * f.received / f.sent : 0.0);
        }
    }
    return 0;
}
