// The messaging threads. Every wait polls the run's wake descriptor too, so stop() ends them at
// once; every socket a run opens is closed by that run.
#include "MessagingEngine.h"

#include "debug_print.h"

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

const char* const IM_UDP_FAILED_MESSAGE =
    "Can not create udp listen port,the function of chatting by IM is disfunction!";
const char* const IM_TCP_FAILED_MESSAGE =
    "Can not create tcp listen port,the function of sending file by IM is disfunction!";
const char* const IM_KEEPALIVE_FAILED_MESSAGE = "Send login packet error!";

namespace {

std::string dotted(const in_addr& a)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string field_text(const char* field, size_t room)
{
    return std::string(field, strnlen(field, room));
}

unsigned interface_holding(const std::string& address)
{
    unsigned index = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    for (ifaddrs* i = list; i && index == 0; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET
            && dotted(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr) == address)
            index = if_nametoindex(i->ifa_name);
    freeifaddrs(list);
    return index;
}

}  // namespace

std::string im_login_name()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

bool im_find_local_address(std::string* address, unsigned* interfaceIndex)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        *address = dotted(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr);
        *interfaceIndex = if_nametoindex(i->ifa_name);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

// One run of the messaging thread and the threads it starts.
struct MessagingEngine::Run {
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stopping{false};
    // Set by stop(): the run ends because the program asked, so its failures are no news. A run
    // that ends by itself still reports every failure it met.
    std::atomic<bool> stoppedByCaller{false};
    std::atomic<bool> finished{false};
    std::mutex sleepMutex;
    std::condition_variable sleeper;
    std::thread listener;
    std::thread keepAlive;

    ~Run()
    {
        if (wake >= 0)
            ::close(wake);
    }
    void requestStop()
    {
        {
            std::lock_guard lock(sleepMutex);
            stopping = true;
        }
        sleeper.notify_all();
        uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }
    // Sleeps up to `interval`; false when woken to stop.
    bool sleepFor(std::chrono::milliseconds interval)
    {
        std::unique_lock lock(sleepMutex);
        return !sleeper.wait_for(lock, interval, [this] { return stopping.load(); });
    }
};

MessagingEngine::MessagingEngine(MessagingEvents& events, MessagingSettings settings)
    : m_events(events), m_settings(std::move(settings))
{
}

MessagingEngine::~MessagingEngine()
{
    stop();
}

void MessagingEngine::start()
{
    std::lock_guard life(m_lifecycle);
    if (m_run && !m_run->finished && !m_run->stopping)
        return;
    if (m_runThread.joinable())
        m_runThread.join();  // a run that failed and ended, or is ending, by itself
    auto run = std::make_shared<Run>();
    {
        std::lock_guard lock(m_mutex);
        m_run = run;
    }
    m_runThread = std::thread(&MessagingEngine::runThread, this, run);
}

void MessagingEngine::stop()
{
    std::lock_guard life(m_lifecycle);
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(m_mutex);
        run = m_run;
    }
    if (!run)
        return;
    sendUdp(IM_LOGOUT, m_settings.broadcastAddress.c_str());  // nothing when there is no socket
    run->stoppedByCaller = true;
    run->requestStop();
    if (m_runThread.joinable())
        m_runThread.join();
    m_online = false;
    std::lock_guard lock(m_mutex);
    m_run.reset();
}

bool MessagingEngine::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_run && !m_run->finished;
}

std::string MessagingEngine::userName() const
{
    std::lock_guard lock(m_mutex);
    return m_userName;
}

std::string MessagingEngine::localAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_localAddress;
}

std::vector<OnlineUser> MessagingEngine::onlineUsers() const
{
    std::lock_guard lock(m_mutex);
    return m_users;
}

int MessagingEngine::sendChat(const std::string& ip, const std::string& text)
{
    if (!mylib_is_dotted_ipv4(ip.c_str()))
        return EINVAL;
    return sendUdp(IM_CHAT, ip.c_str(), &text);
}

