// Socket routines on loopback and socket pairs: result codes, the retry rule and its time-outs.
#include "mylib_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A connected AF_UNIX pair; both ends stay -1 if socketpair fails. Tests that close an end
// themselves set it to -1 so the destructor skips it.
struct Pair {
    int a = -1, b = -1;
    explicit Pair(int type = SOCK_STREAM)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) == 0) {
            a = fds[0];
            b = fds[1];
        }
    }
    ~Pair()
    {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
};

// Counts entries in /proc/self/fd, which include "." and ".." and the descriptor of the open
// listing; only differences between two calls are compared, so those cancel.
int open_descriptors()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

long long elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Port in host byte order, as chosen by the system when the socket was bound to port 0.
int bound_port(int socket)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// The zeroed port in sa asks for any free port on 127.0.0.1.
int udp_socket_on_loopback()
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return s;
}

}  // namespace

TEST(SocketRoutines, PeerClosedReportsTheBytesBeforeIt)
{
    Pair p;
    ASSERT_GE(p.a, 0);
    ASSERT_EQ(::write(p.b, "abc", 3), 3);
    ::close(p.b);
    p.b = -1;

    char buffer[16] = {};
    int total = -1;
    // Ten bytes are asked for and three arrive before the peer closes: the result is
    // MYLIB_SOCKET_PEER_CLOSED with total still counting the three. The buffer was zeroed, so they
    // read as a string.
    EXPECT_EQ(mylib_socket_recv_all(p.a, buffer, 10, &total, 1000000), MYLIB_SOCKET_PEER_CLOSED);
    EXPECT_EQ(total, 3);
    EXPECT_STREQ(buffer, "abc");

    int size = 10;
    // With nothing left, a single receive also reports the close, and size is set to 0.
    EXPECT_EQ(mylib_socket_recv(p.a, buffer, &size, 1000000), MYLIB_SOCKET_PEER_CLOSED);
    EXPECT_EQ(size, 0);
}

TEST(SocketRoutines, FullBufferWaitsThenTimesOutAndZeroTimeoutNeverWaits)
{
    Pair p;
    ASSERT_GE(p.a, 0);
    ASSERT_EQ(mylib_socket_set_nonblocking(p.a, true), 0);
    std::vector<char> block(4096, 'x');
    int result = 0;
    // Non-blocking sends of 4096 bytes with time-out 0 until one fails, which happens once the
    // pair's buffer is full; the cap of 100000 tries bounds the loop.
    for (int i = 0; i < 100000 && result == 0; ++i) {
        int n = static_cast<int>(block.size());
        result = mylib_socket_send(p.a, block.data(), &n, 0);
    }
    EXPECT_EQ(result, EAGAIN) << "a would-block failure with time-out 0 is returned at once";

    auto start = std::chrono::steady_clock::now();
    int n = static_cast<int>(block.size());
    EXPECT_EQ(mylib_socket_send(p.a, block.data(), &n, 0), EAGAIN);
    EXPECT_EQ(n, 0);
    EXPECT_LT(elapsed_ms(start), 50);

    start = std::chrono::steady_clock::now();
    n = static_cast<int>(block.size());
    // Time-outs are in microseconds: 100000 waits about 100 ms, hence at least 90, then gives
    // MYLIB_SOCKET_TIMED_OUT with n set to 0.
    EXPECT_EQ(mylib_socket_send(p.a, block.data(), &n, 100000), MYLIB_SOCKET_TIMED_OUT);
    EXPECT_EQ(n, 0);
    EXPECT_GE(elapsed_ms(start), 90);

    // Once the reader drains, the waiting send goes through.
    std::thread reader([&] {
        // Waits 50 ms so the send below is already waiting, then empties up to 8 × 64 KiB without
        // blocking.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char sink[65536];
        for (int i = 0; i < 8; ++i)
            (void)::recv(p.b, sink, sizeof sink, MSG_DONTWAIT);
    });
    n = static_cast<int>(block.size());
    // Within the 5 s limit the send goes through once room appears; n is set to the bytes sent.
    EXPECT_EQ(mylib_socket_send(p.a, block.data(), &n, 5000000), 0);
    EXPECT_GT(n, 0);
    reader.join();
}

