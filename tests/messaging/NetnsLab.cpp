// Creates the namespaces with unshare(2) and the links with ip(8).
#include "NetnsLab.h"
#include "ProcessRun.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ip(8) with an argument vector; its exit code.
int ip(const std::vector<std::string>& args)
{
    // Prepends the program name so callers pass only the ip subcommand, and reduces the run to its
    // exit status, where zero means success.
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv).exitCode;
}

}  // namespace

// Takes ownership of the child's stdin write end and stdout read end; the reader thread is started
// last so it never touches an uninitialised member.
LabProcess::LabProcess(pid_t pid, int input, int output)
    : m_pid(pid), m_input(input), m_output(output)
{
    // Started once every member it uses exists.
    m_reader = std::thread(&LabProcess::readLines, this);
}

LabProcess::~LabProcess()
{
    // Closing stdin and reaping the child, killing it after five seconds, comes before the join so
    // the reader can reach end of file; the output descriptor is closed only after the reader
    // stops using it.
    finish(std::chrono::seconds(5));
    if (m_reader.joinable())
        m_reader.join();
    ::close(m_output);
}

void LabProcess::readLines()
{
    // Holds bytes after the last newline; text left here at end of file is dropped, so reading
    // "a\nb" then EOF yields only "a".
    std::string partial;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Lines are appended under the mutex that waitFor and lines use, and every chunk wakes all
        // waiters.
        std::lock_guard lock(m_mutex);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                m_lines.push_back(partial);
                partial.clear();
            } else {
                partial += buffer[i];
            }
        }
        m_arrived.notify_all();
    }
    // End of file or a read error is published under the lock so waitFor stops blocking on a
    // stream that can no longer grow.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_arrived.notify_all();
}

void LabProcess::send(const std::string& line)
{
    std::string l = line + "\n";
    // After finish sets m_input to -1 this does nothing; the write result is ignored and a short
    // write is not retried.
    if (m_input >= 0)
        (void)!::write(m_input, l.data(), l.size());
}

std::string LabProcess::waitFor(const std::string& prefix, std::chrono::milliseconds timeout)
{
    // m_read is a cursor shared by all calls, so lines skipped while searching for one prefix are
    // consumed and never matched by a later call.
    std::unique_lock lock(m_mutex);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (m_read < m_lines.size()) {
            const std::string& l = m_lines[m_read++];
            // rfind at position 0 is a starts-with test.
            if (l.rfind(prefix, 0) == 0)
                return l;
        }
        // Once closed, or when the deadline passes, lines that arrived meanwhile get one more scan
        // before an empty string is returned.
        if (m_closed || m_arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (m_read < m_lines.size())
                continue;
            return {};
        }
    }
}

std::vector<std::string> LabProcess::lines() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy of every line, including those waitFor has already consumed.
    return m_lines;
}

void LabProcess::signal(int number)
{
    // Skipped once the child is reaped, so a reused pid is never signalled.
    if (!m_exited)
        ::kill(m_pid, number);
}

// Polls every 20 ms, returning the exit code or -1 for a signal death or a forced kill; a call
// after the child is reaped returns 0.
int LabProcess::finish(std::chrono::milliseconds timeout)
{
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_exited)
        return 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_exited = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_exited = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> with_open_file_limit(unsigned openFiles, std::vector<std::string> argv)
{
    const std::string limit = std::to_string(openFiles);
    // For openFiles 64 the result begins "/usr/bin/prlimit", "--nofile=64:64", "--", followed by
    // the original argv.
    argv.insert(argv.begin(), {"/usr/bin/prlimit", "--nofile=" + limit + ":" + limit, "--"});
    return argv;
}

NetnsLab::NetnsLab(const std::string& ownAddress)
{
    static int labs = 0;
    // Unique per process and per lab, such as "tb1234x1" for the second lab in process 1234.
    m_bridge = "tb" + std::to_string(::getpid()) + "x" + std::to_string(labs++);
    if (ip({"link", "add", "name", m_bridge, "type", "bridge"}) != 0) {
        m_error = "cannot create a bridge in this network namespace (ip link add ... type bridge failed); "
                  "the test needs CAP_NET_ADMIN inside a private namespace (run it through scripts/netns.sh)";
        // Clearing the name makes the destructor, addOwnAddress and addOwnAddresses skip the
        // bridge.
        m_bridge.clear();
        return;
    }
    if (!ownAddress.empty() && ip({"addr", "add", ownAddress + "/24", "dev", m_bridge}) != 0)
        m_error = "cannot give the bridge the address " + ownAddress;
    if (ip({"link", "set", m_bridge, "up"}) != 0)
        m_error = "cannot bring the bridge up";
}

