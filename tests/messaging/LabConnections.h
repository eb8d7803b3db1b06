// Connections from the test's own addresses to a program in a lab namespace, made without
// blocking so that a listener that stops taking connections cannot stall the test: each sends its
// bytes as soon as it is connected and keeps what comes back until the program closes it.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class LabConnections {
public:
    enum class State { Connecting, Open, Closed, Failed };

    LabConnections() = default;
    ~LabConnections();
    LabConnections(const LabConnections&) = delete;
    LabConnections& operator=(const LabConnections&) = delete;

    // Starts a connection from `from` (one of the test's own addresses) to `to`:`port` that sends
    // `bytes` once connected; its index.
    size_t open(const std::string& from, const std::string& to, int port, std::string bytes = {});
    // Closes connection `i` and starts it again from the same address with the same bytes.
    void reopen(size_t i);
    // Closes every connection (each is then Closed).
    void closeAll();

    // Connects, sends and reads for `wait`; true when any connection changed its state or
    // received bytes.
    bool serve(std::chrono::milliseconds wait);
    // Serves until nothing has changed for `quiet`, or `limit` has passed.
    void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

    size_t size() const { return m_connections.size(); }
    State state(size_t i) const { return m_connections[i].state; }
    const std::string& received(size_t i) const { return m_connections[i].received; }
    // The connections in `state`.
    size_t count(State state) const;

private:
    struct Connection {
        std::string from;
        std::string to;
        int port = 0;
        std::string bytes;
        size_t sent = 0;
        std::string received;
        int fd = -1;
        State state = State::Connecting;
    };
    void start(Connection& c);
    bool sendSome(Connection& c);
    std::vector<Connection> m_connections;
};

// Waits until `to`:`port` takes a connection from `from`, for at most `limit`: a program's listener
// may start a moment after the program says it is online. The connection is closed at once.
bool wait_until_listening(const std::string& from, const std::string& to, int port, std::chrono::milliseconds limit);
