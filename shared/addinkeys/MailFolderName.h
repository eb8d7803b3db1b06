// The folders the Outlook add-in saves a click's mails into, "<home>/temp/mail-<date>-<time>-XXXXXX",
// shared with Quillet, which removes the stale ones at its start.
#pragma once
#include <cctype>
#include <string_view>

inline constexpr std::string_view MailFolderPrefix = "mail-";

// True for a name of exactly that form: "mail-", eight digits, '-', six digits, '-' and six
// letters or digits (the part that makes the name unique).
inline bool isMailFolderName(std::string_view name)
{
    constexpr std::string_view form = "mail-DDDDDDDD-DDDDDD-XXXXXX";
    if (name.size() != form.size())
        return false;
    for (size_t i = 0; i < form.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        switch (form[i]) {
        case 'D':
            if (!std::isdigit(c))
                return false;
            break;
        case 'X':
            if (!std::isalnum(c) || c >= 0x80)
                return false;
            break;
        default:
            if (c != static_cast<unsigned char>(form[i]))
                return false;
        }
    }
    return true;
}
