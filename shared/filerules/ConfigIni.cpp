// A small private-profile reader and writer for config.ini that keeps every untouched byte.
#include "ConfigIni.h"

#include "TextFile.h"
#include "debug_print.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

using filerules::TextLine;

// Strips only spaces and tabs, so a CR left in a line's text would survive; a line of nothing but
// blanks gives an empty string.
std::string trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Folds only ASCII A to Z, so bytes of 128 and above must match exactly; strings of different byte
// lengths are never equal.
bool equal_no_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The section name of a "[name]" line; false for any other line.
bool section_name(const std::string& text, std::string& name)
{
    std::string t = trim(text);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    // A "[" line with no ']' still counts as a header named by the rest of the line, so "[View"
    // gives "View"; text after the first ']' is ignored, and "[ View ]" gives "View".
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key of a "key=value" line and the position of its '='; false for comments and other lines.
bool key_line(const std::string& text, std::string& key, size_t& equals)
{
    std::string t = trim(text);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    // The '=' position is taken in the untrimmed text, so it indexes lines[i].text directly, as
    // find_value and WritePrivateProfileInt use it.
    equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    key = trim(text.substr(0, equals));
    return true;
}

struct Found {
    long section = -1;   // line index of the section header
    long key = -1;       // line index of the key's line
    long lastInSection = -1;   // last non-blank line of the section (the header when none)
    size_t equals = 0;
};

// Only the first matching section is searched: the scan stops at the next header, so a later
// repeat of the same section is never read or written, and only the first matching key inside it
// is recorded.
Found find_key(const std::vector<TextLine>& lines, const std::string& section, const std::string& key)
{
    Found found;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (section_name(lines[i].text, name)) {
            if (found.section >= 0)
                break;   // the end of the first matching section
            if (equal_no_case(name, section)) {
                found.section = static_cast<long>(i);
                found.lastInSection = found.section;
            }
            continue;
        }
        if (found.section < 0)
            continue;
        if (!trim(lines[i].text).empty())
            found.lastInSection = static_cast<long>(i);
        std::string lineKey;
        size_t equals = 0;
        if (found.key < 0 && key_line(lines[i].text, lineKey, equals) && equal_no_case(lineKey, key)) {
            found.key = static_cast<long>(i);
            found.equals = equals;
        }
    }
    return found;
}

bool find_value(const std::vector<TextLine>& lines, const std::string& section, const std::string& key,
                std::string& value)
{
    Found found = find_key(lines, section, key);
    if (found.key < 0)
        return false;
    value = trim(lines[static_cast<size_t>(found.key)].text.substr(found.equals + 1));
    // Quotes are dropped only when both ends hold the same quote character: 'abc' gives abc, while
    // "abc' is kept whole.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// atoi, without its undefined behaviour on overflow.
int to_int(const std::string& text)
{
    // strtoll reads the leading number and stops at the first other character: "12abc" gives 12
    // and "abc" gives 0; "3000000000" is clamped to INT_MAX.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool read_value(const std::string& iniPath, const std::string& section, const std::string& key,
                std::string& value)
{
    std::vector<TextLine> lines;
    // An unreadable file and a missing key both give false, and the callers then answer with their
    // default.
    return filerules::read_lines(iniPath, lines) == 0 && find_value(lines, section, key, value);
}

int int_value(const std::vector<TextLine>& lines, const std::string& section, const std::string& key,
              int defaultValue)
{
    std::string value;
    return find_value(lines, section, key, value) ? to_int(value) : defaultValue;
}

// The first line that ends in a line break decides the style; a file with none (empty, or a single
// unterminated line) gets "\r\n".
std::string line_end_of(const std::vector<TextLine>& lines)
{
    for (const TextLine& line : lines) {
        size_t n = line.raw.size();
        if (n >= 2 && line.raw[n - 1] == '\n')
            return line.raw[n - 2] == '\r' ? "\r\n" : "\n";
        if (n == 1 && line.raw[0] == '\n')
            return "\n";
    }
    return "\r\n";
}

}  // namespace

int GetPrivateProfileInt(const std::string& iniPath, const std::string& section,
                         const std::string& key, int defaultValue)
{
    std::string value;
    if (!read_value(iniPath, section, key, value))
        return defaultValue;
    return to_int(value);
}

