// Reading of vCard address books.
#include "VCardReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <iconv.h>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";
// The rank of an address that carries no preference: after every PREF value (1 to 100).
constexpr int NoPreference = INT_MAX;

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

std::string_view unquote(std::string_view s)
{
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// `bytes` in the character set `charset` as UTF-8; a sequence that is not of that set becomes
// U+FFFD and the reader goes on `unit` bytes later. False when the set is unknown.
bool convert_to_utf8(std::string_view bytes, const std::string& charset, size_t unit, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    std::string input(bytes);
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[1024];
    while (true) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t rc = inLeft > 0 ? iconv(cd, &in, &inLeft, &o, &oLeft) : iconv(cd, nullptr, nullptr, &o, &oLeft);
        const int err = errno;
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0)
                break;   // the shift state was written out too
            continue;
        }
        if (err == E2BIG)
            continue;
        out += ReplacementCharacter;
        const size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
        if (inLeft == 0 && skip == 0)
            break;
    }
    iconv_close(cd);
    return true;
}

struct Parameter {
    std::string_view name;    // empty for a bare vCard 2.1 parameter ("PREF", "QUOTED-PRINTABLE")
    std::string_view value;   // without surrounding quotes
};

struct Property {
    std::string_view name;    // without group prefix and parameters
    std::vector<Parameter> parameters;
    std::string_view value;   // still encoded and escaped
};

// The position of the colon that ends the name and parameters of a line: the first one outside
// double quotes; npos when there is none.
size_t value_colon(std::string_view line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == ':')
            return i;
    }
    return std::string_view::npos;
}

// Splits "group.NAME;PARAM=x;PARAM="a:b";BARE:value"; false for a line without a colon.
bool split_property(std::string_view line, Property& out)
{
    const size_t colon = value_colon(line);
    if (colon == std::string_view::npos)
        return false;
    const std::string_view head = line.substr(0, colon);
    out.parameters.clear();
    bool quoted = false;
    size_t start = 0;
    bool haveName = false;
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (quoted || head[i] != ';'))
            continue;
        const std::string_view piece = trim(head.substr(start, i - start));
        start = i + 1;
        if (!haveName) {
            out.name = piece;
            if (const size_t dot = out.name.rfind('.'); dot != std::string_view::npos)
                out.name.remove_prefix(dot + 1);
            haveName = true;
        } else if (const size_t eq = piece.find('='); eq != std::string_view::npos) {
            out.parameters.push_back({trim(piece.substr(0, eq)), unquote(piece.substr(eq + 1))});
        } else if (!piece.empty()) {
            out.parameters.push_back({{}, unquote(piece)});
        }
    }
    out.value = line.substr(colon + 1);
    return true;
}