TEST(SocketRoutines, WaitReportsReadinessAndTimeOut)
{
    Pair p;
    auto start = std::chrono::steady_clock::now();
    // true waits for reading: nothing was written, so both 0 and 30 ms give
    // MYLIB_SOCKET_TIMED_OUT. false waits for writing, which an empty pair allows at once.
    EXPECT_EQ(mylib_socket_wait(true, p.a, 0), MYLIB_SOCKET_TIMED_OUT);
    EXPECT_EQ(mylib_socket_wait(true, p.a, 30000), MYLIB_SOCKET_TIMED_OUT);
    EXPECT_LT(elapsed_ms(start), 1000);
    EXPECT_EQ(mylib_socket_wait(false, p.a, 0), 0);
    ASSERT_EQ(::write(p.b, "x", 1), 1);
    // With a byte waiting, a time-out of -1 returns 0 at once.
    EXPECT_EQ(mylib_socket_wait(true, p.a, -1), 0);
}

TEST(SocketRoutines, ConnectNeedsADottedAddress)
{
    int s = MYLIB_INVALID_SOCKET;
    ASSERT_EQ(mylib_socket_create(&s), 0);
    EXPECT_EQ(mylib_socket_connect(s, nullptr, 80), MYLIB_SOCKET_NO_ADDRESS);
    // A host name is not looked up: it fails as MYLIB_SOCKET_CONNECT_FAILED, unlike a null
    // address.
    EXPECT_EQ(mylib_socket_connect(s, "localhost", 80), MYLIB_SOCKET_CONNECT_FAILED);
    EXPECT_EQ(mylib_socket_close(s), 0);
    // s keeps its number after the first close, so the second finds no such descriptor.
    EXPECT_EQ(mylib_socket_close(s), EBADF);
}

