// Reading a file into XmlNode trees with expat, and writing them back in the layout of the program's files.
#include "XmlNode.h"

#include "debug_print.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <expat.h>
#include <memory>
#include <new>

namespace {

// Every piece written by appendElement and appendContent ends with this.
constexpr const char* kLineEnd = "\r\n";

bool isBlank(char c)
{
    // These are the four whitespace characters of XML.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Shared by all expat callbacks through the parser's user data. `open` works as a stack: a
// finished element moves into its parent's children, or into `root`.
struct ReadState {
    XML_Parser parser = nullptr;
    std::vector<XmlNode> open;   // the elements started and not ended yet, the outermost first
    XmlNode root;
    bool haveRoot = false;
    std::string text;            // character data since the last markup
    // Compared against the stack's size before each push.
    std::size_t maxDepth = 0;
    bool failed = false;
};

// Stops the parse for good; the file then counts as not readable.
void fail(ReadState& state, const char* why)
{
    debug_print("xml read: %s\n", why);
    // With XML_FALSE the stop cannot be resumed. XML_Parse then returns an error, and readFile,
    // seeing `failed`, skips its well-formedness message.
    state.failed = true;
    XML_StopParser(state.parser, XML_FALSE);
}

// Character data becomes a text node once the markup after it starts; the blanks around it are
// the layout of the lines.
void takeText(ReadState& state)
{
    const auto first = std::find_if_not(state.text.begin(), state.text.end(), isBlank);
    const auto last = std::find_if_not(state.text.rbegin(), state.text.rend(), isBlank).base();
    // Only inner text is kept: "\r\n  abc \r\n" becomes "abc". All-blank text, and text outside
    // the document element, is dropped.
    if (!state.open.empty() && first < last) {
        XmlNode node;
        node.kind = XmlNode::Kind::Text;
        node.text.assign(first, last);
        state.open.back().children.push_back(std::move(node));
    }
    // The text is cleared in every case, so nothing carries over past the markup.
    state.text.clear();
}

// Runs a handler's work; expat is C, so nothing may be thrown through it.
template <typename Work>
void guarded(void* userData, Work work)
{
    auto& state = *static_cast<ReadState*>(userData);
    // After a failure, any callback that still arrives does nothing.
    if (state.failed)
        return;
    try {
        work(state);
    } catch (const std::bad_alloc&) {
        fail(state, "out of memory");
    }
}

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** atts)
{
    guarded(userData, [&](ReadState& state) {
        // Text that came before a start tag belongs to the enclosing element.
        takeText(state);
        // With maxDepth 1 the document element passes (size 0 < 1), and any child of it fails
        // (size 1).
        if (state.open.size() >= state.maxDepth) {
            fail(state, "elements nested too deep");
            return;
        }
        XmlNode element;
        element.name = name;
        // expat passes the attributes as a null-terminated list of name/value pairs.
        for (const XML_Char** a = atts; a[0]; a += 2)
            element.attributes.push_back({a[0], a[1]});
        state.open.push_back(std::move(element));
    });
}

void XMLCALL onEnd(void* userData, const XML_Char*)
{
    guarded(userData, [](ReadState& state) {
        takeText(state);
        // The stack is not empty here, because expat pairs every end with a start that pushed.
        XmlNode done = std::move(state.open.back());
        state.open.pop_back();
        // The element that closes with nothing left open is the document element.
        if (state.open.empty()) {
            state.root = std::move(done);
            state.haveRoot = true;
        } else {
            state.open.back().children.push_back(std::move(done));
        }
    });
}

void XMLCALL onCharacters(void* userData, const XML_Char* s, int len)
{
    // expat may split one run of characters over several calls; the pieces are joined until the
    // next markup.
    guarded(userData, [&](ReadState& state) { state.text.append(s, static_cast<std::size_t>(len)); });
}

void XMLCALL onComment(void* userData, const XML_Char* data)
{
    guarded(userData, [&](ReadState& state) {
        takeText(state);
        // Comments outside the document element are dropped.
        if (state.open.empty())
            return;
        XmlNode node;
        node.kind = XmlNode::Kind::Comment;
        node.text = data;
        state.open.back().children.push_back(std::move(node));
    });
}

struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

// The whole file, or the errno value of the failure.
int readWhole(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return errno;
    char chunk[8192];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    // A read error with errno still 0 is reported as EIO, so a failure never returns 0.
    const int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    return error;
}

// Decodes one UTF-8 character at s[i]; false for any byte sequence that is not a character an
// XML document may hold.
bool nextXmlChar(const std::string& s, std::size_t& i, unsigned& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The `extra` continuation bytes need i + extra < size. With size 2, i 0 and extra 2, the
    // check rejects.
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0)
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it is refused.
    static constexpr unsigned kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp == 0xFFFE || cp == 0xFFFF)
        return false;
    // `i` advances only on success, past the lead byte and its continuation bytes.
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

}  // namespace