// True when one of the comma-separated items of `list` is `item`.
bool list_holds(std::string_view list, std::string_view item)
{
    while (true) {
        const size_t comma = list.find(',');
        if (equals_ignoring_case(trim(list.substr(0, comma)), item))
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

bool is_quoted_printable(const Property& p)
{
    for (const Parameter& param : p.parameters)
        if ((param.name.empty() || equals_ignoring_case(param.name, "ENCODING")) &&
            equals_ignoring_case(param.value, "QUOTED-PRINTABLE"))
            return true;
    return false;
}

// Only the parameters are read, so only the head of the line up to its colon is looked at.
bool is_quoted_printable_line(std::string_view line)
{
    const size_t colon = value_colon(line);
    Property p;
    return colon != std::string_view::npos && split_property(line.substr(0, colon + 1), p) && is_quoted_printable(p);
}

// PREF=n gives n (1 is the most preferred); TYPE=pref and a bare PREF count as 1.
int preference(const Property& p)
{
    int rank = NoPreference;
    for (const Parameter& param : p.parameters) {
        if (equals_ignoring_case(param.name, "PREF")) {
            int n = 0;
            for (const char c : param.value) {
                if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100)
                    break;
                n = n * 10 + (c - '0');
            }
            rank = std::min(rank, n >= 1 && n <= 100 ? n : 100);
        } else if ((param.name.empty() || equals_ignoring_case(param.name, "TYPE")) && list_holds(param.value, "PREF")) {
            rank = std::min(rank, 1);
        }
    }
    return rank;
}

std::string charset_of(const Property& p)
{
    for (const Parameter& param : p.parameters)
        if (equals_ignoring_case(param.name, "CHARSET"))
            return std::string(param.value);
    return {};
}

std::string quoted_printable_decode(std::string_view value)
{
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The bytes of a value in UTF-8, before its escapes are undone. A CHARSET names the set of the
// bytes the file holds, so it is not applied to a file that was converted from UTF-16, except to
// the bytes a quoted-printable value encodes.
std::string decode_value(const Property& p, bool textWasConverted)
{
    const std::string_view raw = trim(p.value);
    const bool quotedPrintable = is_quoted_printable(p);
    std::string bytes = quotedPrintable ? quoted_printable_decode(raw) : std::string(raw);
    const std::string charset = charset_of(p);
    std::string converted;
    if (!charset.empty() && !equals_ignoring_case(charset, "UTF-8") && (quotedPrintable || !textWasConverted) &&
        convert_to_utf8(bytes, charset, 1, converted))
        bytes = std::move(converted);
    // A carriage return belongs to a line end, encoded or not, so no value holds one.
    std::erase(bytes, '\r');
    return bytes;
}

// Splits at the separators that are not escaped by a backslash.
std::vector<std::string_view> split_unescaped(std::string_view value, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\')
            ++i;
        else if (value[i] == separator) {
            parts.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(value.substr(start));
    return parts;
}

// N is "family;given;additional;prefixes;suffixes", each part a comma-separated list: the name
// reads "prefixes given additional family suffixes".
std::string name_from_n(std::string_view n)
{
    const std::vector<std::string_view> parts = split_unescaped(n, ';');
    std::string name;
    for (const size_t index : {3u, 1u, 2u, 0u, 4u}) {
        if (index >= parts.size())
            continue;
        for (const std::string_view item : split_unescaped(parts[index], ',')) {
            const std::string text = vcard_unescape(trim(item));
            if (text.empty())
                continue;
            if (!name.empty())
                name += ' ';
            name += text;
        }
    }
    return name;
}

// Splits the text into logical lines at LF. A carriage return belongs to a line end wherever it
// stands, so CR LF, CR CR LF and LF read alike and no value holds one. A quoted-printable value
// that ends in '=' (a soft line break) goes on with the next line as it is; otherwise a line that
// starts with a blank or a tab continues the one before it, without its line end and that one
// blank.
std::vector<std::string> unfold(std::string_view text)
{
    std::vector<std::string> lines;
    bool softBreak = false;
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
        if (softBreak) {
            lines.back().pop_back();
            lines.back() += line;
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(line, 1);
        } else {
            lines.push_back(std::move(line));
        }
        softBreak = !lines.back().empty() && lines.back().back() == '=' && is_quoted_printable_line(lines.back());
    }
    return lines;
}

// What one card has shown so far.
struct CardReading {
    std::string fn;
    std::string n;
    std::string email;
    int emailRank = NoPreference;
    bool haveEmail = false;

    VCardContact contact() const { return {fn.empty() ? name_from_n(n) : fn, email}; }
};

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

std::string vcard_text(std::string_view bytes)
{
    std::string text;
    if (bytes.substr(0, 2) == Utf16LeBom && convert_to_utf8(bytes.substr(2), "UTF-16LE", 2, text))
        return text;
    if (bytes.substr(0, 2) == Utf16BeBom && convert_to_utf8(bytes.substr(2), "UTF-16BE", 2, text))
        return text;
    if (bytes.substr(0, Utf8Bom.size()) == Utf8Bom)
        bytes.remove_prefix(Utf8Bom.size());
    return std::string(bytes);
}

VCardBook read_vcard_book(std::string_view bytes)
{
    const std::string text = vcard_text(bytes);
    const bool converted = bytes.substr(0, 2) == Utf16LeBom || bytes.substr(0, 2) == Utf16BeBom;

    VCardBook book;
    CardReading card;
    int depth = 0;   // cards open at this line; only depth 1 is read
    Property p;
    for (const std::string& line : unfold(text)) {
        if (!split_property(line, p))
            continue;
        const std::string_view value = trim(p.value);
        if (equals_ignoring_case(p.name, "BEGIN") && equals_ignoring_case(value, "VCARD")) {
            if (depth++ == 0) {
                book.contacts.emplace_back();
                card = CardReading{};
            }
        } else if (equals_ignoring_case(p.name, "END") && equals_ignoring_case(value, "VCARD")) {
            if (depth > 0 && --depth == 0)
                book.contacts.back() = card.contact();
        } else if (depth == 1) {
            if (card.fn.empty() && equals_ignoring_case(p.name, "FN")) {
                card.fn = vcard_unescape(decode_value(p, converted));
            } else if (card.n.empty() && equals_ignoring_case(p.name, "N")) {
                card.n = decode_value(p, converted);
            } else if (equals_ignoring_case(p.name, "EMAIL")) {
                const int rank = preference(p);
                if (card.haveEmail && rank >= card.emailRank)
                    continue;
                std::string email = vcard_unescape(decode_value(p, converted));
                if (email.empty())
                    continue;
                card.email = std::move(email);
                card.emailRank = rank;
                card.haveEmail = true;
            }
        }
    }
    if (depth > 0)
        book.contacts.back() = card.contact();
    book.readable = !book.contacts.empty() || text.find('\0') == std::string::npos;
    return book;
}

std::vector<VCardContact> read_vcards(std::string_view bytes)
{
    return read_vcard_book(bytes).contacts;
}
