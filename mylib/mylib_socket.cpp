// Socket routines over POSIX sockets: poll for readiness, close-on-exec sockets, no SIGPIPE on send.
#include "mylib_socket.h"

#include "debug_print.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool fill_address(sockaddr_in* sa, const char* address, int port)
{
    std::memset(sa, 0, sizeof *sa);
    sa->sin_family = AF_INET;
    sa->sin_port = htons(static_cast<uint16_t>(port));
    return address && inet_pton(AF_INET, address, &sa->sin_addr) == 1;
}

// The retry rule: one call, repeated while interrupted; on would-block wait (unless the
// time-out is 0) and call once more. `call` returns the bytes moved or -1 with errno set.
template <typename Call>
int with_retry(mylib_socket_t socket, bool readable, bool isReceive, int* length,
               mylib_timeout_t timeout, Call call)
{
    auto once = [&]() {
        ssize_t n;
        do {
            n = call();
        } while (n < 0 && errno == EINTR);
        return n;
    };
    ssize_t n = once();
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && timeout != 0) {
        int waited = mylib_socket_wait(readable, socket, timeout);
        if (waited != MYLIB_SOCKET_OK) {
            *length = 0;
            return waited;
        }
        n = once();
    }
    if (n < 0) {
        int error = errno;
        *length = 0;
        return error;
    }
    *length = static_cast<int>(n);
    if (isReceive && n == 0)
        return MYLIB_SOCKET_PEER_CLOSED;
    return MYLIB_SOCKET_OK;
}

ssize_t send_from(mylib_socket_t socket, const void* data, int length, const sockaddr_in& to,
                  const mylib_udp_source& source)
{
    iovec iov{const_cast<void*>(data), static_cast<size_t>(length)};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(source.interfaceIndex);
    info.ipi_spec_dst = source.address;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return ::sendmsg(socket, &msg, MSG_NOSIGNAL);
}

}  // namespace

int mylib_socket_create(mylib_socket_t* out)
{
    *out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return *out < 0 ? (*out = MYLIB_INVALID_SOCKET, MYLIB_SOCKET_CREATE_FAILED) : MYLIB_SOCKET_OK;
}

int mylib_socket_close(mylib_socket_t socket)
{
    return ::close(socket) == 0 ? MYLIB_SOCKET_OK : errno;
}

int mylib_socket_listen(mylib_socket_t* out, int port, int backlog)
{
    mylib_socket_t s = MYLIB_INVALID_SOCKET;
    if (mylib_socket_create(&s) != MYLIB_SOCKET_OK) {
        *out = MYLIB_INVALID_SOCKET;
        return MYLIB_SOCKET_CREATE_FAILED;
    }
    int on = 1;
    sockaddr_in sa{};
    fill_address(&sa, "0.0.0.0", port);
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, backlog) != 0) {
        int error = errno;
        ::close(s);
        *out = MYLIB_INVALID_SOCKET;
        return error;
    }
    *out = s;
    return MYLIB_SOCKET_OK;
}

int mylib_socket_connect(mylib_socket_t socket, const char* address, int port)
{
    if (!address)
        return MYLIB_SOCKET_NO_ADDRESS;
    sockaddr_in sa{};
    if (!fill_address(&sa, address, port)) {
        debug_print("connect: %s is no dotted address\n", address);
        return MYLIB_SOCKET_CONNECT_FAILED;
    }
    int r = ::connect(socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno == EINTR) {
        // An interrupted connect goes on in the background; wait for its outcome.
        if (mylib_socket_wait(false, socket, -1) == MYLIB_SOCKET_OK) {
            int error = 0;
            socklen_t len = sizeof error;
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
                return MYLIB_SOCKET_OK;
        }
    }
    if (r != 0) {
        debug_print("connect to %s:%d failed: %d\n", address, port, errno);
        return MYLIB_SOCKET_CONNECT_FAILED;
    }
    return MYLIB_SOCKET_OK;
}

int mylib_socket_wait(bool readable, mylib_socket_t socket, mylib_timeout_t timeout)
{
    pollfd p{socket, static_cast<short>(readable ? POLLIN : POLLOUT), 0};
    int ms = timeout < 0 ? -1 : static_cast<int>((timeout + 999) / 1000);
    for (;;) {
        int r = ::poll(&p, 1, ms);
        if (r > 0)
            return MYLIB_SOCKET_OK;  // ready, or an error the next call reports
        if (r == 0)
            return MYLIB_SOCKET_TIMED_OUT;
        if (errno != EINTR)
            return errno;
    }
}

