// Binds to port 0 on 127.0.0.1 and reads back the port the kernel chose.
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener()
{
    // SOCK_CLOEXEC keeps the listening socket out of programs that the test later execs.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // sin_port stays 0, so bind takes a free port chosen by the kernel.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // Any failing step closes the socket before throwing; getsockname writes the chosen port back
    // into sa.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 8) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    // ntohs turns the port from network byte order into a plain number.
    m_port = ntohs(sa.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    ::close(m_fd);
}

int LoopbackListener::accept() const
{
    // The accepted socket is close-on-exec too; the caller owns it and must close it.
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}
