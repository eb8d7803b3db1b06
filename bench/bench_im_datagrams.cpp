// What the receiving side spends on LOGIN/LOGOUT and CHAT datagrams: the messaging engine against a
// plain UDP receiver that reads and decodes the same datagrams, each a process in its own network
// namespace, fed the same paced datagrams from a sender in another one. The figure is the
// receiver's CPU time per datagram it read. Run inside a
// private network namespace (make bench does).
//   bench_im_datagrams [datagrams per run]
// The program also plays its own parts in the namespaces it makes:
//   bench_im_datagrams engine-receive <address> | plain-receive
//       "ready" when listening; on "start" the count and CPU time start from zero, on "report"
//       "count <handled> cpu <seconds>"
//   bench_im_datagrams send <from> <to> <login-logout|chat> <count>   "sent <count>" when done
#include "BenchTable.h"
#include "HostEvents.h"
#include "NetnsLab.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The sender's pace: small bursts at a steady rate well below what either receiver handles, so
// that a receiver's default socket buffer holds what comes while it waits to be scheduled. The
// sender keeps time by spinning, as a sleep on a busy machine lasts far longer than asked.
constexpr int kBurst = 8;
constexpr auto kBurstInterval = 500us;
constexpr int kRuns = 7;

// User and system CPU seconds this process has used.
double cpu_seconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

// The bytes waiting in and the datagrams the kernel dropped from the UDP socket on the messaging
// port in this network namespace (from /proc/net/udp, which shows this namespace's sockets only).
struct SocketState {
    long long queued = -1;
    long long drops = -1;
};

SocketState socket_state()
{
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", IM_UDP_PORT);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    SocketState state;
    while (std::getline(table, line)) {
        // sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        char address[64] = {};
        unsigned long long rxQueue = 0;
        long long drops = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %*s %*s %*x:%llx %*s %*s %*s %*s %*s %*s %*s %lld", address, &rxQueue,
                        &drops) == 3
            && std::string(address).ends_with(local)) {
            state.queued = static_cast<long long>(rxQueue);
            state.drops = drops;
        }
    }
    return state;
}

// Answers "start" and "report" on the input until it ends.
void serve_requests(std::atomic<long long>& handled)
{
    double startCpu = cpu_seconds();
    long long startDrops = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "start") {
            handled = 0;
            startCpu = cpu_seconds();
            startDrops = socket_state().drops;
            say("started");
        } else if (line == "report") {
            const SocketState state = socket_state();
            char text[160];
            std::snprintf(text, sizeof text, "count %lld dropped %lld queued %lld cpu %.6f", handled.load(),
                          state.drops - startDrops, state.queued, cpu_seconds() - startCpu);
            say(text);
        }
    }
}

// Counts the events the engine hands out; each stands for one datagram handled.
class CountingEvents : public HostEvents {
public:
    std::atomic<long long> handled{0};
    void userAdded(const OnlineUser&) override { ++handled; }
    void userRemoved(const OnlineUser&) override { ++handled; }
    void chatReceived(const OnlineUser&, const std::string&) override { ++handled; }
};

int engine_receive(const std::string& address)
{
    CountingEvents events;
    MessagingSettings settings;
    settings.userName = "bench";
    settings.localAddress = address;
    settings.keepAliveInterval = 3600s;  // no keep-alive of its own during a run
    MessagingEngine engine(events, settings);
    engine.start();
    // Ready once the engine has heard its own login, which would otherwise be counted in the run.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (events.handled == 0 && engine.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    say(events.handled > 0 ? "ready" : "not online");
    serve_requests(events.handled);
    engine.stop();
    return 0;
}

// The least a receiver of these datagrams does: read each one and decode it.
int plain_receive()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(IM_UDP_PORT));
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        say("not listening");
        return 1;
    }
    std::atomic<long long> handled{0};
    std::thread reader([&] {
        std::vector<unsigned char> buffer(IM_UDP_BUFFER);
        for (;;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t n =
                ::recvfrom(s, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n <= 0)
                break;  // shut down
            im_packet packet;
            if (im_decode_udp(buffer.data(), static_cast<size_t>(n), &packet) == 0
                && (packet.type == IM_LOGIN || packet.type == IM_LOGOUT || packet.type == IM_CHAT))
                ++handled;
        }
    });
    say("ready");
    serve_requests(handled);
    ::shutdown(s, SHUT_RDWR);
    reader.join();
    ::close(s);
    return 0;
}

