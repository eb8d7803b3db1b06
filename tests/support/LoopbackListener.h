// A listening TCP socket on a free loopback port, for tests that play a peer.
#pragma once

class LoopbackListener {
public:
    // Throws std::runtime_error when no loopback port can be had.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return m_fd; }
    int port() const { return m_port; }
    // The next connection, blocking; -1 on failure.
    int accept() const;

private:
    int m_fd = -1;
    int m_port = 0;
};