TEST(SocketRoutines, ListenConnectAndMoveALargeBuffer)
{
    int listener = MYLIB_INVALID_SOCKET;
    // Port 0 lets the system pick a free one; the listener must come with SO_REUSEADDR and
    // close-on-exec set.
    ASSERT_EQ(mylib_socket_listen(&listener, 0, 4), 0);
    int reuse = 0;
    socklen_t len = sizeof reuse;
    ::getsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, &len);
    EXPECT_EQ(reuse, 1);
    EXPECT_TRUE(::fcntl(listener, F_GETFD) & FD_CLOEXEC);
    int port = bound_port(listener);

    // 3 MiB of bytes i * 7 kept to 8 bits, more than the socket buffers hold, so both sides must
    // loop and wait.
    std::vector<char> sent(3 * 1024 * 1024);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7);
    std::vector<char> got(sent.size());
    int received = 0, receiveResult = -2;
    std::thread server([&] {
        int c = ::accept(listener, nullptr, nullptr);
        receiveResult = mylib_socket_recv_all(c, got.data(), static_cast<int>(got.size()), &received, 5000000);
        ::close(c);
    });
    int s = MYLIB_INVALID_SOCKET;
    ASSERT_EQ(mylib_socket_create(&s), 0);
    EXPECT_TRUE(::fcntl(s, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(mylib_socket_connect(s, "127.0.0.1", port), 0);
    ASSERT_EQ(mylib_socket_set_nonblocking(s, true), 0);
    int total = 0;
    // The client is non-blocking, so send_all has to wait for room within its 5 s time-out instead
    // of failing at the first EAGAIN.
    EXPECT_EQ(mylib_socket_send_all(s, sent.data(), static_cast<int>(sent.size()), &total, 5000000), 0);
    EXPECT_EQ(total, static_cast<int>(sent.size()));
    server.join();
    EXPECT_EQ(receiveResult, 0);
    EXPECT_EQ(received, static_cast<int>(sent.size()));
    EXPECT_TRUE(got == sent);

    // The peer is gone: a send reports the error instead of raising SIGPIPE.
    char one = 'x';
    int result = 0;
    // The server has closed its end; a first send can still be accepted before the reset arrives,
    // so up to 100 one-byte sends 1 ms apart are tried until one fails.
    for (int i = 0; i < 100 && result == 0; ++i) {
        int n = 1;
        result = mylib_socket_send(s, &one, &n, 100000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Getting EPIPE or ECONNRESET back, not a process ended by SIGPIPE, is what the check
    // requires.
    EXPECT_TRUE(result == EPIPE || result == ECONNRESET) << result;
    mylib_socket_close(s);
    mylib_socket_close(listener);
}

TEST(SocketRoutines, ListenFailureLeavesNoSocket)
{
    int first = MYLIB_INVALID_SOCKET;
    ASSERT_EQ(mylib_socket_listen(&first, 0, 4), 0);
    // A second listener on a port held by one that does not allow reuse.
    int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The zeroed address binds holder to any interface on a free port, without SO_REUSEADDR.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    int before = open_descriptors();
    int second = 12345;
    // The failed listen writes MYLIB_INVALID_SOCKET over the 12345 and leaves the descriptor count
    // as it was, so the socket it made was closed.
    EXPECT_EQ(mylib_socket_listen(&second, bound_port(holder), 4), EADDRINUSE);
    EXPECT_EQ(second, MYLIB_INVALID_SOCKET);
    EXPECT_EQ(open_descriptors(), before);
    ::close(holder);
    mylib_socket_close(first);
}

TEST(SocketRoutines, DatagramsCarryTheirSenderAndAnEmptyOneIsPeerClosed)
{
    int receiver = udp_socket_on_loopback();
    int sender = udp_socket_on_loopback();
    int port = bound_port(receiver);

    int total = 0;
    EXPECT_EQ(mylib_socket_udp_send_all(sender, "hello", 5, &total, 1000000, "127.0.0.1", port), 0);
    EXPECT_EQ(total, 5);
    char buffer[64] = {};
    int size = sizeof buffer;
    sockaddr_in from{};
    // recv_from fills from with the sender's address, checked against the sender's own port on
    // loopback.
    EXPECT_EQ(mylib_socket_udp_recv_from(receiver, buffer, &size, 1000000, &from), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(ntohs(from.sin_port), bound_port(sender));
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);

    // Sent from an explicit source address.
    mylib_udp_source source;
    source.address.s_addr = htonl(INADDR_LOOPBACK);
    int n = 3;
    EXPECT_EQ(mylib_socket_udp_send_from(sender, "abc", &n, 1000000, "127.0.0.1", port, source), 0);
    size = sizeof buffer;
    EXPECT_EQ(mylib_socket_udp_recv_all(receiver, buffer, &size, 1000000), 0);
    EXPECT_EQ(size, 3);

    n = 0;
    // An empty datagram is sent with success but received as MYLIB_SOCKET_PEER_CLOSED with size 0.
    EXPECT_EQ(mylib_socket_udp_send(sender, "", &n, 1000000, "127.0.0.1", port), 0);
    size = sizeof buffer;
    EXPECT_EQ(mylib_socket_udp_recv_all(receiver, buffer, &size, 1000000), MYLIB_SOCKET_PEER_CLOSED);
    EXPECT_EQ(size, 0);

    // Nothing waiting and no time to wait.
    mylib_socket_set_nonblocking(receiver, true);
    size = sizeof buffer;
    // On a non-blocking socket a time-out of 0 gives EAGAIN at once, while 20000 µs waits and then
    // times out.
    EXPECT_EQ(mylib_socket_udp_recv_all(receiver, buffer, &size, 0), EAGAIN);
    size = sizeof buffer;
    EXPECT_EQ(mylib_socket_udp_recv_all(receiver, buffer, &size, 20000), MYLIB_SOCKET_TIMED_OUT);

    n = 1;
    EXPECT_EQ(mylib_socket_udp_send(sender, "x", &n, 0, "not-an-address", port), EINVAL);
    ::close(sender);
    ::close(receiver);
}

TEST(SocketRoutines, DottedAddressesInTheirCanonicalFormOnly)
{
    struct Case { const char* text; bool dotted; };
    // Only four decimal parts of 0 to 255 with no leading zero, blank or other text count; IPv6
    // and host names do not.
    for (const Case& c : std::vector<Case>{{"192.0.2.7", true}, {"0.0.0.0", true}, {"255.255.255.255", true},
                                           {"192.0.2.07", false}, {"192.0.2", false}, {"192.0.2.256", false},
                                           {"host", false}, {"", false}, {" 192.0.2.7", false}, {"::1", false}})
        EXPECT_EQ(mylib_is_dotted_ipv4(c.text), c.dotted) << c.text;
    EXPECT_FALSE(mylib_is_dotted_ipv4(nullptr));
}
