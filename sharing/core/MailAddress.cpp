// Checks of recipient addresses before they reach the mail client's command line.
#include "MailAddress.h"

#include <cctype>
#include <cstdint>

namespace {

// The length of the UTF-8 character at `at`, or 0 when the bytes there are not one (overlong
// forms, surrogates and code points past U+10FFFF included).
size_t utf8_character_length(std::string_view text, size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length <= 1 || at + length > text.size())
        return length == 1 ? 1 : 0;
    uint32_t cp = c & (0xFFu >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool is_utf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_character_length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The text with every byte that is not part of a UTF-8 character written as \xHH.
std::string shown(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_character_length(text, i);
        if (length == 0) {
            const auto c = static_cast<unsigned char>(text[i++]);
            out += {'\\', 'x', Hex[c >> 4], Hex[c & 15]};
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

bool usable_mail_address(std::string_view address)
{
    if (address.empty() || address.front() == '-' || address.find('@') == std::string_view::npos || !is_utf8(address))
        return false;
    static constexpr std::string_view Scheme = "mailto:";
    if (address.size() >= Scheme.size()) {
        bool same = true;
        for (size_t i = 0; i < Scheme.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(address[i])) == Scheme[i];
        if (same)
            return false;
    }
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == ' ' || c == '?')
            return false;
    }
    return true;
}

AddressCheck check_mail_addresses(const std::vector<std::string>& addresses)
{
    AddressCheck check;
    for (const std::string& a : addresses)
        (usable_mail_address(a) ? check.usable : check.refused).push_back(a);
    return check;
}

std::string refused_addresses_message(const std::vector<std::string>& refused)
{
    std::string list;
    for (const std::string& a : refused) {
        if (!list.empty())
            list += ", ";
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "\"" + text + "\"".
        list += '"';
        list += shown(a);
        list += '"';
    }
    return "these e-mail addresses can not be used: " + list + "!";
}
