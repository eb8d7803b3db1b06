// The packet codec: exact encoded bytes, and the decode rules of UDP datagrams and TCP streams.
#include "im_packet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a body from value-initialised zeros through the setters; `fileLength` is stored as given,
// with no cut.
im_body body_of(const std::string& name, const std::string& ip, const std::string& content = "", int32_t fileLength = 0)
{
    im_body b{};
    im_set_name(b, name.data(), name.size());
    im_set_ip(b, ip.data(), ip.size());
    im_set_content(b, content.data(), content.size());
    b.file_length = fileLength;
    return b;
}

Bytes encode(uint32_t type, const im_body& body)
{
    // The buffer is bigger than any packet and filled with 0xEE, so the padding checks below pass
    // only if the encoder writes its zeros itself. The vector is then cut to the length im_encode
    // returns, and a return of 0 gives an empty packet.
    Bytes out(IM_MAX_PACKET + 16, 0xEE);
    out.resize(im_encode(type, body, out.data()));
    return out;
}

uint32_t u32_at(const Bytes& b, size_t at)
{
    // Reads a big-endian word: the bytes 0, 0, 2, 10 read as 522.
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void put_u32(Bytes& b, size_t at, uint32_t v)
{
    // Writes a big-endian word, the reverse of u32_at.
    b[at] = static_cast<unsigned char>(v >> 24);
    b[at + 1] = static_cast<unsigned char>(v >> 16);
    b[at + 2] = static_cast<unsigned char>(v >> 8);
    b[at + 3] = static_cast<unsigned char>(v);
}

std::string field(const Bytes& b, size_t at, size_t width)
{
    // Copies `width` bytes, NULs included, so a comparison also checks the padding after the text.
    return std::string(reinterpret_cast<const char*>(b.data()) + at, width);
}

// A packet with the given length field and type, `size` bytes long, its fields filled.
Bytes raw_packet(uint32_t length, uint32_t type, size_t size)
{
    // A correctly encoded file request is the base, so its name, address and 1024-byte content are
    // filled. The length and type words are then overwritten, which lets a case claim a length or
    // type that disagrees with the bytes.
    im_body b = body_of("ann", "192.0.2.1", std::string(1024, 'c'), 77);
    Bytes full(IM_MAX_PACKET);
    im_encode(IM_FILE_REQUEST, b, full.data());
    // Grows the buffer with zeros when `size` exceeds it, then the next line cuts it to exactly
    // `size`.
    full.resize(std::max(size, full.size()), 0);
    full.resize(size);
    if (size >= 4) put_u32(full, 0, length);
    if (size >= 8) put_u32(full, 4, type);
    return full;
}

}  // namespace

// The layout the cases check is a 12-byte header (length, type and a zero word), the name at 12
// and the address at 267, each 255 wide, then the content at 522 and the file length at 1546. So
// 12 + 255 + 255 = 522, plus 1024 gives 1546, plus 4 gives 1550.
TEST(ImPacketEncode, LayoutAndLengthOfEveryType)
{
    im_body b = body_of("alice", "192.0.2.10", "hello there", 25000);
    struct Case { uint32_t type; size_t length; bool content; bool fileLength; };
    for (const Case& c : std::vector<Case>{{IM_LOGIN, 522, false, false}, {IM_LOGOUT, 522, false, false},
                                           {IM_CHAT, 1546, true, false}, {IM_FILE_REQUEST, 1550, true, true}}) {
        SCOPED_TRACE(c.type);
        Bytes p = encode(c.type, b);
        ASSERT_EQ(p.size(), c.length);
        EXPECT_EQ(u32_at(p, 0), c.length);
        EXPECT_EQ(u32_at(p, 4), c.type);
        EXPECT_EQ(u32_at(p, 8), 0u);
        EXPECT_EQ(field(p, 12, 255), std::string("alice") + std::string(250, '\0'));
        EXPECT_EQ(field(p, 267, 255), std::string("192.0.2.10") + std::string(245, '\0'));
        if (c.content) {
            EXPECT_EQ(field(p, 522, 1024), std::string("hello there") + std::string(1013, '\0'));
        }
        if (c.fileLength) {
            EXPECT_EQ(u32_at(p, 1546), 25000u);
        }
    }
    // These two types are not encoded through im_encode and give 0 bytes; the file answer has an
    // encoder of its own.
    EXPECT_EQ(im_encode(IM_TYPE4, b, Bytes(IM_MAX_PACKET).data()), 0u);
    EXPECT_EQ(im_encode(IM_FILE_ANSWER, b, Bytes(IM_MAX_PACKET).data()), 0u);

    // An answer is 13 bytes: a 12-byte header whose length word is 13, followed by the one answer
    // byte.
    Bytes answer(IM_FILE_ANSWER_LENGTH);
    ASSERT_EQ(im_encode_file_answer(IM_ANSWER_REJECT, answer.data()), 13u);
    EXPECT_EQ(answer, (Bytes{0, 0, 0, 13, 0x80, 0, 0, 3, 0, 0, 0, 0, 1}));
}

