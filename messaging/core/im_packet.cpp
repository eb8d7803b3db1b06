// Encoding and decoding of messaging packets; every wire text is copied bounded by its field.
#include "im_packet.h"

#include "debug_print.h"
#include "utf8_cut.h"

#include <cstring>

namespace {

// Writes v big-endian, most significant byte first: 1546 (0x0000060A) becomes 00 00 06 0A.
void put_u32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Writes a NUL-terminated field of `room` bytes into a wire field of `width` bytes.
void put_text(unsigned char* p, const char* text, size_t room, size_t width)
{
    // strnlen stops at room, so a text with no NUL is read for at most room bytes (256 for the
    // name). Only the count that utf8_cut_size returns is copied, and the rest of the wire field
    // keeps the zeros im_encode laid down before.
    size_t n = utf8_cut_size(text, strnlen(text, room), width);
    std::memcpy(p, text, n);
}

void set_field(char* field, size_t room, size_t width, const char* text, size_t size)
{
    // The whole field, all room bytes, is zeroed first, so the copied text is followed by NULs
    // whenever its count is below room.
    std::memset(field, 0, room);
    size_t n = utf8_cut_size(text, size, width);
    std::memcpy(field, text, n);
}

// Reads the fields in order, each starting where the previous one ended.
struct FieldCursor {
    const unsigned char* data;
    size_t size;
    // Decoding starts right after the 12-byte header.
    long position = IM_HEADER_SIZE;

    bool bytes(void* destination, long width)
    {
        // A source that ends inside a field is not an error here: the helper copies what is left
        // and the cursor moves by that count. The next field then finds position equal to size and
        // fails.
        int n = mylib_buf_get_bytes(data, size, position, destination, width);
        if (n < 0)
            return false;
        position += n;
        return true;
    }
    bool u32(uint32_t* out)
    {
        if (mylib_buf_get_u32(data, size, position, out) < 0)
            return false;
        position += 4;
        return true;
    }
    // Only the types whose length is fixed ask for this exact match.
    bool atEnd() const { return static_cast<size_t>(position) == size; }
};

int decode_body(const unsigned char* data, size_t size, im_packet* out)
{
    im_body& b = out->body;
    FieldCursor c{data, size};
    switch (out->type) {
    case IM_LOGIN:
    case IM_LOGOUT:
        // The name and the IP must each start inside the packet, and trailing bytes are not
        // checked. A full login is 12 + 255 + 255 = 522 bytes. The destinations are 256 bytes for
        // a 255-byte width, and both decoders zero the packet first, so each text stays
        // NUL-terminated.
        return c.bytes(b.user_name, IM_NAME_WIDTH) && c.bytes(b.user_ip, IM_IP_WIDTH) ? 0 : -1;
    case IM_CHAT:
        return c.bytes(b.user_name, IM_NAME_WIDTH) && c.bytes(b.user_ip, IM_IP_WIDTH)
                       && c.bytes(b.content, IM_CONTENT_WIDTH)
                   ? 0
                   : -1;
    // Type 4 has the chat layout but must end exactly after the content, at 1546 bytes.
    case IM_TYPE4:
        return c.bytes(b.user_name, IM_NAME_WIDTH) && c.bytes(b.user_ip, IM_IP_WIDTH)
                       && c.bytes(b.content, IM_CONTENT_WIDTH) && c.atEnd()
                   ? 0
                   : -1;
    case IM_FILE_REQUEST:
    case IM_TYPE5: {
        uint32_t length = 0;
        // The 4-byte file length follows the content at offset 1546, so an accepted packet is
        // exactly 1550 bytes.
        if (!(c.bytes(b.user_name, IM_NAME_WIDTH) && c.bytes(b.user_ip, IM_IP_WIDTH)
              && c.bytes(b.content, IM_CONTENT_WIDTH) && c.u32(&length) && c.atEnd()))
            return -1;
        // For example, 0x7FFFFFFF passes as 2147483647, while 0x80000000 and above are refused.
        if (length & 0x80000000u)
            return -1;  // a length that does not fit the signed field is refused
        b.file_length = static_cast<int32_t>(length);
        return 0;
    }
    case IM_FILE_ANSWER: {
        // The packet is the 12-byte header plus one answer byte at offset 12. For UDP, size is
        // already the smaller of the length field and the bytes received.
        if (size != IM_FILE_ANSWER_LENGTH)
            return -1;
        unsigned char answer = 0;
        if (mylib_buf_get_u8(data, size, IM_HEADER_SIZE, &answer) < 0)
            return -1;
        b.user_name[0] = static_cast<char>(answer);
        return 0;
    }
    default:
        return 0;
    }
}

void decode_header(const unsigned char* data, size_t size, im_packet* out)
{
    // A short datagram leaves zeros in the missing header bytes.
    unsigned char header[IM_HEADER_SIZE] = {};
    std::memcpy(header, data, size < IM_HEADER_SIZE ? size : IM_HEADER_SIZE);
    // The header array always holds 12 bytes, so these three reads cannot fail and their results
    // go unchecked.
    mylib_buf_get_u32(header, sizeof header, 0, &out->length);
    mylib_buf_get_u32(header, sizeof header, 4, &out->type);
    mylib_buf_get_u32(header, sizeof header, 8, &out->reserved);
}

int send_udp(mylib_socket_t socket, uint32_t type, const im_body& body, const char* address, int port)
{
    unsigned char packet[IM_MAX_PACKET];
    // For a type with no encoder n is 0; the three callers pass only login, logout and chat.
    size_t n = im_encode(type, body, packet);
    return mylib_socket_udp_send_all(socket, packet, static_cast<int>(n), nullptr, IM_TIMEOUT, address, port);
}

}  // namespace

