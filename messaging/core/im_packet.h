// The messaging packet: a 12-byte big-endian header and fixed-width body fields; encoders,
// decoders over bytes, and the readers and senders that put them on a socket.
#pragma once
#include "mylib_socket.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t IM_LOGIN = 1;
constexpr uint32_t IM_LOGOUT = 2;
constexpr uint32_t IM_FILE_REQUEST = 3;
constexpr uint32_t IM_TYPE4 = 4;
constexpr uint32_t IM_TYPE5 = 5;
constexpr uint32_t IM_CHAT = 6;
constexpr uint32_t IM_FILE_ANSWER = 0x80000003u;

constexpr int IM_UDP_PORT = 6267;
constexpr int IM_TCP_PORT = 6268;
constexpr mylib_timeout_t IM_TIMEOUT = 30000000;  // every send and receive, 30 s

// Wire layout.
constexpr size_t IM_HEADER_SIZE = 12;
constexpr size_t IM_NAME_WIDTH = 255;
constexpr size_t IM_IP_WIDTH = 255;
constexpr size_t IM_CONTENT_WIDTH = 1024;
constexpr size_t IM_NAME_OFFSET = 12;
constexpr size_t IM_IP_OFFSET = 267;
constexpr size_t IM_CONTENT_OFFSET = 522;
constexpr size_t IM_FILE_LENGTH_OFFSET = 1546;
constexpr size_t IM_LOGIN_LENGTH = 522;
constexpr size_t IM_CHAT_LENGTH = 1546;
constexpr size_t IM_TYPE4_LENGTH = 1546;
constexpr size_t IM_FILE_REQUEST_LENGTH = 1550;
constexpr size_t IM_FILE_ANSWER_LENGTH = 13;
constexpr size_t IM_MAX_PACKET = IM_FILE_REQUEST_LENGTH;
constexpr size_t IM_UDP_BUFFER = 65536;
constexpr size_t IM_TCP_BODY_BUFFER = 2048;
constexpr size_t IM_TCP_MAX_LENGTH = IM_HEADER_SIZE + IM_TCP_BODY_BUFFER;  // 2060

constexpr unsigned char IM_ANSWER_ACCEPT = 0;
constexpr unsigned char IM_ANSWER_REJECT = 1;

// What the encoders read. Texts are NUL-terminated UTF-8; each is cut at a character boundary
// to its wire field.
struct im_body {
    char user_name[256];
    char user_ip[256];
    char content[1028];
    int32_t file_length;
};

// What the decoders fill; for IM_FILE_ANSWER the answer byte is user_name[0].
struct im_packet {
    uint32_t length;
    uint32_t type;
    uint32_t reserved;
    im_body body;
};

// Field readers over a source of `size` bytes; -1 when the position or width is out of range.
int mylib_buf_get_bytes(const unsigned char* source, size_t size, long position, void* destination, long width);
int mylib_buf_get_u32(const unsigned char* source, size_t size, long position, uint32_t* out);
int mylib_buf_get_u8(const unsigned char* source, size_t size, long position, unsigned char* out);

// Encoders: write the packet of `type` into `out` (room at least IM_MAX_PACKET) and return its
// length; 0 for a type that has no encoder.
size_t im_encode(uint32_t type, const im_body& body, unsigned char* out);
size_t im_encode_file_answer(unsigned char answer, unsigned char* out);

// Decoders of one whole packet held in memory. 0 with the packet decoded, -1 when it does not
// decode. A packet of a type none of the seven leaves the body zero and returns 0.
// UDP: `size` bytes received; the body is decoded over min(length field, size).
int im_decode_udp(const unsigned char* data, size_t size, im_packet* out);
// TCP: `data` holds the packet, `size` bytes (the length field's value when it is complete).
// Lengths below 12 and above 2060 are refused.
int im_decode_tcp(const unsigned char* data, size_t size, im_packet* out);
// How many bytes a TCP packet whose first `have` bytes are in `data` needs in all: 4 while the
// length is unknown, then the length; -1 when the length is refused (then read no further).
long im_tcp_packet_size(const unsigned char* data, size_t have);

// Readers: 0 with the packet decoded, the socket routine's code when a receive failed, -1 when
// the packet does not decode.
int read_im_udp_message(mylib_socket_t socket, im_packet* out);
int read_im_udp_message_from(mylib_socket_t socket, im_packet* out, sockaddr_in* from);
int read_im_tcp_message(mylib_socket_t socket, im_packet* out, mylib_timeout_t timeout = IM_TIMEOUT);

// Senders: one socket call with the 30 s time-out; 0, or the socket routine's code.
int send_login_packet(mylib_socket_t socket, const im_body& body, const char* address, int port);
int send_logout_packet(mylib_socket_t socket, const im_body& body, const char* address, int port);
int send_chat_packet(mylib_socket_t socket, const im_body& body, const char* address, int port);
int send_file_request(mylib_socket_t socket, const im_body& body);
int send_file_answer(mylib_socket_t socket, unsigned char answer);

// Fills a body's text field from `text` of `size` bytes, cut at a character boundary to the
// field's wire width.
void im_set_name(im_body& body, const char* text, size_t size);
void im_set_ip(im_body& body, const char* text, size_t size);
void im_set_content(im_body& body, const char* text, size_t size);
