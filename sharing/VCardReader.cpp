// Reading of vCard address books.
#include "VCardReader.h"

#include <cctype>

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Splits the text into logical lines at LF: a line that starts with a blank or a tab continues
// the one before it, without its line end and that one blank. A carriage return belongs to a line
// end wherever it stands, so CR LF, CR CR LF and LF read alike and no value holds one.
std::vector<std::string> unfold(std::string_view text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        for (const char c : text.substr(pos, end - pos))
            if (c != '\r')
                line.push_back(c);
        pos = end + 1;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
            lines.back().append(line, 1);
        else
            lines.push_back(std::move(line));
    }
    return lines;
}

struct Property {
    std::string_view name;    // without group prefix and parameters
    std::string_view value;   // still escaped
};

// Splits "group.NAME;PARAM=x;PARAM="a:b":value"; false for a line without a colon.
bool split_property(std::string_view line, Property& out)
{
    bool quoted = false;
    size_t colon = std::string_view::npos;
    size_t nameEnd = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';' && nameEnd == std::string_view::npos)
            nameEnd = i;
        else if (!quoted && c == ':') {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        return false;
    if (nameEnd == std::string_view::npos || nameEnd > colon)
        nameEnd = colon;
    std::string_view name = trim(line.substr(0, nameEnd));
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    out.name = name;
    out.value = line.substr(colon + 1);
    return true;
}

}  // namespace

std::string vcard_unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out.push_back(c);
            continue;
        }
        const char next = value[++i];
        out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    }
    return out;
}

std::vector<VCardContact> read_vcards(std::string_view text)
{
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.substr(0, Bom.size()) == Bom)
        text.remove_prefix(Bom.size());

    std::vector<VCardContact> contacts;
    int depth = 0;               // cards open at this line; only depth 1 is read
    bool haveName = false;
    bool haveEmail = false;
    for (const std::string& line : unfold(text)) {
        Property p;
        if (!split_property(line, p))
            continue;
        const std::string_view value = trim(p.value);
        if (equals_ignoring_case(p.name, "BEGIN") && equals_ignoring_case(value, "VCARD")) {
            if (depth++ == 0) {
                contacts.emplace_back();
                haveName = haveEmail = false;
            }
        } else if (equals_ignoring_case(p.name, "END") && equals_ignoring_case(value, "VCARD")) {
            if (depth > 0)
                --depth;
        } else if (depth == 1) {
            if (!haveName && equals_ignoring_case(p.name, "FN")) {
                contacts.back().name = vcard_unescape(value);
                haveName = !contacts.back().name.empty();
            } else if (!haveEmail && equals_ignoring_case(p.name, "EMAIL")) {
                contacts.back().email = vcard_unescape(value);
                haveEmail = !contacts.back().email.empty();
            }
        }
    }
    return contacts;
}
