// Escaping values for XML and writing elements in a given layout.
#include "XmlWriter.h"

#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";   // U+FFFD

// Decodes the UTF-8 character at text[i] into `cp` and its length in bytes; false for a byte
// sequence that is not a character (overlong, surrogate, beyond U+10FFFF, cut short).
bool decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp, std::size_t& length)
{
    // The lead byte sets the count of continuation bytes; 0xC0, 0xC1 and 0xF5 to 0xFF are refused
    // at once, since no character within range starts with them.
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        cp = b0 & 0x1Fu;
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cp = b0 & 0x0Fu;
        extra = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07u;
        extra = 3;
    } else {
        return false;
    }
    // Example: "\xE2\x82" at i 0 needs two more bytes but has one, and 0 + 2 >= 2 refuses it.
    if (i + extra >= text.size() && extra > 0)
        return false;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        // Example: E2 82 AC gives 0x2, then 0xA2, then 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the continuation count and refuses overlong forms: E0 80 80 decodes to
    // 0, below 0x800.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    length = extra + 1;
    return true;
}

bool plain(unsigned char c)
{
    // Only printable ASCII without markup characters passes; every other byte goes through
    // decodeUtf8 and the switch.
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

}  // namespace

bool xml_append_escaped(std::string& out, std::string_view text, const XmlEscaping& how)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain text goes in whole runs.
        std::size_t run = i;
        while (run < text.size() && plain(static_cast<unsigned char>(text[run])))
            ++run;
        if (run > i) {
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!decodeUtf8(text, i, cp, length)) {
            // In repair mode one byte is replaced at a time, so each bad byte becomes its own
            // U+FFFD and decoding starts again at the next byte.
            if (!how.repair)
                return false;
            out += kReplacement;
            ++i;
            continue;
        }
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'':
            if (how.apostrophe)
                out += "&apos;";
            else
                out += '\'';
            break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Tab, line feed and carriage return were handled above, so cp < 0x20 is any other
            // control character; in repair mode it is dropped, nothing is appended and i still
            // moves past it.
            if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) {
                // Characters XML 1.0 cannot hold.
                if (!how.repair)
                    return false;
            } else {
                // A valid character is copied as its original bytes.
                out.append(text.data() + i, length);
            }
        }
        i += length;
    }
    return true;
}

void XmlWriter::beginLine()
{
    for (std::size_t k = 0; k < m_open.size(); ++k)
        m_out += m_layout.indent;
}

void XmlWriter::openContent()
{
    // Only the first content closes the start tag; hasContent then tells end() to write a closing
    // tag rather than close the tag it started.
    if (m_open.empty() || m_open.back().hasContent)
        return;
    m_out += m_layout.tagEnd;
    m_out += m_layout.lineEnd;
    m_open.back().hasContent = true;
}

void XmlWriter::start(std::string_view name)
{
    openContent();
    // The start tag is left open here so attribute() can add to it.
    beginLine();
    m_out += '<';
    m_out += name;
    m_open.push_back({std::string(name), false});
}

bool XmlWriter::attribute(std::string_view name, std::string_view value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    // On false, what was already written of the attribute stays in out.
    if (!xml_append_escaped(m_out, value, m_layout.escaping))
        return false;
    m_out += '"';
    return true;
}

void XmlWriter::attribute(std::string_view name, int value)
{
    // std::to_string gives only digits and a minus sign, which are plain, so the result cannot be
    // false.
    attribute(name, std::to_string(value));
}

bool XmlWriter::text(std::string_view text)
{
    openContent();
    beginLine();
    if (!xml_append_escaped(m_out, text, m_layout.escaping))
        return false;
    m_out += m_layout.lineEnd;
    return true;
}

void XmlWriter::comment(std::string_view text)
{
    openContent();
    beginLine();
    m_out += "<!--";
    m_out += text;
    m_out += "-->";
    m_out += m_layout.lineEnd;
}

void XmlWriter::end()
{
    // Popped before beginLine, so the closing tag is indented at the parent's level.
    const Open element = std::move(m_open.back());
    m_open.pop_back();
    if (!element.hasContent) {
        if (m_layout.selfClosing) {
            m_out += "/>";
            m_out += m_layout.lineEnd;
            return;
        }
        // Without self-closing, an empty element still gets its start tag closed and then its
        // closing tag on a line of its own.
        m_out += m_layout.tagEnd;
        m_out += m_layout.lineEnd;
    }
    beginLine();
    m_out += "</";
    m_out += element.name;
    m_out += '>';
    m_out += m_layout.lineEnd;
}

bool XmlWriter::content(const XmlNode& node)
{
    switch (node.kind) {
    case XmlNode::Kind::Text:
        return text(node.text);
    // Text and comments return here; only an element falls through.
    case XmlNode::Kind::Comment:
        comment(node.text);
        return true;
    case XmlNode::Kind::Element:
        break;
    }
    start(node.name);
    for (const XmlAttribute& a : node.attributes) {
        if (!attribute(a.name, a.value))
            return false;
    }
    for (const XmlNode& child : node.children) {
        if (!content(child))
            return false;
    }
    end();
    return true;
}

bool XmlWriter::startTag(std::string_view name, const std::vector<XmlAttribute>& attributes)
{
    // The tag is not pushed on m_open, so end() does not close it and the indentation of what
    // follows does not count it.
    beginLine();
    m_out += '<';
    m_out += name;
    for (const XmlAttribute& a : attributes) {
        if (!attribute(a.name, a.value))
            return false;
    }
    m_out += m_layout.tagEnd;
    return true;
}