XmlNode::ReadStatus XmlNode::readFile(const std::string& path, XmlNode& root, int maxDepth)
{
    // `root` is reset first, so every failure leaves an empty node behind.
    root = XmlNode{};
    std::string bytes;
    if (const int error = readWhole(path, bytes); error != 0) {
        if (error != ENOENT)
            debug_print("cannot read %s: errno %d\n", path.c_str(), error);
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Invalid;
    }
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return ReadStatus::Invalid;
    ReadState state;
    state.parser = parser.get();
    // At least 1, so a document element alone is always allowed.
    state.maxDepth = static_cast<std::size_t>(std::max(maxDepth, 1));
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetCommentHandler(parser.get(), onComment);
    std::size_t done = 0;
    do {
        // XML_Parse takes an int length, so the bytes go in pieces of at most INT_MAX/2. The final
        // piece is flagged as last. An empty file sends one empty last piece, which expat rejects
        // as having no element.
        const std::size_t piece = std::min<std::size_t>(bytes.size() - done, INT_MAX / 2);
        const bool last = done + piece == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + done, static_cast<int>(piece), last) != XML_STATUS_OK) {
            if (!state.failed)
                debug_print("%s is not well formed: %s at line %lu\n", path.c_str(),
                            XML_ErrorString(XML_GetErrorCode(parser.get())),
                            static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())));
            return ReadStatus::Invalid;
        }
        done += piece;
    } while (done < bytes.size());
    // A stop from a handler, or a document without an element, makes the file Invalid.
    if (state.failed || !state.haveRoot)
        return ReadStatus::Invalid;
    root = std::move(state.root);
    return ReadStatus::Ok;
}

void XmlNode::addTo(std::vector<XmlNode>& content, XmlNode node)
{
    // Two texts "a" and "b" become "a\nb". Written, they are "a" CR LF "b"; expat turns that CR LF
    // into LF when reading, giving the same "a\nb".
    if (node.kind == Kind::Text && !content.empty() && content.back().kind == Kind::Text) {
        content.back().text += '\n';
        content.back().text += node.text;
        return;
    }
    content.push_back(std::move(node));
}

bool XmlNode::appendEscaped(std::string& out, const std::string& value)
{
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t start = i;
        unsigned cp = 0;
        // On false, `out` keeps whatever was appended before the bad byte.
        if (!nextXmlChar(value, i, cp))
            return false;
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Any other control character below 0x20 is refused. Allowed characters are copied
            // byte for byte as they were.
            if (cp < 0x20)
                return false;
            out.append(value, start, i - start);
        }
    }
    return true;
}

bool XmlNode::appendStartTag(std::string& out, const std::string& name, const std::vector<XmlAttribute>& attributes)
{
    out += '<';
    out += name;
    for (const XmlAttribute& attribute : attributes) {
        out += ' ';
        out += attribute.name;
        out += "=\"";
        if (!appendEscaped(out, attribute.value))
            return false;
        out += '"';
    }
    out += " >";
    return true;
}

bool XmlNode::appendElement(std::string& out, const XmlNode& element)
{
    if (!appendStartTag(out, element.name, element.attributes))
        return false;
    // The start tag gets its own line, so each child starts on a new line.
    out += kLineEnd;
    for (const XmlNode& child : element.children) {
        if (!appendContent(out, child))
            return false;
    }
    out += "</";
    out += element.name;
    out += '>';
    out += kLineEnd;
    return true;
}

bool XmlNode::appendContent(std::string& out, const XmlNode& node)
{
    switch (node.kind) {
    case Kind::Element:
        return appendElement(out, node);
    case Kind::Text:
        if (!appendEscaped(out, node.text))
            return false;
        break;
    case Kind::Comment:
        out += "<!--";
        // Comment text is written as it is, without escaping.
        out += node.text;
        out += "-->";
        break;
    }
    // Texts and comments get their line end here. An element has already ended its own.
    out += kLineEnd;
    return true;
}