std::string GetPrivateProfileString(const std::string& iniPath, const std::string& section,
                                    const std::string& key, const std::string& defaultValue)
{
    std::string value;
    if (!read_value(iniPath, section, key, value))
        return defaultValue;
    return value;
}

int WritePrivateProfileInt(const std::string& iniPath, const std::string& section,
                           const std::string& key, int value)
{
    // These names would be read back as something else: ']' ends a header early, '=' splits the
    // key, '[' turns the key line into a header, and CR or LF splits the line.
    if (trim(section).empty() || trim(key).empty() || section.find_first_of("]\r\n") != std::string::npos ||
        key.find_first_of("=[\r\n") != std::string::npos)
        return EINVAL;

    // The lock is held across the read, the edit and the replace, so two writers cannot each
    // rewrite the file from the same old bytes and lose one change.
    filerules::FileLock lock(filerules::lock_path_for(iniPath));
    if (lock.error())
        return lock.error();

    std::vector<TextLine> lines;
    int rc = filerules::read_lines(iniPath, lines);
    // ENOENT is not an error here: the file is then built from nothing.
    if (rc != 0 && rc != ENOENT) {
        debug_print("read %s error, errno is %d\n", iniPath.c_str(), rc);
        return rc;
    }
    const std::string lineEnd = line_end_of(lines);
    const std::string text = std::to_string(value);
    // The old bytes let an unchanged file be left unwritten.
    const std::string before = filerules::join_raw(lines);

    Found found = find_key(lines, section, key);
    if (found.key >= 0) {
        TextLine& line = lines[static_cast<size_t>(found.key)];
        // Only the value's characters change; the spacing around it stays.
        const std::string& t = line.text;
        // Example: text "size =  7  " with value 12: equals is 5, valueBegin 8 and valueEnd 9,
        // giving "size =  12  ". For "key=" both ends fall at the text's end, giving "key=12". The
        // raw bytes past the text (its line end) are kept.
        size_t valueBegin = t.find_first_not_of(" \t", found.equals + 1);
        if (valueBegin == std::string::npos)
            valueBegin = t.size();
        size_t valueEnd = t.find_last_not_of(" \t");
        valueEnd = (valueEnd == std::string::npos || valueEnd < valueBegin) ? valueBegin : valueEnd + 1;
        line.raw = t.substr(0, valueBegin) + text + t.substr(valueEnd) + line.raw.substr(t.size());
    } else if (found.section >= 0) {
        TextLine& last = lines[static_cast<size_t>(found.lastInSection)];
        // The section's last line may be the file's last and lack a line end; one is added so the
        // new key starts its own line.
        if (last.raw.empty() || last.raw.back() != '\n')
            last.raw += lineEnd;
        TextLine added;
        added.raw = key + "=" + text + lineEnd;
        // The key goes right after the section's last non-blank line, so blank lines that separate
        // it from the next section stay below it.
        lines.insert(lines.begin() + found.lastInSection + 1, added);
    }
    std::string bytes = filerules::join_raw(lines);
    // With no such section, the header and then the key line are added after every existing byte.
    if (found.section < 0) {
        filerules::append_line(bytes, "[" + section + "]" + lineEnd, lineEnd);
        bytes += key + "=" + text + lineEnd;
    }
    // When an existing file would come out byte for byte the same, nothing is written; a missing
    // file is always created.
    if (bytes == before && rc == 0)
        return 0;
    return filerules::replace_file(iniPath, bytes);
}

Settings read_settings(const std::string& iniPath)
{
    // One read for all four values.
    std::vector<TextLine> lines;
    // The result is ignored on purpose: with no lines read, each int_value call returns the
    // default passed to it.
    filerules::read_lines(iniPath, lines);   // an unreadable file gives every default
    Settings s;
    s.show_default_database = int_value(lines, "Global", "show_default_database", s.show_default_database);
    s.style = int_value(lines, "DataBaseTheme", "style", s.style);
    s.calendar = int_value(lines, "View", "Calendar", s.calendar);
    s.online_user = int_value(lines, "View", "OnlineUser", s.online_user);
    return s;
}
