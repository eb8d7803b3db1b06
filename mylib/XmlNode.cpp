// Building XmlNode trees from the XML reader, and reading a file into one.
#include "XmlNode.h"

#include "debug_print.h"
#include "regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace {

bool isBlank(char c)
{
    // Only these four characters count as blanks; any other character is content and stops the
    // trimming.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

const std::string* XmlNode::attribute(std::string_view attributeName) const
{
    // A linear scan, so with a repeated attribute name the first one wins.
    for (const XmlAttribute& a : attributes) {
        if (a.name == attributeName)
            return &a.value;
    }
    return nullptr;
}

const XmlNode* XmlNode::child(std::string_view elementName) const
{
    // Texts and comments are skipped even when their name field happens to match.
    for (const XmlNode& c : children) {
        if (c.kind == Kind::Element && c.name == elementName)
            return &c;
    }
    return nullptr;
}

XmlTreeBuilder::XmlTreeBuilder(Blanks blanks, Take take) : m_blanks(blanks), m_take(std::move(take)) {}

// Character data becomes a text node once the markup after it starts.
void XmlTreeBuilder::takeText()
{
    if (m_text.empty())
        return;
    auto first = m_text.begin();
    auto last = m_text.end();
    if (m_blanks == Blanks::Trim) {
        first = std::find_if_not(m_text.begin(), m_text.end(), isBlank);
        // Trimming "\n  ab c \n" leaves "ab c"; for a text of blanks only, first ends at end() and
        // last at begin(), so first < last fails and no node is added.
        last = std::find_if_not(m_text.rbegin(), m_text.rend(), isBlank).base();
    }
    // Character data outside any open element, around the document element, is never kept.
    if (!m_open.empty() && first < last) {
        XmlNode node = fresh(XmlNode::Kind::Text);
        node.text.assign(first, last);
        m_open.back().children.push_back(std::move(node));
    }
    m_text.clear();
}

void XmlTreeBuilder::startElement(const char* name, const char** attributes)
{
    takeText();
    XmlNode element = fresh(XmlNode::Kind::Element);
    element.name = name;
    std::size_t count = 0;
    // The attributes come as a null-terminated run of name/value pairs: {"a","1","b","2",null}
    // gives count 2.
    while (attributes[2 * count])
        ++count;
    // A recycled element may still hold attribute strings; resizing and assigning writes over
    // them.
    element.attributes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        element.attributes[i].name = attributes[2 * i];
        element.attributes[i].value = attributes[2 * i + 1];
    }
    m_open.push_back(std::move(element));
}

void XmlTreeBuilder::endElement()
{
    takeText();
    XmlNode done = std::move(m_open.back());
    m_open.pop_back();
    // When nothing is left open, the element that ended is the document element and becomes the
    // root.
    if (m_open.empty()) {
        m_root = std::move(done);
        m_haveRoot = true;
        return;
    }
    // A Take sees the ancestors still open; an element it takes goes to the spare pools instead of
    // into its parent.
    if (m_take && m_take(m_open, done)) {
        recycle(std::move(done));
        return;
    }
    m_open.back().children.push_back(std::move(done));
}

XmlNode XmlTreeBuilder::fresh(XmlNode::Kind kind)
{
    // Comments share the text pool, so fresh(Text) may reuse a former comment node's buffers.
    std::vector<XmlNode>& spare = kind == XmlNode::Kind::Element ? m_spareElements : m_spareTexts;
    XmlNode node;
    if (!spare.empty()) {
        node = std::move(spare.back());
        spare.pop_back();
    }
    node.kind = kind;
    return node;
}

void XmlTreeBuilder::recycle(XmlNode&& node)
{
    // Enough for the parts of one taken element; more would only hold memory.
    constexpr std::size_t MaxSpare = 256;
    // Children are recycled first, so even a node past the cap gives its children to the pools.
    for (XmlNode& child : node.children)
        recycle(std::move(child));
    std::vector<XmlNode>& spare = node.kind == XmlNode::Kind::Element ? m_spareElements : m_spareTexts;
    // At the cap the node is simply destroyed.
    if (spare.size() >= MaxSpare)
        return;
    // The buffers stay and their contents go; an element's attributes keep their strings too,
    // to be written over by the next element's.
    node.name.clear();
    node.text.clear();
    node.children.clear();
    spare.push_back(std::move(node));
}

void XmlTreeBuilder::characters(const char* text, std::size_t length)
{
    // Character data may arrive in several pieces; they are joined until the next markup.
    m_text.append(text, length);
}

void XmlTreeBuilder::comment(const char* text)
{
    takeText();
    // Comments outside the document element are not kept.
    if (m_open.empty())
        return;
    XmlNode node;
    node.kind = XmlNode::Kind::Comment;
    node.text = text;
    m_open.back().children.push_back(std::move(node));
}

XmlNode::ReadStatus XmlNode::readFile(const std::string& path, XmlNode& root, int maxDepth)
{
    // Reset first, so every failed return leaves `root` empty.
    root = XmlNode{};
    std::string bytes;
    // Only a regular file is read: a pipe at the name is not waited on, a device not read at all.
    if (const int error = read_regular_file(path, bytes); error != 0) {
        if (error != ENOENT)
            debug_print("cannot read %s: errno %d\n", path.c_str(), error);
        // A missing file is not logged; any other errno is logged and reported as Invalid.
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Invalid;
    }
    XmlTreeBuilder builder(XmlTreeBuilder::Blanks::Trim);
    // At least one level is allowed, so a `maxDepth` of 0 or below still reads the document
    // element.
    XmlReader reader(builder, static_cast<std::size_t>(std::max(maxDepth, 1)));
    try {
        if (!reader.readAll(bytes)) {
            if (reader.failure() == XmlReader::Failure::TooDeep)
                debug_print("xml read: elements nested too deep\n");
            else
                debug_print("%s is not well formed: %s at line %lu\n", path.c_str(), reader.errorText(), reader.line());
            return ReadStatus::Invalid;
        }
    } catch (const std::bad_alloc&) {
        debug_print("xml read: out of memory\n");
        return ReadStatus::Invalid;
    }
    if (!builder.haveRoot())
        return ReadStatus::Invalid;
    root = std::move(builder.root());
    return ReadStatus::Ok;
}

void XmlNode::addTo(std::vector<XmlNode>& content, XmlNode node)
{
    // Content ending in the text "a" plus the text "b" becomes one text "a\nb".
    if (node.kind == Kind::Text && !content.empty() && content.back().kind == Kind::Text) {
        content.back().text += '\n';
        content.back().text += node.text;
        return;
    }
    content.push_back(std::move(node));
}
