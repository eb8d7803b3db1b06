// Send By IM between two network namespaces against nc sending the same file over the same link:
// both sides whole processes, the version read from a real store file and written to a real file
// on the same file system, in alternating order. Run inside a private network namespace (make
// bench does).
//   bench_transfer [MiB...]            default: 64 1024
// The program also plays its own parts in the namespaces it makes:
//   bench_transfer receive <address> <file>   the messaging engine's listener takes one offer and
//                                             saves it as <file>; "received <outcome>" when done
//   bench_transfer send <to> <store base> <bytes>   sends the version at the start of <base>.cag
//   bench_transfer run [--go] [--in F] [--out F] [--listen P] -- argv...
//                                             starts argv (with --go: after "waiting", once "go"
//                                             comes on the input) with its input and output on
//                                             files; "ready" once port P listens, "exited <code>"
//                                             when argv ends
#include "BenchSupport.h"
#include "BenchTable.h"
#include "FileTransfer.h"
#include "HostEvents.h"
#include "NetnsLab.h"
#include "VersionStream.h"

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kPlainPort = 7000;
constexpr auto kTransferTimeout = 300s;

// True once a socket in this network namespace listens on TCP `port` (read from /proc/net/tcp,
// which shows this namespace's sockets only); false after `timeout`.
bool wait_listening(int port, std::chrono::milliseconds timeout)
{
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            // "  sl  local_address rem_address   st ...": state 0A is LISTEN.
            char address[64] = {}, remote[64] = {}, state[8] = {};
            if (std::sscanf(line.c_str(), "%*s %63s %63s %7s", address, remote, state) == 3
                && std::string(address).ends_with(local) && std::string(state) == "0A")
                return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Takes one offer through the engine's listener and receives it as the program does.
class OneFile : public HostEvents {
public:
    explicit OneFile(std::string target) : m_target(std::move(target)) {}
    ~OneFile() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool fileOffered(const FileOffer& offer) override
    {
        std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            return false;
        m_thread = std::thread([this, offer] {
            transfer::Control control;
            control.setState(transfer::Running);
            transfer::Events none;
            const bool answered = transfer::answer_offer(offer.socket, true) == MYLIB_SOCKET_OK;
            const transfer::ReceiveOutcome outcome =
                transfer::receive_file({offer.socket, offer.fileName, offer.length, m_target}, control, none);
            say(std::string("received ")
                + (answered && outcome == transfer::ReceiveOutcome::Completed ? "completed" : "failed"));
        });
        return true;
    }

private:
    std::string m_target;
    std::mutex m_mutex;
    std::thread m_thread;
};

int receive(const std::string& address, const std::string& target)
{
    OneFile events(target);
    MessagingSettings settings;
    settings.localAddress = address;
    MessagingEngine engine(events, settings);
    engine.start();
    say(wait_listening(IM_TCP_PORT, 10s) ? "ready" : "not listening");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    engine.stop();
    return 0;
}

// Sends the version at the start of <base>.cag, read from the file while it goes out, as Send By
// IM sends a stored version.
int send(const std::string& to, const std::string& base, int32_t bytes)
{
    dbm_entry version;
    version.start = 0;
    version.len = bytes;
    VersionStream stream(base, version);
    if (!stream.ok())
        return 1;
    transfer::SendJob job{to, IM_TCP_PORT, "bench", "version.bin", bytes,
                          [&stream](int64_t offset, char* buffer, int size) { return stream.read(offset, buffer, size); }};
    transfer::Control control;
    control.setState(transfer::Running);
    transfer::Events none;
    return transfer::send_file(job, control, none) == transfer::SendOutcome::Completed ? 0 : 1;
}

// Starts a program the same way for both sides, with its input and output on files.
int run(int argc, char** argv)
{
    bool go = false;
    std::string in = "/dev/null", out = "/dev/null";
    int listen = 0;
    int i = 2;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string a = argv[i];
        if (a == "--go")
            go = true;
        else if (a == "--in" && i + 1 < argc)
            in = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--listen" && i + 1 < argc)
            listen = std::atoi(argv[++i]);
    }
    if (i + 1 >= argc)
        return 2;
    char** program = argv + i + 1;
    if (go) {
        say("waiting");
        std::string line;
        while (std::getline(std::cin, line) && line != "go") {
        }
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a listening nc would otherwise wait on for ever
        const int input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0)
            ::_exit(126);
        ::execvp(program[0], program);
        ::_exit(127);
    }
    if (listen > 0)
        say(wait_listening(listen, 10s) ? "ready" : "not listening");
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    say("exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128));
    return 0;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_transfer: %s\n", what.c_str());
    std::exit(1);
}

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        if (::access((dirs.substr(at, colon - at) + "/" + program).c_str(), X_OK) == 0)
            return true;
        at = colon + 1;
    }
    return false;
}

void write_random_file(const std::string& path, long long bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    std::mt19937_64 random(42);
    for (long long written = 0; written < bytes && out;) {
        for (uint64_t& word : block)
            word = random();
        const long long n = std::min<long long>(bytes - written, static_cast<long long>(block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), n);
        written += n;
    }
    out.close();
    if (!out)
        fail("cannot write " + path);
}