TEST(ImPacketEncode, TextsAreCutToTheirFieldsAtACharacterBoundary)
{
    std::string name255(255, 'n');
    // A 259-character name is cut to 255 bytes with no terminator, and byte 267 is the first
    // character of the address, so the cut spills nothing into the next field.
    Bytes p = encode(IM_LOGIN, body_of(name255 + "tail", "192.0.2.1"));
    EXPECT_EQ(field(p, 12, 255), name255) << "a full-width name carries no NUL";
    EXPECT_EQ(p[267], '1');

    // A 1500-character line arrives as its first 1024 characters.
    std::string line(1500, 'x');
    p = encode(IM_CHAT, body_of("a", "192.0.2.1", line));
    EXPECT_EQ(field(p, 522, 1024), line.substr(0, 1024));

    // Two-byte characters: 1023 bytes of 'a' then "é" would split it at 1024; the cut drops it.
    std::string accented = std::string(1023, 'a') + "\xC3\xA9";
    p = encode(IM_CHAT, body_of("a", "192.0.2.1", accented));
    EXPECT_EQ(field(p, 522, 1024), std::string(1023, 'a') + '\0');
}

TEST(ImPacketDecode, RoundTripsAndTheReceiverAlwaysGetsATerminatedName)
{
    std::string name255(255, 'n');
    im_packet pkt;
    // The encoded 255-character name has no NUL (see above), yet it reads back as a C string, so
    // the decoder supplies the terminator.
    Bytes p = encode(IM_LOGIN, body_of(name255, "192.0.2.10"));
    ASSERT_EQ(im_decode_udp(p.data(), p.size(), &pkt), 0);
    EXPECT_EQ(pkt.length, 522u);
    EXPECT_EQ(pkt.type, IM_LOGIN);
    EXPECT_EQ(std::string(pkt.body.user_name), name255);
    EXPECT_EQ(std::string(pkt.body.user_ip), "192.0.2.10");

    p = encode(IM_FILE_REQUEST, body_of("bob", "192.0.2.11", "report.doc", 20480));
    ASSERT_EQ(im_decode_tcp(p.data(), p.size(), &pkt), 0);
    EXPECT_EQ(pkt.type, IM_FILE_REQUEST);
    EXPECT_STREQ(pkt.body.content, "report.doc");
    EXPECT_EQ(pkt.body.file_length, 20480);

    // For an answer, the decoder copies the answer byte at offset 12 into user_name[0]; changing
    // that byte changes what is decoded.
    Bytes answer(IM_FILE_ANSWER_LENGTH);
    im_encode_file_answer(IM_ANSWER_ACCEPT, answer.data());
    ASSERT_EQ(im_decode_tcp(answer.data(), answer.size(), &pkt), 0);
    EXPECT_EQ(pkt.type, IM_FILE_ANSWER);
    EXPECT_EQ(pkt.body.user_name[0], 0);
    answer[12] = IM_ANSWER_REJECT;
    ASSERT_EQ(im_decode_tcp(answer.data(), answer.size(), &pkt), 0);
    EXPECT_EQ(pkt.body.user_name[0], 1);
}