int mylib_buf_get_bytes(const unsigned char* source, size_t size, long position, void* destination, long width)
{
    // A position equal to size is refused, so an empty remainder fails. With size 300, position
    // 267 and width 255, it copies 33 bytes and returns 33.
    if (size == 0 || width < 0 || position < 0 || static_cast<size_t>(position) >= size)
        return -1;
    size_t left = size - static_cast<size_t>(position);
    size_t n = static_cast<size_t>(width) < left ? static_cast<size_t>(width) : left;
    std::memcpy(destination, source + position, n);
    return static_cast<int>(n);
}

int mylib_buf_get_u32(const unsigned char* source, size_t size, long position, uint32_t* out)
{
    // All four bytes must lie inside the source; a short tail is refused, never read in part.
    if (size == 0 || position < 0 || static_cast<size_t>(position) + 4 > size)
        return -1;
    const unsigned char* p = source + position;
    *out = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return 4;
}

int mylib_buf_get_u8(const unsigned char* source, size_t size, long position, unsigned char* out)
{
    if (size == 0 || position < 0 || static_cast<size_t>(position) + 1 > size)
        return -1;
    *out = source[position];
    return 1;
}

size_t im_encode(uint32_t type, const im_body& body, unsigned char* out)
{
    size_t length;
    switch (type) {
    case IM_LOGIN:
    case IM_LOGOUT: length = IM_LOGIN_LENGTH; break;
    case IM_CHAT: length = IM_CHAT_LENGTH; break;
    case IM_FILE_REQUEST: length = IM_FILE_REQUEST_LENGTH; break;
    default: return 0;
    }
    // Zeroing first leaves the reserved word and any unused text bytes zero. The length goes in
    // last, at offset 0: a chat packet is 12 + 255 + 255 + 1024 = 1546 bytes.
    std::memset(out, 0, length);
    put_u32(out + 4, type);
    put_text(out + IM_NAME_OFFSET, body.user_name, sizeof body.user_name, IM_NAME_WIDTH);
    put_text(out + IM_IP_OFFSET, body.user_ip, sizeof body.user_ip, IM_IP_WIDTH);
    // Login and logout stop after the IP field, so their content is never sent.
    if (type == IM_CHAT || type == IM_FILE_REQUEST)
        put_text(out + IM_CONTENT_OFFSET, body.content, sizeof body.content, IM_CONTENT_WIDTH);
    if (type == IM_FILE_REQUEST)
        put_u32(out + IM_FILE_LENGTH_OFFSET, static_cast<uint32_t>(body.file_length));
    put_u32(out, static_cast<uint32_t>(length));
    return length;
}

size_t im_encode_file_answer(unsigned char answer, unsigned char* out)
{
    std::memset(out, 0, IM_FILE_ANSWER_LENGTH);
    put_u32(out + 4, IM_FILE_ANSWER);
    // The answer byte sits right after the header.
    out[IM_HEADER_SIZE] = answer;
    put_u32(out, IM_FILE_ANSWER_LENGTH);
    return IM_FILE_ANSWER_LENGTH;
}

int im_decode_udp(const unsigned char* data, size_t size, im_packet* out)
{
    std::memset(out, 0, sizeof *out);
    decode_header(data, size, out);
    // The body is never decoded past the length field. A 600-byte datagram announcing 522 is
    // decoded over 522 bytes. One announcing 0 leaves nothing, so every type that reads fields
    // returns -1.
    size_t source = out->length < size ? out->length : size;
    return decode_body(data, source, out);
}

long im_tcp_packet_size(const unsigned char* data, size_t have)
{
    // Fewer than 4 bytes: the caller must first fetch the 4-byte length.
    if (have < 4)
        return 4;
    uint32_t length = 0;
    mylib_buf_get_u32(data, have, 0, &length);
    if (length < IM_HEADER_SIZE || length > IM_TCP_MAX_LENGTH)
        return -1;
    return static_cast<long>(length);
}

