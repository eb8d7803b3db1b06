// Checks of recipient addresses before they reach the mail client's command line.
#include "MailAddress.h"

#include <cctype>

bool usable_mail_address(std::string_view address)
{
    // A leading '-' would reach the client's argument vector looking like an option.
    if (address.empty() || address.front() == '-' || address.find('@') == std::string_view::npos)
        return false;
    static constexpr std::string_view Scheme = "mailto:";
    // A case-insensitive match on the first seven characters refuses "MailTo:a@b"; shorter
    // addresses skip the test.
    if (address.size() >= Scheme.size()) {
        bool same = true;
        for (size_t i = 0; i < Scheme.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(address[i])) == Scheme[i];
        if (same)
            return false;
    }
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes at 0x80 and above pass, so UTF-8 addresses stay usable.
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
        // {"a b", "-x"} yields: these e-mail addresses can not be used: "a b", "-x"!
        list += "\"" + a + "\"";
    }
    return "these e-mail addresses can not be used: " + list + "!";
}