// Sends `count` datagrams at the pace above: LOGIN and LOGOUT in turn, or CHAT lines.
int send(const std::string& from, const std::string& to, const std::string& kind, long long count)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    im_body body{};
    im_set_name(body, "peer", 4);
    im_set_ip(body, from.data(), from.size());
    const std::string line = "a chat line of the usual length, some forty bytes";
    im_set_content(body, line.data(), line.size());
    unsigned char login[IM_MAX_PACKET], logout[IM_MAX_PACKET], chat[IM_MAX_PACKET];
    const int nLogin = static_cast<int>(im_encode(IM_LOGIN, body, login));
    const int nLogout = static_cast<int>(im_encode(IM_LOGOUT, body, logout));
    const int nChat = static_cast<int>(im_encode(IM_CHAT, body, chat));
    long long sent = 0;
    auto next = std::chrono::steady_clock::now();
    while (sent < count) {
        for (int i = 0; i < kBurst && sent < count; ++i) {
            int total = 0;
            const bool chatting = kind == "chat";
            const unsigned char* datagram = chatting ? chat : sent % 2 == 0 ? login : logout;
            const int size = chatting ? nChat : sent % 2 == 0 ? nLogin : nLogout;
            if (mylib_socket_udp_send_all(s, datagram, size, &total, -1, to.c_str(), IM_UDP_PORT) != 0)
                return 1;
            ++sent;
        }
        next += kBurstInterval;
        while (std::chrono::steady_clock::now() < next) {
        }
    }
    say("sent " + std::to_string(sent));
    ::close(s);
    return 0;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_im_datagrams: %s\n", what.c_str());
    std::exit(1);
}

// One run: a fresh receiver and sender, each in its own namespace. The receiver's CPU seconds,
// scaled to `count` datagrams: on a busy machine the kernel drops a few while a receiver waits to
// be scheduled, so the figure is per datagram the receiver read. `dropped` adds up the drops.
double run(NetnsLab& lab, const std::string& self, bool engine, const std::string& kind, long long count,
           long long& dropped)
{
    static int hosts = 0;
    const std::string what = engine ? "the engine" : "the plain receiver";
    const std::string to = "198.51.100." + std::to_string(10 + hosts++ % 200);
    const std::string from = "198.51.100." + std::to_string(10 + hosts++ % 200);
    auto receiver = engine ? lab.start(to, {self, "engine-receive", to}) : lab.start(to, {self, "plain-receive"});
    if (!receiver || receiver->waitFor("ready") != "ready")
        fail(what + " did not start: " + lab.error());
    receiver->send("start");
    if (receiver->waitFor("started").empty())
        fail(what + " did not start counting");
    auto sender = lab.start(from, {self, "send", from, to, kind, std::to_string(count)});
    if (!sender || sender->waitFor("sent ", 120s) != "sent " + std::to_string(count))
        fail("the sender failed");
    // What is still queued is read too: ask until the socket is empty and the count stays put.
    long long handled = -1, drops = 0, queued = -1, before = -2;
    double cpu = 0;
    for (int attempt = 0; attempt < 200 && (queued != 0 || handled != before); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(20ms);
        before = handled;
        receiver->send("report");
        const std::string report = receiver->waitFor("count ", 10s);
        if (std::sscanf(report.c_str(), "count %lld dropped %lld queued %lld cpu %lf", &handled, &drops, &queued,
                        &cpu) != 4 || queued < 0)
            fail(what + " did not report");
    }
    receiver->finish();
    sender->finish();
    const long long received = count - drops;
    if (queued != 0 || received < count / 2)
        fail(what + " read " + std::to_string(received) + " of " + std::to_string(count) + " " + kind + " datagrams");
    // Every datagram read is one event, but for a LOGOUT whose LOGIN was dropped.
    if (kind == "chat" || !engine ? handled != received : handled > received)
        fail(what + " handled " + std::to_string(handled) + " of the " + std::to_string(received) + " " + kind
             + " datagrams it read");
    dropped += drops;
    return cpu * static_cast<double>(count) / static_cast<double>(received);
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
        return send(argv[2], argv[3], argv[4], std::atoll(argv[5]));

    const long long count = argc > 1 ? std::atoll(argv[1]) : 10000;
    if (count <= 0)
        fail("the number of datagrams must be positive");
    NetnsLab lab;
    if (!lab.ok())
        fail(lab.error());
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        fail("cannot find this program");
    std::printf("Receiving side of %lld messaging datagrams between two network namespaces, %d per burst;\n"
                "receiver CPU time (user + system) of the whole process, alternating, %d runs\n",
                count, kBurst, kRuns);
    for (const std::string kind : {"login-logout", "chat"}) {
        bench::Spread ours, peer;
        long long oursDropped = 0, peerDropped = 0;
        bench::alternate(kRuns, [&] { return run(lab, self, true, kind, count, oursDropped); },
                         [&] { return run(lab, self, false, kind, count, peerDropped); }, ours, peer);
        std::printf("  %-13s engine %.2f us, plain receiver %.2f us per datagram (medians); dropped by the"
                    " kernel in all runs: %lld and %lld\n",
                    kind.c_str(), ours.median / count * 1e6, peer.median / count * 1e6, oursDropped, peerDropped);
        const std::string what = kind == "chat" ? "CHAT" : "LOGIN/LOGOUT";
        bench::table_row("engine receives " + std::to_string(count) + " " + what + " datagrams (receiver CPU)",
                         ours, "plain UDP recv + decode", peer);
    }
    return 0;
}