int im_decode_tcp(const unsigned char* data, size_t size, im_packet* out)
{
    std::memset(out, 0, sizeof *out);
    long need = im_tcp_packet_size(data, size);
    // The buffer must hold exactly the announced length. 1550 bytes whose length field says 522
    // are refused.
    if (need < 0 || static_cast<size_t>(need) != size)
        return -1;
    decode_header(data, size, out);
    return decode_body(data, size, out);
}

int read_im_udp_message(mylib_socket_t socket, im_packet* out)
{
    return read_im_udp_message_from(socket, out, nullptr);
}

int read_im_udp_message_from(mylib_socket_t socket, im_packet* out, sockaddr_in* from)
{
    // Being static and thread_local, the 64 KiB buffer stays off the stack and each thread gets
    // its own.
    static thread_local unsigned char buffer[IM_UDP_BUFFER];
    std::memset(out, 0, sizeof *out);
    // size passes the buffer's room in and, after the call, is used as the count received.
    int size = static_cast<int>(sizeof buffer);
    int result = mylib_socket_udp_recv_from(socket, buffer, &size, IM_TIMEOUT, from);
    if (result != MYLIB_SOCKET_OK) {
        debug_print("mylib_socket_udp_recv_all stat is %d\n", result);
        debug_print("read_udp_packet stat is %d\n", result);
        return result;
    }
    return im_decode_udp(buffer, static_cast<size_t>(size), out);
}

int read_im_tcp_message(mylib_socket_t socket, im_packet* out, mylib_timeout_t timeout)
{
    // Sized to the largest accepted length, 2060, so every packet that passes the checks below
    // fits.
    unsigned char packet[IM_TCP_MAX_LENGTH] = {};
    std::memset(out, 0, sizeof *out);
    int result = mylib_socket_recv_all(socket, packet, 4, nullptr, timeout);
    if (result != MYLIB_SOCKET_OK)
        return result;
    uint32_t length = 0;
    mylib_buf_get_u32(packet, 4, 0, &length);
    // A length under 4 cannot even cover its own field, so it is refused with nothing more read.
    if (length < 4)
        return -1;
    if (length < IM_HEADER_SIZE) {
        // Read what the short packet announces, then refuse it.
        result = mylib_socket_recv_all(socket, packet + 4, static_cast<int>(length - 4), nullptr, timeout);
        return result != MYLIB_SOCKET_OK ? result : -1;
    }
    if (length > IM_TCP_MAX_LENGTH)
        return -1;  // past the body buffer: refused without reading on
    // The rest of the header: type and reserved.
    result = mylib_socket_recv_all(socket, packet + 4, 8, nullptr, timeout);
    if (result != MYLIB_SOCKET_OK)
        return result;
    // For example, a 1550-byte file request is read as 4, then 8, then 1538 bytes.
    if (length > IM_HEADER_SIZE) {
        result = mylib_socket_recv_all(socket, packet + IM_HEADER_SIZE,
                                       static_cast<int>(length - IM_HEADER_SIZE), nullptr, timeout);
        if (result != MYLIB_SOCKET_OK)
            return result;
    }
    return im_decode_tcp(packet, length, out);
}

int send_login_packet(mylib_socket_t socket, const im_body& body, const char* address, int port)
{
    return send_udp(socket, IM_LOGIN, body, address, port);
}

int send_logout_packet(mylib_socket_t socket, const im_body& body, const char* address, int port)
{
    return send_udp(socket, IM_LOGOUT, body, address, port);
}

int send_chat_packet(mylib_socket_t socket, const im_body& body, const char* address, int port)
{
    return send_udp(socket, IM_CHAT, body, address, port);
}

int send_file_request(mylib_socket_t socket, const im_body& body)
{
    unsigned char packet[IM_MAX_PACKET];
    size_t n = im_encode(IM_FILE_REQUEST, body, packet);
    // Sent on an already connected socket, so no address is passed.
    return mylib_socket_send_all(socket, packet, static_cast<int>(n), nullptr, IM_TIMEOUT);
}

int send_file_answer(mylib_socket_t socket, unsigned char answer)
{
    unsigned char packet[IM_FILE_ANSWER_LENGTH];
    im_encode_file_answer(answer, packet);
    return mylib_socket_send_all(socket, packet, static_cast<int>(sizeof packet), nullptr, IM_TIMEOUT);
}

void im_set_name(im_body& body, const char* text, size_t size)
{
    // The three setters differ only in the field and its wire width.
    set_field(body.user_name, sizeof body.user_name, IM_NAME_WIDTH, text, size);
}

void im_set_ip(im_body& body, const char* text, size_t size)
{
    set_field(body.user_ip, sizeof body.user_ip, IM_IP_WIDTH, text, size);
}

void im_set_content(im_body& body, const char* text, size_t size)
{
    set_field(body.content, sizeof body.content, IM_CONTENT_WIDTH, text, size);
}
