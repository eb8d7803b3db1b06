// Fuzz target of the messaging packet decoders: the first byte picks the datagram or the stream
// decoder, the rest is the packet. Decoded texts must be terminated inside their fields, accepted
// packets must keep the length rules, and a decoded presence or chat packet must encode back to
// the same fields.
#include "FuzzSupport.h"
#include "im_packet.h"

#include <cstring>

namespace {

bool terminated(const char* field, size_t room)
{
    return std::memchr(field, 0, room) != nullptr;
}

void checkTexts(const im_packet& p)
{
    FUZZ_CHECK(terminated(p.body.user_name, sizeof p.body.user_name), "user_name is not terminated");
    FUZZ_CHECK(terminated(p.body.user_ip, sizeof p.body.user_ip), "user_ip is not terminated");
    FUZZ_CHECK(terminated(p.body.content, sizeof p.body.content), "content is not terminated");
}

// A decoded packet of a type that is sent encodes back to the fields it was decoded to.
void checkRoundTrip(const im_packet& p)
{
    if (p.type != IM_LOGIN && p.type != IM_LOGOUT && p.type != IM_CHAT && p.type != IM_FILE_REQUEST)
        return;
    unsigned char bytes[IM_MAX_PACKET];
    const size_t n = im_encode(p.type, p.body, bytes);
    im_packet again;
    FUZZ_CHECK(im_decode_tcp(bytes, n, &again) == 0, "an encoded packet does not decode");
    FUZZ_CHECK(std::strcmp(again.body.user_name, p.body.user_name) == 0, "user_name changed on the way back");
    FUZZ_CHECK(std::strcmp(again.body.user_ip, p.body.user_ip) == 0, "user_ip changed on the way back");
    if (p.type == IM_CHAT || p.type == IM_FILE_REQUEST)
        FUZZ_CHECK(std::strcmp(again.body.content, p.body.content) == 0, "content changed on the way back");
    if (p.type == IM_FILE_REQUEST)
        FUZZ_CHECK(again.body.file_length == p.body.file_length, "file_length changed on the way back");
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    im_body body{};
    im_set_name(body, "ann", 3);
    im_set_ip(body, "192.0.2.1", 9);
    im_set_content(body, "hello \xC3\xA9", 8);
    body.file_length = 25000;
    unsigned char bytes[IM_MAX_PACKET];
    for (uint32_t type : {IM_LOGIN, IM_LOGOUT, IM_CHAT, IM_FILE_REQUEST}) {
        const size_t n = im_encode(type, body, bytes);
        const std::string packet(reinterpret_cast<char*>(bytes), n);
        add(std::string(1, '\0') + packet);
        add(std::string(1, '\1') + packet);
    }
    const size_t n = im_encode_file_answer(IM_ANSWER_REJECT, bytes);
    add(std::string(1, '\1') + std::string(reinterpret_cast<char*>(bytes), n));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const bool stream = in.byte() & 1;
    const std::string packet = in.rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.data());
    im_packet p;
    if (!stream) {
        const int result = im_decode_udp(bytes, packet.size(), &p);
        FUZZ_CHECK(result == 0 || result == -1, "the datagram decoder gave another result");
        checkTexts(p);
        if (result == 0)
            checkRoundTrip(p);
        return 0;
    }
    const long need = im_tcp_packet_size(bytes, packet.size());
    const int result = im_decode_tcp(bytes, packet.size(), &p);
    FUZZ_CHECK(result == 0 || result == -1, "the stream decoder gave another result");
    checkTexts(p);
    if (result == 0) {
        FUZZ_CHECK(need == static_cast<long>(packet.size()), "a packet decoded at a size other than its length");
        FUZZ_CHECK(packet.size() >= IM_HEADER_SIZE && packet.size() <= IM_TCP_MAX_LENGTH,
                   "a stream packet outside the body buffer decoded");
        FUZZ_CHECK(p.body.file_length >= 0, "a negative file length decoded");
        checkRoundTrip(p);
    }
    return 0;
}