int mylib_socket_send(mylib_socket_t socket, const void* data, int* length, mylib_timeout_t timeout)
{
    int want = *length;
    return with_retry(socket, false, false, length, timeout,
                      [&] { return ::send(socket, data, static_cast<size_t>(want), MSG_NOSIGNAL); });
}

int mylib_socket_udp_send(mylib_socket_t socket, const void* data, int* length, mylib_timeout_t timeout,
                          const char* address, int port)
{
    sockaddr_in to{};
    if (!fill_address(&to, address, port)) {
        *length = 0;
        return EINVAL;
    }
    int want = *length;
    return with_retry(socket, false, false, length, timeout, [&] {
        return ::sendto(socket, data, static_cast<size_t>(want), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    });
}

int mylib_socket_udp_send_from(mylib_socket_t socket, const void* data, int* length,
                               mylib_timeout_t timeout, const char* address, int port,
                               const mylib_udp_source& source)
{
    sockaddr_in to{};
    if (!fill_address(&to, address, port)) {
        *length = 0;
        return EINVAL;
    }
    int want = *length;
    return with_retry(socket, false, false, length, timeout,
                      [&] { return send_from(socket, data, want, to, source); });
}

int mylib_socket_recv(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout)
{
    int room = *size;
    return with_retry(socket, true, true, size, timeout,
                      [&] { return ::recv(socket, buffer, static_cast<size_t>(room), 0); });
}

int mylib_socket_udp_recv_all(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout)
{
    return mylib_socket_udp_recv_from(socket, buffer, size, timeout, nullptr);
}

int mylib_socket_udp_recv_from(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout,
                               sockaddr_in* from)
{
    int room = *size;
    sockaddr_in sender{};
    int result = with_retry(socket, true, true, size, timeout, [&] {
        socklen_t len = sizeof sender;
        return ::recvfrom(socket, buffer, static_cast<size_t>(room), 0,
                          reinterpret_cast<sockaddr*>(&sender), &len);
    });
    if (from)
        *from = sender;
    return result;
}

namespace {

template <typename Single>
int move_all(int length, int* total, Single single)
{
    int moved = 0;
    int result = MYLIB_SOCKET_OK;
    while (moved < length) {
        int n = length - moved;
        result = single(moved, &n);
        moved += n;
        if (result != MYLIB_SOCKET_OK)
            break;
    }
    if (total)
        *total = moved;
    return result;
}

}  // namespace

int mylib_socket_send_all(mylib_socket_t socket, const void* data, int length, int* total,
                          mylib_timeout_t timeout)
{
    auto* bytes = static_cast<const char*>(data);
    return move_all(length, total, [&](int at, int* n) {
        return mylib_socket_send(socket, bytes + at, n, timeout);
    });
}

int mylib_socket_udp_send_all(mylib_socket_t socket, const void* data, int length, int* total,
                              mylib_timeout_t timeout, const char* address, int port)
{
    auto* bytes = static_cast<const char*>(data);
    return move_all(length, total, [&](int at, int* n) {
        return mylib_socket_udp_send(socket, bytes + at, n, timeout, address, port);
    });
}

int mylib_socket_udp_send_all_from(mylib_socket_t socket, const void* data, int length, int* total,
                                   mylib_timeout_t timeout, const char* address, int port,
                                   const mylib_udp_source& source)
{
    auto* bytes = static_cast<const char*>(data);
    return move_all(length, total, [&](int at, int* n) {
        return mylib_socket_udp_send_from(socket, bytes + at, n, timeout, address, port, source);
    });
}

int mylib_socket_recv_all(mylib_socket_t socket, void* buffer, int length, int* total,
                          mylib_timeout_t timeout)
{
    auto* bytes = static_cast<char*>(buffer);
    return move_all(length, total, [&](int at, int* n) {
        return mylib_socket_recv(socket, bytes + at, n, timeout);
    });
}

int mylib_socket_set_nonblocking(mylib_socket_t socket, bool on)
{
    int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0)
        return errno;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, flags) == 0 ? MYLIB_SOCKET_OK : errno;
}

bool mylib_is_dotted_ipv4(const char* text)
{
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    char back[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &a, back, sizeof back) && std::strcmp(back, text) == 0;
}