int MessagingEngine::sendUdp(uint32_t type, const char* address, const std::string* content)
{
    std::lock_guard lock(m_mutex);  // the socket stays open while it is used
    if (m_udpSocket == MYLIB_INVALID_SOCKET)
        return -1;
    im_body body{};
    im_set_name(body, m_userName.data(), m_userName.size());
    im_set_ip(body, m_localAddress.data(), m_localAddress.size());
    if (content)
        im_set_content(body, content->data(), content->size());
    unsigned char packet[IM_MAX_PACKET];
    size_t n = im_encode(type, body, packet);
    return mylib_socket_udp_send_all_from(m_udpSocket, packet, static_cast<int>(n), nullptr, IM_TIMEOUT,
                                          address, m_settings.udpPort, m_source);
}

void MessagingEngine::runThread(std::shared_ptr<Run> run)
{
    std::string name = m_settings.userName.empty() ? im_login_name() : m_settings.userName;
    std::string address = m_settings.localAddress;
    unsigned interfaceIndex = 0;
    bool hasAddress = address.empty() ? im_find_local_address(&address, &interfaceIndex)
                                      : (interfaceIndex = interface_holding(address), true);
    {
        std::lock_guard lock(m_mutex);
        m_userName = name;
        m_localAddress = hasAddress ? address : std::string();
        m_source = mylib_udp_source{};
        inet_pton(AF_INET, address.c_str(), &m_source.address);
        m_source.interfaceIndex = interfaceIndex;
    }
    if (!hasAddress) {
        m_online = false;
        m_events.onlineChanged(false);
        run->finished = true;
        return;
    }

    run->listener = std::thread(&MessagingEngine::listenThread, this, run);

    mylib_socket_t udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(m_settings.udpPort));
    int on = 1;
    if (udp < 0 || ::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0
        || ::setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        debug_print("udp socket failed: %d\n", errno);
        if (udp >= 0)
            ::close(udp);
        failRun(*run);
        return;
    }
    int sendBuffer = 65536;
    ::setsockopt(udp, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    {
        std::lock_guard lock(m_mutex);
        m_udpSocket = udp;
    }
    if (run->stopping)
        return endRun(*run);
    if (sendUdp(IM_LOGIN, m_settings.broadcastAddress.c_str()) != MYLIB_SOCKET_OK) {
        failRun(*run);
        return;
    }
    m_online = true;
    m_events.onlineChanged(true);
    run->keepAlive = std::thread(&MessagingEngine::keepAliveThread, this, run);
    receiveLoop(*run);
    endRun(*run);
}

void MessagingEngine::failRun(Run& run)
{
    // The run is over before the user hears of it, so Login can start the next one at once.
    bool stopped = run.stoppedByCaller;
    endRun(run);
    if (!stopped)
        m_events.failed(IM_UDP_FAILED_MESSAGE);
}

void MessagingEngine::endRun(Run& run)
{
    run.requestStop();
    if (run.listener.joinable())
        run.listener.join();
    if (run.keepAlive.joinable())
        run.keepAlive.join();
    {
        std::lock_guard lock(m_mutex);
        if (m_udpSocket != MYLIB_INVALID_SOCKET)
            ::close(m_udpSocket);
        m_udpSocket = MYLIB_INVALID_SOCKET;
    }
    run.finished = true;
}