// One transfer between two fresh namespaces: the receiver is started and listening, the sender
// waits for "go"; the time runs from "go" until the receiving side says the file is written.
class Bench {
public:
    Bench(NetnsLab& lab, std::string self, std::string folder, long long bytes)
        : m_lab(lab), m_self(std::move(self)), m_folder(std::move(folder)), m_bytes(bytes)
    {
    }

    std::string source() const { return m_folder + "/version.cag"; }
    std::string target() const { return m_folder + "/received"; }

    double ours()
    {
        const std::string to = next_address(), from = next_address();
        auto receiver = m_lab.start(to, {m_self, "receive", to, target()});
        if (!receiver || receiver->waitFor("ready") != "ready")
            fail("the Send By IM receiver did not start: " + m_lab.error());
        auto sender = m_lab.start(from, {m_self, "run", "--go", "--", m_self, "send", to, m_folder + "/version",
                                         std::to_string(m_bytes)});
        const double took = timed(*sender, [&] { return receiver->waitFor("received ", kTransferTimeout); },
                                  "received completed");
        receiver->send("quit");
        receiver->finish();
        finish_sender(*sender, "Send By IM");
        return took;
    }

    double nc()
    {
        const std::string to = next_address(), from = next_address();
        auto receiver = m_lab.start(to, {m_self, "run", "--out", target(), "--listen", std::to_string(kPlainPort),
                                         "--", "nc", "-d", "-l", std::to_string(kPlainPort)});
        if (!receiver || receiver->waitFor("ready") != "ready")
            fail("nc did not listen: " + m_lab.error());
        auto sender = m_lab.start(from, {m_self, "run", "--go", "--in", source(), "--", "nc", "-N", to,
                                         std::to_string(kPlainPort)});
        const double took =
            timed(*sender, [&] { return receiver->waitFor("exited ", kTransferTimeout); }, "exited 0");
        receiver->finish();
        finish_sender(*sender, "nc");
        return took;
    }

    // Before every step: the file of the step before is gone and its writes are on disk.
    void between()
    {
        std::error_code ec;
        std::filesystem::remove(target(), ec);
        bench::settle();
    }

private:
    std::string next_address() { return "198.51.100." + std::to_string(10 + m_hosts++ % 200); }

    double timed(LabProcess& sender, const std::function<std::string()>& done, const std::string& expected)
    {
        // The sender's namespace is set up before the clock starts.
        if (sender.waitFor("waiting") != "waiting")
            fail("the sender did not start");
        std::string said;
        const double took = bench::seconds([&] {
            sender.send("go");
            said = done();
        });
        if (said != expected)
            fail("a transfer ended with \"" + said + "\"");
        std::error_code ec;
        if (static_cast<long long>(std::filesystem::file_size(target(), ec)) != m_bytes)
            fail("the received file does not have the size sent");
        return took;
    }

    static void finish_sender(LabProcess& sender, const std::string& what)
    {
        if (sender.waitFor("exited ", kTransferTimeout) != "exited 0")
            fail(what + " sender failed");
        sender.finish();
    }

    NetnsLab& m_lab;
    std::string m_self;
    std::string m_folder;
    long long m_bytes;
    int m_hosts = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // A part ends with the benchmark that started it, should that stop on a failure.
    if (mode == "receive" || mode == "send" || mode == "run")
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (mode == "receive" && argc == 4)
        return receive(argv[2], argv[3]);
    if (mode == "send" && argc == 5)
        return send(argv[2], argv[3], static_cast<int32_t>(std::atoll(argv[4])));
    if (mode == "run")
        return run(argc, argv);

    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {64, 1024};
    if (!on_path("nc"))
        fail("nc is not installed (Debian: netcat-openbsd; scripts/install-deps.sh installs it)");
    NetnsLab lab;
    if (!lab.ok())
        fail(lab.error());
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        fail("cannot find this program");
    // A real file system, not a memory one, for the version sent and the file received.
    char pattern[] = "/var/tmp/bench_transfer.XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder)
        fail("cannot make a folder under /var/tmp");
    bench::remove_at_exit(folder);

    std::printf("Send By IM against nc, one file between two network namespaces over veth and a bridge;\n"
                "both sides whole processes, read from disk and written to disk (not synced), alternating\n");
    for (const long long mib : sizes) {
        const long long bytes = mib * 1024 * 1024;
        if (bytes <= 0 || bytes > INT32_MAX)
            fail("a size must be 1 to 2047 MiB");
        Bench bench(lab, self, folder, bytes);
        write_random_file(bench.source(), bytes);
        bench.between();
        bench::read_buffered(bench.source());  // both senders read it from the page cache
        const int runs = mib >= 512 ? 5 : 7;
        bench::Spread ours, peer;
        bench::alternate(runs, [&] { return bench.ours(); }, [&] { return bench.nc(); }, ours, peer,
                         [&] { bench.between(); });
        const double mb = static_cast<double>(bytes) / 1e6;
        std::printf("  %lld MiB: Send By IM %.0f MB/s, nc %.0f MB/s (medians of %d)\n", mib, mb / ours.median,
                    mb / peer.median, runs);
        bench::table_row("Send By IM, " + std::to_string(mib) + " MiB file to file over veth", ours, "nc", peer);
        std::filesystem::remove(bench.source());
    }
    return 0;
}
