// Non-blocking connects, sends and reads driven by poll(2).
#include "LabConnections.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Closed and Failed connections may still hold an open descriptor, so each non-negative one is
// closed here.
LabConnections::~LabConnections()
{
    for (Connection& c : m_connections)
        if (c.fd >= 0)
            ::close(c.fd);
}

// The connection is started before it is stored, and the index stays valid because nothing removes
// entries.
size_t LabConnections::open(const std::string& from, const std::string& to, int port, std::string bytes)
{
    Connection c;
    c.from = from;
    c.to = to;
    c.port = port;
    c.bytes = std::move(bytes);
    start(c);
    m_connections.push_back(std::move(c));
    return m_connections.size() - 1;
}

// Clearing `sent` and `received` makes the same bytes go out again from the start; start then
// decides the new state.
void LabConnections::reopen(size_t i)
{
    Connection& c = m_connections[i];
    if (c.fd >= 0)
        ::close(c.fd);
    c.fd = -1;
    c.sent = 0;
    c.received.clear();
    start(c);
}

// Closed connections are skipped by serve, and reopen can still start them again.
void LabConnections::closeAll()
{
    for (Connection& c : m_connections) {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
        c.state = State::Closed;
    }
}

void LabConnections::start(Connection& c)
{
    // Failed is set first, so each early return (a bad address, a failed socket or bind, or a
    // connect error other than EINPROGRESS) leaves the connection Failed.
    c.state = State::Failed;
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(c.port));
    if (inet_pton(AF_INET, c.from.c_str(), &local.sin_addr) != 1 || inet_pton(AF_INET, c.to.c_str(), &remote.sin_addr) != 1)
        return;
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Binding to `from` makes the connection come from that address.
    if (c.fd < 0 || ::bind(c.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return;
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        c.state = State::Open;
        sendSome(c);
    } else if (errno == EINPROGRESS) {
        c.state = State::Connecting;
    }
}

// Returns true only when some bytes went out: false when everything is sent, the socket would
// block or the send fails. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool LabConnections::sendSome(Connection& c)
{
    if (c.sent == c.bytes.size())
        return false;
    const ssize_t n = ::send(c.fd, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0)
        c.sent += static_cast<size_t>(n);
    return n > 0;
}

bool LabConnections::serve(std::chrono::milliseconds wait)
{
    // `which` maps each poll slot back to its connection's index. Connecting entries wait for
    // POLLOUT, the end of the connect; Open entries wait for POLLIN, plus POLLOUT while bytes
    // remain to send.
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        const Connection& c = m_connections[i];
        if (c.state == State::Connecting)
            fds.push_back({c.fd, POLLOUT, 0});
        else if (c.state == State::Open)
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.sent < c.bytes.size() ? POLLOUT : 0)), 0});
        else
            continue;
        which.push_back(i);
    }
    // With nothing to poll it still waits, so settle's clock moves on.
    if (fds.empty()) {
        std::this_thread::sleep_for(wait);
        return false;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0)
        return false;
    bool changed = false;
    for (size_t k = 0; k < fds.size(); ++k) {
        if (!fds[k].revents)
            continue;
        Connection& c = m_connections[which[k]];
        if (c.state == State::Connecting) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            c.state = error == 0 ? State::Open : State::Failed;
            if (c.state == State::Open)
                sendSome(c);
            changed = true;
            continue;
        }
        if (fds[k].revents & POLLOUT)
            changed |= sendSome(c);
        if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                c.received.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                c.state = State::Closed;
            changed = true;
        }
    }
    return changed;
}

void LabConnections::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    // `lastChange` moves on with each change; serve waits at most 50 ms, so both limits are
    // checked that often.
    const auto start = std::chrono::steady_clock::now();
    auto lastChange = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastChange >= quiet || now - start >= limit)
            return;
        if (serve(std::chrono::milliseconds(50)))
            lastChange = std::chrono::steady_clock::now();
    }
}

size_t LabConnections::count(State state) const
{
    size_t n = 0;
    for (const Connection& c : m_connections)
        n += c.state == state;
    return n;
}

// Each try uses a new probe, which its destructor closes. A refused connect ends Failed and is
// retried 50 ms later, and a probe still connecting at the deadline gives false.
bool wait_until_listening(const std::string& from, const std::string& to, int port, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        LabConnections probe;
        probe.open(from, to, port);
        while (probe.state(0) == LabConnections::State::Connecting && std::chrono::steady_clock::now() < deadline)
            probe.serve(std::chrono::milliseconds(50));
        if (probe.state(0) == LabConnections::State::Open)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
