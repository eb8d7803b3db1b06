// Class, interface and library identifiers: parsing and the "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" form.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;

    // Accepts the 36-character form with or without braces, in either letter case.
    static std::optional<Guid> parse(std::string_view text);
    // Upper case with braces, the form the registry keeps.
    std::string text() const;
};

using IID = Guid;
using CLSID = Guid;

namespace guid_detail {
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false on anything else.
constexpr bool readHex(std::string_view s, size_t pos, size_t digits, uint64_t& out)
{
    out = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = hexValue(s[pos + i]);
        if (v < 0)
            return false;
        out = out * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

constexpr std::optional<Guid> parseGuid(std::string_view s)
{
    if (s.size() == 38) {
        if (s.front() != '{' || s.back() != '}')
            return std::nullopt;
        s = s.substr(1, 36);
    }
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    Guid g;
    uint64_t v = 0;
    if (!readHex(s, 0, 8, v))
        return std::nullopt;
    g.data1 = static_cast<uint32_t>(v);
    if (!readHex(s, 9, 4, v))
        return std::nullopt;
    g.data2 = static_cast<uint16_t>(v);
    if (!readHex(s, 14, 4, v))
        return std::nullopt;
    g.data3 = static_cast<uint16_t>(v);
    constexpr size_t bytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (size_t i = 0; i < 8; ++i) {
        if (!readHex(s, bytePos[i], 2, v))
            return std::nullopt;
        g.data4[i] = static_cast<uint8_t>(v);
    }
    return g;
}
}  // namespace guid_detail

// An identifier written in the source; a malformed one stops the build.
consteval Guid makeGuid(std::string_view text)
{
    const auto g = guid_detail::parseGuid(text);
    if (!g)
        throw std::invalid_argument("malformed identifier");
    return *g;
}

template <>
struct std::hash<Guid> {
    size_t operator()(const Guid& g) const noexcept
    {
        uint64_t low = 0;
        for (const uint8_t b : g.data4)
            low = low * 131 + b;
        return std::hash<uint64_t>()((uint64_t(g.data1) << 32 | uint64_t(g.data2) << 16 | g.data3) ^ low);
    }
};
