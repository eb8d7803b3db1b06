// File names and folders for saved mails.
#include "MailFileName.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {
// The limit covers the whole name: the cut subject, any " (n)" suffix and ".msg".
constexpr size_t NameLimit = 255;
constexpr const char* Extension = ".msg";

// Path separators, wildcard and reserved characters, control bytes and DEL become spaces. Bytes at
// or above 0x80 are kept, so UTF-8 text stays intact.
bool replaced(unsigned char c)
{
    switch (c) {
    case '/': case '\\': case '*': case ':': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return c < 0x20 || c == 0x7F;
    }
}

// The longest start of `text` of at most `limit` bytes that ends between two characters.
std::string cutAtCharacter(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte past the cut. While it is a UTF-8 continuation byte, the cut
    // moves back so no character is split. With limit 3 and "ab" followed by the two bytes C3 A9,
    // text[3] is A9, so end becomes 2 and the result is "ab".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
}  // namespace

std::string mailFileName(const std::string& subject, std::set<std::string>& used)
{
    std::string base = subject;
    for (char& c : base) {
        if (replaced(static_cast<unsigned char>(c)))
            c = ' ';
    }
    const std::string extension = Extension;
    // The first try has no suffix, and later tries add " (2)", " (3)" and so on. The subject is
    // cut shorter to leave room for the suffix: 251 bytes with no suffix, 247 with " (2)".
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
        const std::string name = cutAtCharacter(base, NameLimit - extension.size() - suffix.size()) + suffix + extension;
        if (used.insert(name).second)
            return name;
    }
}

std::string makeMailFolder(const std::string& temp)
{
    // Only the last level of temp is created, and an existing folder is accepted. The stamp is
    // local date and time. mkdtemp replaces the six X's and creates the folder with mode 0700. Any
    // failure returns an empty string.
    if (::mkdir(temp.c_str(), 0755) != 0 && errno != EEXIST)
        return {};
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string pattern = temp + "/" + std::string(MailFolderPrefix) + stamp + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}
