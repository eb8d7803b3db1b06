// Automation strings and the UTF-8/UTF-16 conversions behind them.
#include "BStr.h"

namespace {
constexpr char32_t Replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    // One to four bytes are written by range. For example, U+00E9 gives C3 A9, because 0xC0 |
    // (0xE9 >> 6) is 0xC3 and 0x80 | (0xE9 & 0x3F) is 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at `i` and moves past it; a malformed sequence gives the replacement.
char32_t nextUtf8(std::string_view s, size_t& i)
{
    // A stray continuation byte or an invalid lead consumes only that one byte before the
    // replacement is returned.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
        return Replacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A truncated sequence returns at the first byte that does not continue it, without
        // consuming that byte, so the byte is decoded next.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return Replacement;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Rejects overlong forms, values beyond U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below min 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return Replacement;
    return c;
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Each code point yields no more UTF-16 units than the UTF-8 bytes it used, so the output
    // never outgrows this reservation.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = nextUtf8(utf8, i);
        if (c >= 0x10000) {
            // Supplementary code points become a surrogate pair. For U+1F600, 0xF600 >> 10 is
            // 0x3D, giving D83D, and 0xF600 & 0x3FF is 0x200, giving DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate is joined with the low surrogate that follows it. Any other surrogate,
        // paired wrongly or alone, is written as U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

BStr BStr::fromUtf8(std::string_view utf8)
{
    return BStr(utf8ToUtf16(utf8));
}

const std::u16string& BStr::text() const
{
    // A null string reads as this shared empty text, so callers get a reference in both cases.
    static const std::u16string none;
    return m_text ? *m_text : none;
}

std::string BStr::utf8() const
{
    return utf16ToUtf8(text());
}