NetnsLab::~NetnsLab()
{
    if (!m_bridge.empty())
        ip({"link", "del", m_bridge});
}

bool NetnsLab::addOwnAddress(const std::string& address)
{
    return !m_bridge.empty() && ip({"addr", "add", address + "/24", "dev", m_bridge}) == 0;
}

std::vector<std::string> NetnsLab::addOwnAddresses(int first, int count)
{
    std::vector<std::string> added;
    for (int host = first; host < first + count; ++host) {
        added.push_back("192.0.2." + std::to_string(host));
        if (!addOwnAddress(added.back())) {
            m_error = "cannot give the bridge the address " + added.back();
            return {};
        }
    }
    return added;
}

// A forked child unshares its network namespace and reports through ready, then blocks on go while
// the parent creates a veth pair whose eth0 end moves into the child's namespace by pid; only then
// does the script configure eth0, wait up to 100 × 0.05 s for carrier, and exec argv.
std::unique_ptr<LabProcess> NetnsLab::start(const std::string& address, const std::vector<std::string>& argv)
{
    if (!ok())
        return nullptr;
    std::string veth = m_bridge + "v" + std::to_string(m_count++);
    std::string script =
        "address=$1; shift\n"
        "ip link set lo up || exit 97\n"
        "if [ -n \"$address\" ]; then\n"
        "  ip addr add \"$address/24\" dev eth0 && ip link set eth0 up || exit 98\n"
        "  i=0; while [ $i -lt 100 ] && ! ip -o link show eth0 | grep -q LOWER_UP; do sleep 0.05; i=$((i+1)); done\n"
        "fi\n"
        "exec \"$@\"\n";
    // "lab" becomes $0 and the address $1, which the script shifts off before exec.
    std::vector<std::string> args{"/bin/sh", "-c", script, "lab", address};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int toChild[2], fromChild[2], ready[2], go[2];
    // Close-on-exec keeps these pipes out of the exec'd program; dup2 leaves descriptors 0 and 1
    // inheritable.
    if (::pipe2(toChild, O_CLOEXEC) || ::pipe2(fromChild, O_CLOEXEC) || ::pipe2(ready, O_CLOEXEC)
        || ::pipe2(go, O_CLOEXEC)) {
        m_error = "cannot make pipes";
        return nullptr;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        char status = ::unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        char goOn = 0;
        (void)!::read(go[0], &goOn, 1);
        // Exit code 96 marks a failed unshare or a parent that refused to continue.
        if (status != 'y' || goOn != 'y')
            ::_exit(96);
        ::execv(cargs[0], cargs.data());
        ::_exit(95);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(ready[1]);
    ::close(go[0]);
    char status = 'n';
    (void)!::read(ready[0], &status, 1);
    ::close(ready[0]);
    bool linked = status == 'y';
    // Without an address no veth is made and the namespace has only loopback.
    if (linked && !address.empty()) {
        linked = ip({"link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", std::to_string(pid)}) == 0
                 && ip({"link", "set", veth, "master", m_bridge}) == 0
                 && ip({"link", "set", veth, "up"}) == 0;
    }
    char goOn = linked ? 'y' : 'n';
    (void)!::write(go[1], &goOn, 1);
    ::close(go[1]);
    if (!linked) {
        m_error = status == 'y' ? "cannot join a new network namespace to the bridge with a veth pair"
                                : "cannot create a network namespace (unshare(CLONE_NEWNET) failed)";
        // The child has been told to stop and exits with 96, so this wait returns promptly.
        int ignored;
        ::waitpid(pid, &ignored, 0);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return nullptr;
    }
    return std::make_unique<LabProcess>(pid, toChild[1], fromChild[0]);
}