TEST(ImPacketDecode, UdpDatagrams)
{
    struct Case {
        const char* what;
        Bytes datagram;
        int result;
        uint32_t type;
        size_t contentLength;
    };
    // Expected results: a datagram of 1546 bytes whose length says 600 decodes 600 − 522 = 78
    // content bytes. A 600-byte datagram whose length says 1546 also gives 78, because the shorter
    // of the two bounds what is read. Length 2061 and 0xFFFFFFFF are held to the datagram's size.
    // A login fails at 267 bytes but passes at 268, a request needs exactly 1550 bytes, and type 4
    // may not exceed 1546.
    const std::vector<Case> cases = {
        {"4-byte datagram: type 0, ignored", Bytes{0, 0, 2, 10}, 0, 0, 0},
        {"chat whose length says 600", raw_packet(600, IM_CHAT, 1546), 0, IM_CHAT, 78},
        {"chat whose length says 300", raw_packet(300, IM_CHAT, 1546), -1, IM_CHAT, 0},
        {"chat shorter than its length field", raw_packet(1546, IM_CHAT, 600), 0, IM_CHAT, 78},
        {"login shorter than its user_ip field start", raw_packet(522, IM_LOGIN, 267), -1, IM_LOGIN, 0},
        {"login of 268 bytes", raw_packet(268, IM_LOGIN, 268), 0, IM_LOGIN, 0},
        {"length 2061", raw_packet(2061, IM_CHAT, 1546), 0, IM_CHAT, 1024},
        {"length 0xFFFFFFFF", raw_packet(0xFFFFFFFF, IM_LOGIN, 522), 0, IM_LOGIN, 0},
        {"type 4 ending exactly", raw_packet(1546, IM_TYPE4, 1546), 0, IM_TYPE4, 1024},
        {"type 4 too long", raw_packet(1550, IM_TYPE4, 1550), -1, IM_TYPE4, 0},
        {"request of 1550", raw_packet(1550, IM_FILE_REQUEST, 1550), 0, IM_FILE_REQUEST, 1024},
        {"type 5 of 1549", raw_packet(1549, IM_TYPE5, 1550), -1, IM_TYPE5, 0},
        {"unknown type 9", raw_packet(522, 9, 522), 0, 9, 0},
        {"answer of 14", raw_packet(14, IM_FILE_ANSWER, 14), -1, IM_FILE_ANSWER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        im_packet pkt;
        // Filling with 0x5A exposes any field the decoder leaves unwritten. The type is expected
        // even when the result is −1, so the type is written before a case is refused.
        std::memset(&pkt, 0x5A, sizeof pkt);
        EXPECT_EQ(im_decode_udp(c.datagram.data(), c.datagram.size(), &pkt), c.result);
        EXPECT_EQ(pkt.type, c.type);
        if (c.result == 0) {
            EXPECT_EQ(strnlen(pkt.body.content, sizeof pkt.body.content), c.contentLength);
            // On success, the last byte of the name and of the content is NUL, whatever the
            // datagram held.
            EXPECT_EQ(pkt.body.user_name[sizeof pkt.body.user_name - 1], 0);
            EXPECT_EQ(pkt.body.content[sizeof pkt.body.content - 1], 0);
        }
        if (c.type == 9) {
            EXPECT_EQ(pkt.body.user_name[0], 0) << "an unknown type leaves the body zero";
        }
    }
}

// A file length with bit 31 set is refused; 0x7FFFFFFF, the largest int32_t, still passes.
TEST(ImPacketDecode, FileLengthWithTheTopBitSetIsRefused)
{
    Bytes p = encode(IM_FILE_REQUEST, body_of("bob", "192.0.2.11", "a.doc", 0));
    put_u32(p, 1546, 0x80000000u);
    im_packet pkt;
    EXPECT_EQ(im_decode_tcp(p.data(), p.size(), &pkt), -1);
    put_u32(p, 1546, 0x7FFFFFFFu);
    EXPECT_EQ(im_decode_tcp(p.data(), p.size(), &pkt), 0);
    EXPECT_EQ(pkt.body.file_length, 0x7FFFFFFF);
}

// Reading 8 bytes at offset 4 of a 6-byte source returns 2, the bytes that remain. An offset at
// the end, a negative offset or count, or an empty source gives −1. A word needs all 4 bytes:
// offset 2 reads 3, 4, 5, 6, while offset 3, with 3 bytes left, fails.
TEST(ImPacketDecode, FieldReadersCheckTheirRange)
{
    const unsigned char src[6] = {1, 2, 3, 4, 5, 6};
    unsigned char out[8] = {};
    uint32_t v = 0;
    unsigned char b = 0;
    EXPECT_EQ(mylib_buf_get_bytes(src, 6, 4, out, 8), 2);
    EXPECT_EQ(mylib_buf_get_bytes(src, 6, 6, out, 1), -1);
    EXPECT_EQ(mylib_buf_get_bytes(src, 6, -1, out, 1), -1);
    EXPECT_EQ(mylib_buf_get_bytes(src, 6, 0, out, -1), -1);
    EXPECT_EQ(mylib_buf_get_bytes(src, 0, 0, out, 1), -1);
    EXPECT_EQ(mylib_buf_get_u32(src, 6, 2, &v), 4);
    EXPECT_EQ(v, 0x03040506u);
    EXPECT_EQ(mylib_buf_get_u32(src, 6, 3, &v), -1);
    EXPECT_EQ(mylib_buf_get_u8(src, 6, 5, &b), 1);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(mylib_buf_get_u8(src, 6, 6, &b), -1);
}

namespace {

// Writes `pieces` to one end of a stream pair and reads one packet from the other.
struct TcpRead {
    // The reader's return value.
    int result;
    im_packet packet;
    // The bytes still in the socket after one packet was read, which shows how far the reader
    // consumed.
    size_t leftUnread;
};

TcpRead read_stream(const std::vector<Bytes>& pieces, bool closeAfter = true)
{
    // Each call gets its own stream pair, so nothing is left over from another case.
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    // The 20 ms pause between pieces makes them arrive as separate reads. shutdown then ends the
    // stream, so a reader waiting for more bytes sees the peer close.
    std::thread writer([&] {
        for (const Bytes& piece : pieces) {
            (void)::write(fds[1], piece.data(), piece.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (closeAfter)
            ::shutdown(fds[1], SHUT_WR);
    });
    // Value-initialised, so the packet of two reads can later be compared byte for byte, padding
    // included.
    TcpRead r{};
    r.result = read_im_tcp_message(fds[0], &r.packet, 2000000);
    // The writer is joined before draining, so every piece is in the socket when the remainder is
    // counted.
    writer.join();
    char rest[4096];
    // MSG_DONTWAIT returns at once when nothing is left; an error or 0 counts as nothing.
    ssize_t n = ::recv(fds[0], rest, sizeof rest, MSG_DONTWAIT);
    r.leftUnread = n > 0 ? static_cast<size_t>(n) : 0;
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
}

}  // namespace

TEST(ImPacketDecode, TcpStreams)
{
    struct Case {
        const char* what;
        Bytes stream;
        int result;
        size_t leftUnread;
    };
    // How far each case reads: a 16-byte stream of length 2 leaves 12, so only the length word was
    // read. Length 8 leaves 8, so the type word was also read. Length 2061 leaves 1546 − 4 = 1542,
    // refused on the length word alone, while 2060 is read whole. A request must be exactly 1550
    // long, and an unknown type with length 12 has an empty body.
    const std::vector<Case> cases = {
        {"length 2 fails after 4 bytes", raw_packet(2, 0, 16), -1, 12},
        {"length 8 fails after 8 bytes", raw_packet(8, 0, 16), -1, 8},
        {"length 12, type 3", raw_packet(12, IM_FILE_REQUEST, 12), -1, 0},
        {"length 12, type 9: empty body", raw_packet(12, 9, 12), 0, 0},
        {"answer of length 14", raw_packet(14, IM_FILE_ANSWER, 14), -1, 0},
        {"request of length 1549", raw_packet(1549, IM_FILE_REQUEST, 1549), -1, 0},
        {"request of length 1551", raw_packet(1551, IM_FILE_REQUEST, 1551), -1, 0},
        {"request of length 1550", raw_packet(1550, IM_FILE_REQUEST, 1550), 0, 0},
        {"length 2061 is refused without reading on", raw_packet(2061, IM_CHAT, 1546), -1, 1542},
        {"length 0xFFFFFFFF is refused without reading on", raw_packet(0xFFFFFFFF, IM_CHAT, 1546), -1, 1542},
        {"length 2060 is read whole", raw_packet(2060, 9, 2060), 0, 0},
        {"stream ends inside the body", raw_packet(1550, IM_FILE_REQUEST, 900), MYLIB_SOCKET_PEER_CLOSED, 0},
        {"stream ends at once", Bytes{}, MYLIB_SOCKET_PEER_CLOSED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpRead r = read_stream({c.stream});
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.leftUnread, c.leftUnread);
    }
}

TEST(ImPacketDecode, TcpBodySplitAcrossTwoWritesDecodesTheSame)
{
    Bytes whole = encode(IM_FILE_REQUEST, body_of("carol", "192.0.2.12", "plan.xls", 4520));
    TcpRead once = read_stream({whole});
    // The head is the 12-byte header and 700 body bytes, so the body reaches the reader in two
    // parts.
    Bytes head(whole.begin(), whole.begin() + 12 + 700);
    Bytes tail(whole.begin() + 12 + 700, whole.end());
    TcpRead split = read_stream({head, tail});
    ASSERT_EQ(once.result, 0);
    ASSERT_EQ(split.result, 0);
    EXPECT_EQ(std::memcmp(&once.packet, &split.packet, sizeof once.packet), 0);
    EXPECT_STREQ(split.packet.body.user_name, "carol");
    EXPECT_EQ(split.packet.body.file_length, 4520);

    // A silent peer: the read gives up at its time-out.
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    im_packet pkt;
    mylib_socket_set_nonblocking(fds[0], true);
    EXPECT_EQ(read_im_tcp_message(fds[0], &pkt, 50000), MYLIB_SOCKET_TIMED_OUT);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ImPacketDecode, TcpPacketSizeRule)
{
    Bytes p = raw_packet(1550, IM_FILE_REQUEST, 1550);
    // With fewer than 4 bytes the size is not known yet, so 4 is asked for. With the length word
    // present, that word is the size, as long as it is at least the 12-byte header and no more
    // than 2060; 0, 4, 11, 2061 and 0xFFFFFFFF give −1.
    EXPECT_EQ(im_tcp_packet_size(p.data(), 0), 4);
    EXPECT_EQ(im_tcp_packet_size(p.data(), 3), 4);
    EXPECT_EQ(im_tcp_packet_size(p.data(), 4), 1550);
    for (uint32_t bad : {0u, 4u, 11u, 2061u, 0xFFFFFFFFu}) {
        put_u32(p, 0, bad);
        EXPECT_EQ(im_tcp_packet_size(p.data(), 4), -1) << bad;
    }
}
