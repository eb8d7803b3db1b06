// Socket routines with result codes, a retry rule for interrupted and would-block calls, time-outs
// and "all" variants that loop until a whole buffer has moved. IPv4 only, dotted addresses.
#pragma once
#include <netinet/in.h>

using mylib_socket_t = int;
constexpr mylib_socket_t MYLIB_INVALID_SOCKET = -1;

// Result codes; any other value is the system's error number (errno).
constexpr int MYLIB_SOCKET_OK = 0;
constexpr int MYLIB_SOCKET_CREATE_FAILED = 1001;
constexpr int MYLIB_SOCKET_PEER_CLOSED = 2001;   // a receive returned 0 bytes
constexpr int MYLIB_SOCKET_TIMED_OUT = 258;
constexpr int MYLIB_SOCKET_NO_ADDRESS = 22;
constexpr int MYLIB_SOCKET_CONNECT_FAILED = -1;

// Time-outs are in microseconds: negative waits without limit, 0 never waits.
using mylib_timeout_t = long long;

// Where a datagram leaves from: the source address and the interface it goes out on (0: any).
// Needed to send a broadcast from a socket bound to the any-address on a host without a
// default route.
struct mylib_udp_source {
    in_addr address{};
    unsigned interfaceIndex = 0;
};

int mylib_socket_create(mylib_socket_t* out);
int mylib_socket_close(mylib_socket_t socket);
int mylib_socket_listen(mylib_socket_t* out, int port, int backlog);
int mylib_socket_connect(mylib_socket_t socket, const char* address, int port);
int mylib_socket_wait(bool readable, mylib_socket_t socket, mylib_timeout_t timeout);

// `length`/`size`: in, bytes to move or room; out, bytes moved (0 on failure).
int mylib_socket_send(mylib_socket_t socket, const void* data, int* length, mylib_timeout_t timeout);
int mylib_socket_udp_send(mylib_socket_t socket, const void* data, int* length, mylib_timeout_t timeout,
                          const char* address, int port);
// As mylib_socket_udp_send, from the given source address and interface.
int mylib_socket_udp_send_from(mylib_socket_t socket, const void* data, int* length,
                               mylib_timeout_t timeout, const char* address, int port,
                               const mylib_udp_source& source);
int mylib_socket_recv(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout);
// Receives one datagram.
int mylib_socket_udp_recv_all(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout);
// Receives one datagram and hands out its sender's address (may be null).
int mylib_socket_udp_recv_from(mylib_socket_t socket, void* buffer, int* size, mylib_timeout_t timeout,
                               sockaddr_in* from);

// Repeat the single routine until `length` bytes moved or a call fails; `total` (may be null)
// receives the bytes moved; the result is the last call's.
int mylib_socket_send_all(mylib_socket_t socket, const void* data, int length, int* total,
                          mylib_timeout_t timeout);
int mylib_socket_udp_send_all(mylib_socket_t socket, const void* data, int length, int* total,
                              mylib_timeout_t timeout, const char* address, int port);
int mylib_socket_udp_send_all_from(mylib_socket_t socket, const void* data, int length, int* total,
                                   mylib_timeout_t timeout, const char* address, int port,
                                   const mylib_udp_source& source);
int mylib_socket_recv_all(mylib_socket_t socket, void* buffer, int length, int* total,
                          mylib_timeout_t timeout);

// Turns the socket's non-blocking mode on or off; 0 or the error number.
int mylib_socket_set_nonblocking(mylib_socket_t socket, bool on);

// A dotted IPv4 address in its one canonical form ("192.0.2.7", not "192.0.2.07" or a host name).
bool mylib_is_dotted_ipv4(const char* text);
