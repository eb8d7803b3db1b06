// The messaging engine: presence broadcast and keep-alive, the online-user list, chat lines and the
// file-offer listener, on worker threads that hand everything to the program through events.
#pragma once
#include "MessagingLimits.h"
#include "im_packet.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One row of the online-user list: a user name heard in a login, and the address it came from.
struct OnlineUser {
    std::string name;
    std::string ip;
    bool operator==(const OnlineUser&) const = default;
};

// A peer's offer of a file, read from an accepted connection.
struct FileOffer {
    std::string fileName;
    std::string sender;
    int32_t length = 0;
    mylib_socket_t socket = MYLIB_INVALID_SOCKET;  // the accepted connection, blocking
};

// What the engine tells the program. Called on the engine's worker threads, with data by value;
// an implementation hands it on to its own thread and never blocks long.
class MessagingEvents {
public:
    virtual ~MessagingEvents() = default;
    virtual void onlineChanged(bool online) = 0;
    virtual void userAdded(const OnlineUser& user) = 0;
    virtual void userRemoved(const OnlineUser& user) = 0;
    virtual void chatReceived(const OnlineUser& from, const std::string& text) = 0;
    // A message for the user, captioned "ERROR".
    virtual void failed(const std::string& message) = 0;
    // True when the offer was taken (the socket then belongs to the taker); false lets the engine
    // reject the offer and close the connection.
    virtual bool fileOffered(const FileOffer&) { return false; }
};

struct MessagingSettings {
    std::string userName;                    // empty: the login name
    std::string localAddress;                // empty: the first interface that is up, not loopback, IPv4
    std::string broadcastAddress = "255.255.255.255";
    int udpPort = IM_UDP_PORT;
    int tcpPort = IM_TCP_PORT;
    std::chrono::milliseconds keepAliveInterval{50000};
    std::chrono::milliseconds firstPacketTimeout = im_limits::FirstPacketTimeout;
    std::chrono::milliseconds waitingConnectionGrace = im_limits::WaitingConnectionGrace;
    std::chrono::milliseconds newestConnectionGrace = im_limits::NewestConnectionGrace;
    size_t rowsPerAddress = im_limits::OnlineRowsPerAddress;
    size_t rows = im_limits::OnlineRows;
    size_t pendingConnections = im_limits::PendingConnections;
    size_t pendingConnectionsPerAddress = im_limits::PendingConnectionsPerAddress;
};

extern const char* const IM_UDP_FAILED_MESSAGE;
extern const char* const IM_TCP_FAILED_MESSAGE;
extern const char* const IM_KEEPALIVE_FAILED_MESSAGE;

// The login name of the user running the program.
std::string im_login_name();

// The first interface that is up, not loopback and IPv4: its dotted address and index. False when
// there is none.
bool im_find_local_address(std::string* address, unsigned* interfaceIndex);

class MessagingEngine {
public:
    explicit MessagingEngine(MessagingEvents& events, MessagingSettings settings = {});
    ~MessagingEngine();
    MessagingEngine(const MessagingEngine&) = delete;
    MessagingEngine& operator=(const MessagingEngine&) = delete;

    // Starts a run of the messaging thread unless one is going: user name, address, listener,
    // UDP socket, login broadcast, keep-alive, receive loop. A failed run ends by itself and
    // closes its sockets, so start() may try again.
    void start();
    // Broadcasts the logout when the UDP socket exists, then wakes, stops and joins every thread
    // and closes every socket.
    void stop();

    bool isOnline() const { return m_online.load(); }
    // True while a run's receive loop is going or its start is under way.
    bool isRunning() const;
    std::string userName() const;
    std::string localAddress() const;
    std::vector<OnlineUser> onlineUsers() const;

    // Sends one chat line to a peer's address; the text is cut to one packet's content at a
    // character boundary. 0, or the socket routine's code (-1 when there is no UDP socket).
    int sendChat(const std::string& ip, const std::string& text);

private:
    struct Run;
    void runThread(std::shared_ptr<Run> run);
    void keepAliveThread(std::shared_ptr<Run> run);
    void listenThread(std::shared_ptr<Run> run);
    void receiveLoop(Run& run);
    void handleDatagram(const im_packet& packet, const sockaddr_in& from);
    int sendUdp(uint32_t type, const char* address, const std::string* content = nullptr);
    void endRun(Run& run);
    void failRun(Run& run);

    MessagingEvents& m_events;
    const MessagingSettings m_settings;

    mutable std::mutex m_mutex;           // guards everything below but m_online
    std::string m_userName;
    std::string m_localAddress;
    mylib_udp_source m_source;
    mylib_socket_t m_udpSocket = MYLIB_INVALID_SOCKET;
    std::vector<OnlineUser> m_users;
    std::shared_ptr<Run> m_run;
    std::thread m_runThread;
    std::atomic<bool> m_online{false};
    std::mutex m_lifecycle;               // one start or stop at a time
};