void MessagingEngine::receiveLoop(Run& run)
{
    std::vector<unsigned char> buffer(IM_UDP_BUFFER);
    mylib_socket_t udp;
    {
        std::lock_guard lock(m_mutex);
        udp = m_udpSocket;
    }
    while (!run.stopping) {
        pollfd fds[2] = {{udp, POLLIN, 0}, {run.wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        // Drain what is waiting; the socket does not block.
        for (int i = 0; i < 64 && !run.stopping; ++i) {
            int size = static_cast<int>(buffer.size());
            sockaddr_in from{};
            int result = mylib_socket_udp_recv_from(udp, buffer.data(), &size, 0, &from);
            if (result == EAGAIN || result == EWOULDBLOCK)
                break;
            if (result != MYLIB_SOCKET_OK)
                continue;  // an empty or failed datagram: read the next
            im_packet packet;
            if (im_decode_udp(buffer.data(), static_cast<size_t>(size), &packet) == 0)
                handleDatagram(packet, from);
        }
    }
}

void MessagingEngine::handleDatagram(const im_packet& packet, const sockaddr_in& from)
{
    if (packet.type != IM_LOGIN && packet.type != IM_LOGOUT && packet.type != IM_CHAT)
        return;
    OnlineUser user{field_text(packet.body.user_name, sizeof packet.body.user_name),
                    field_text(packet.body.user_ip, sizeof packet.body.user_ip)};
    // A sender speaks only for its own address.
    if (!mylib_is_dotted_ipv4(user.ip.c_str()) || user.ip != dotted(from.sin_addr))
        return;
    if (packet.type == IM_CHAT) {
        m_events.chatReceived(user, field_text(packet.body.content, sizeof packet.body.content));
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find(m_users.begin(), m_users.end(), user);
        if (packet.type == IM_LOGIN && found == m_users.end()) {
            size_t fromAddress = std::count_if(m_users.begin(), m_users.end(),
                                               [&](const OnlineUser& u) { return u.ip == user.ip; });
            if (fromAddress < m_settings.rowsPerAddress && m_users.size() < m_settings.rows) {
                m_users.push_back(user);
                changed = true;
            }
        } else if (packet.type == IM_LOGOUT && found != m_users.end()) {
            m_users.erase(found);
            changed = true;
        }
    }
    if (changed) {
        if (packet.type == IM_LOGIN)
            m_events.userAdded(user);
        else
            m_events.userRemoved(user);
    }
}

void MessagingEngine::keepAliveThread(std::shared_ptr<Run> run)
{
    while (!run->stopping) {
        if (sendUdp(IM_LOGIN, m_settings.broadcastAddress.c_str()) != MYLIB_SOCKET_OK) {
            if (!run->stopping)
                m_events.failed(IM_KEEPALIVE_FAILED_MESSAGE);
            return;
        }
        if (!run->sleepFor(m_settings.keepAliveInterval))
            return;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// An accepted connection waiting for its first packet.
struct PendingConnection {
    mylib_socket_t socket;
    in_addr_t peer;
    Clock::time_point taken;      // when it was accepted
    Clock::time_point deadline;   // for its whole first packet
    std::vector<unsigned char> bytes;
    size_t need = 4;
};

// Connections accepted in one turn of the listener, so that a stream of new ones cannot keep it
// from reading the offers of those it holds.
constexpr int AcceptsPerTurn = 64;

// How long the listener leaves new connections waiting in the queue once the program has run out
// of descriptors, rather than trying again at once and spinning on the same failure.
constexpr std::chrono::milliseconds NoDescriptorPause{100};

// The connections of `pending` from `peer`.
size_t held_by(const std::vector<PendingConnection>& pending, in_addr_t peer)
{
    return static_cast<size_t>(
        std::count_if(pending.begin(), pending.end(), [peer](const PendingConnection& c) { return c.peer == peer; }));
}

// Where a new connection from `from` goes in `pending` (oldest first): pending.end() when there is
// room; a connection to close to make room; nothing when none may be closed. Only a connection
// idle for `grace` since it was taken is closed, so that a peer that sends its request a moment
// after connecting is not closed for others that connect as fast as connections are closed. An
// address holding its share gives up its own oldest such connection; when every slot is taken,
// the address holding the most gives up its oldest such one, so a host with few connections
// keeps them while others hold more.
std::optional<std::vector<PendingConnection>::iterator> room_for(std::vector<PendingConnection>& pending,
                                                                 in_addr_t from, size_t most, size_t mostPerAddress,
                                                                 Clock::time_point now, Clock::duration grace)
{
    auto idle = [now, grace](const PendingConnection& c) { return now - c.taken >= grace; };
    if (held_by(pending, from) >= mostPerAddress) {
        const auto own = std::find_if(pending.begin(), pending.end(),
                                      [&](const PendingConnection& c) { return c.peer == from && idle(c); });
        return own == pending.end() ? std::nullopt : std::optional(own);
    }
    if (pending.size() < most)
        return pending.end();
    auto victim = pending.end();
    size_t victimHolds = 0;
    for (auto c = pending.begin(); c != pending.end(); ++c) {
        if (!idle(*c))
            continue;
        const size_t holds = held_by(pending, c->peer);
        if (holds > victimHolds) {  // the first, so the oldest, of the address holding the most
            victim = c;
            victimHolds = holds;
        }
    }
    return victim == pending.end() ? std::nullopt : std::optional(victim);
}

// Milliseconds from `now` to `then` for poll(2), rounded up; 0 when it has passed.
long long millis_until(Clock::time_point now, Clock::time_point then)
{
    return std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1);
}

enum class Arrival { Waiting, Whole, Ended };

// Reads without blocking what has arrived of a connection's first packet: Whole once all of it is
// in `bytes`; Ended when the peer closed the connection, a read failed or the length is refused.
Arrival read_arrived(PendingConnection& c)
{
    for (;;) {
        const size_t have = c.bytes.size();
        c.bytes.resize(c.need);
        const ssize_t n = ::recv(c.socket, c.bytes.data() + have, c.need - have, 0);
        if (n <= 0) {
            c.bytes.resize(have);
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Arrival::Waiting : Arrival::Ended;
        }
        c.bytes.resize(have + static_cast<size_t>(n));
        if (c.bytes.size() < c.need)
            continue;
        const long size = im_tcp_packet_size(c.bytes.data(), c.bytes.size());
        if (size < 0)
            return Arrival::Ended;  // a length past the body buffer: read no further
        if (static_cast<size_t>(size) <= c.bytes.size())
            return Arrival::Whole;
        c.need = static_cast<size_t>(size);
    }
}

}  // namespace

void MessagingEngine::listenThread(std::shared_ptr<Run> run)
{
    mylib_socket_t listener = MYLIB_INVALID_SOCKET;
    if (mylib_socket_listen(&listener, m_settings.tcpPort, 100) != MYLIB_SOCKET_OK) {
        // Reported even when the UDP side failed too and the run is already ending.
        if (!run->stoppedByCaller)
            m_events.failed(IM_TCP_FAILED_MESSAGE);
        return;
    }
    mylib_socket_set_nonblocking(listener, true);
    std::vector<PendingConnection> pending;
    auto drop = [](PendingConnection& c) {
        mylib_socket_close(c.socket);
        c.socket = MYLIB_INVALID_SOCKET;
    };
    // Reads what has arrived; a whole first packet is handed on when it is an offer and the
    // connection dropped otherwise. False while the connection still waits for its packet.
    auto serve = [&](PendingConnection& c) {
        const Arrival arrival = read_arrived(c);
        if (arrival == Arrival::Waiting)
            return false;
        im_packet packet;
        if (arrival == Arrival::Whole && im_decode_tcp(c.bytes.data(), c.bytes.size(), &packet) == 0
            && packet.type == IM_FILE_REQUEST) {
            FileOffer offer{field_text(packet.body.content, sizeof packet.body.content),
                            field_text(packet.body.user_name, sizeof packet.body.user_name),
                            packet.body.file_length, c.socket};
            mylib_socket_set_nonblocking(c.socket, false);
            if (m_events.fileOffered(offer)) {
                c.socket = MYLIB_INVALID_SOCKET;  // handed on
                return true;
            }
            send_file_answer(c.socket, IM_ANSWER_REJECT);
        }
        drop(c);
        return true;
    };
    auto acceptingAgain = Clock::time_point{};
    const size_t most = m_settings.pendingConnections;
    const size_t mostPerAddress = m_settings.pendingConnectionsPerAddress;
    // Closes what must give way so that `c` fits into `pending`, and puts it there; false, with
    // nothing closed, when no waiting connection may be closed yet. The one chosen is read first:
    // when its whole request has arrived in the meantime, it is handed on, and so makes the room.
    auto place = [&](PendingConnection& c, Clock::time_point now) {
        const auto grace = m_settings.waitingConnectionGrace;
        auto room = room_for(pending, c.peer, most, mostPerAddress, now, grace);
        for (; room && *room != pending.end(); room = room_for(pending, c.peer, most, mostPerAddress, now, grace)) {
            if (!serve(**room))
                drop(**room);
            pending.erase(*room);
        }
        if (room)
            pending.push_back(std::move(c));
        return room.has_value();
    };
    // The newest connection, taken while no waiting one could give way and without its request
    // yet: it has a moment for its request, or for a waiting one to pass its grace, and no other
    // connection is taken meanwhile; then it is the one refused.
    std::optional<PendingConnection> newest;
    auto newestEnd = [this](const PendingConnection& c) {
        return std::min(c.taken + m_settings.newestConnectionGrace, c.deadline);
    };

    while (!run->stopping) {
        auto now = Clock::now();
        const bool accepting = now >= acceptingAgain && !newest;
        std::vector<pollfd> fds{{run->wake, POLLIN, 0}, {accepting ? listener : -1, POLLIN, 0}};
        long long wait = now >= acceptingAgain ? -1 : millis_until(now, acceptingAgain);
        auto until = [&](Clock::time_point then) {
            const long long left = millis_until(now, then);
            wait = wait < 0 ? left : std::min(wait, left);
        };
        for (const PendingConnection& c : pending) {
            fds.push_back({c.socket, POLLIN, 0});
            until(c.deadline);
            if (newest)
                until(c.taken + m_settings.waitingConnectionGrace);   // it may then give way to the newest
        }
        if (newest) {
            fds.push_back({newest->socket, POLLIN, 0});
            until(newestEnd(*newest));
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(wait)) < 0)
            continue;
        if (fds[0].revents)
            break;
        now = Clock::now();

        for (size_t i = 0; i < pending.size(); ++i) {
            PendingConnection& c = pending[i];
            if ((fds[i + 2].revents && serve(c)) || c.socket == MYLIB_INVALID_SOCKET)
                continue;
            if (now >= c.deadline)
                drop(c);  // whatever part of its packet came
        }
        std::erase_if(pending, [](const PendingConnection& c) { return c.socket == MYLIB_INVALID_SOCKET; });

        if (newest) {
            if ((fds.back().revents && serve(*newest)) || place(*newest, now))
                newest.reset();
            else if (now >= newestEnd(*newest)) {
                drop(*newest);  // refused: no request came, and no waiting connection gave way
                newest.reset();
            }
        }

        if (fds[1].revents) {
            for (int accepted = 0; accepted < AcceptsPerTurn && !newest; ++accepted) {
                sockaddr_in peer{};
                socklen_t peerSize = sizeof peer;
                int s = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (s < 0) {
                    // Out of descriptors, the connection waits in the queue until some are free.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        acceptingAgain = now + NoDescriptorPause;
                    break;  // nothing more waiting, or a failed accept: poll again
                }
                const in_addr_t from = peer.sin_addr.s_addr;
                if (most == 0 || mostPerAddress == 0) {
                    ::close(s);
                    continue;
                }
                // The new connection takes the place of one idle past its grace rather than being
                // turned away.
                PendingConnection c{s, from, now, now + m_settings.firstPacketTimeout, {}, 4};
                if (place(c, now) || serve(c))
                    continue;  // placed, or its request had come and it is handed on
                // No waiting connection may give way. From an address holding its share, the new
                // connection is refused at once, so that one host's connections cost no other
                // peer any time; otherwise it has its moment.
                if (held_by(pending, from) >= mostPerAddress)
                    drop(c);
                else
                    newest = std::move(c);
            }
        }
    }
    if (newest)
        drop(*newest);
    for (PendingConnection& c : pending)
        drop(c);
    mylib_socket_close(listener);
}
