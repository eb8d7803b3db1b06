// XML content as it was read, every element, attribute, text and comment at full length, so that
// what a program does not understand can be written back as it was.
#pragma once
#include "XmlReader.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct XmlAttribute {
    std::string name;
    std::string value;

    bool operator==(const XmlAttribute&) const = default;
};

struct XmlNode {
    enum class Kind { Element, Text, Comment };
    Kind kind = Kind::Element;
    std::string name;                      // an element's name
    std::string text;                      // a text's characters or a comment's content
    std::vector<XmlAttribute> attributes;  // in document order
    std::vector<XmlNode> children;         // in document order

    bool operator==(const XmlNode&) const = default;

    // The value of the first attribute of that name, or null.
    const std::string* attribute(std::string_view attributeName) const;
    // The first child element of that name, or null.
    const XmlNode* child(std::string_view elementName) const;

    enum class ReadStatus { Ok, Missing, Invalid };
    // Reads the document element of a file into `root`. The blanks around a text are the layout
    // of the lines, not content, and are not kept. Missing: no file; Invalid: unreadable, not a
    // regular file (a pipe or a device, which is not read), not well formed, or nested deeper than
    // `maxDepth` elements.
    static ReadStatus readFile(const std::string& path, XmlNode& root, int maxDepth);

    // Adds a node at the end of `content`. A text right after a text becomes one with it, on a
    // line of its own, as reading the two back from a file would give them.
    static void addTo(std::vector<XmlNode>& content, XmlNode node);
};

// What an element of a file held beyond what the program reads from it: its other attributes and
// its other content, written back after what the program writes.
struct XmlKept {
    std::vector<XmlAttribute> attributes;
    std::vector<XmlNode> content;

    bool empty() const { return attributes.empty() && content.empty(); }
    bool operator==(const XmlKept&) const = default;
};

// Builds XmlNode trees from what an XmlReader hands it.
class XmlTreeBuilder : public XmlHandler {
public:
    enum class Blanks {
        Trim,   // blanks around a text are layout: trimmed, and a text of blanks only left out
        Keep,   // every character kept, a text being all the characters between two markups
    };
    // Called as each element ends, with the elements still open around it (the document element
    // first); an element it takes (returns true for) is not added to its parent, so a long
    // document can be read one part at a time.
    using Take = std::function<bool(const std::vector<XmlNode>& open, XmlNode& element)>;

    explicit XmlTreeBuilder(Blanks blanks, Take take = {});

    bool haveRoot() const { return m_haveRoot; }
    // The document element once it has ended; comments outside it are not kept.
    XmlNode& root() { return m_root; }
    // The elements open now, the document element first (for a Take, or after a failure).
    const std::vector<XmlNode>& open() const { return m_open; }

    void startElement(const char* name, const char** attributes) override;
    void endElement() override;
    void characters(const char* text, std::size_t length) override;
    void comment(const char* text) override;

private:
    void takeText();
    // A node to fill: one a Take was done with when there is one, so that a long document read
    // part by part reuses the memory of the parts before.
    XmlNode fresh(XmlNode::Kind kind);
    void recycle(XmlNode&& node);

    Blanks m_blanks;
    Take m_take;
    std::vector<XmlNode> m_open;
    std::vector<XmlNode> m_spareElements;
    std::vector<XmlNode> m_spareTexts;   // texts and comments
    XmlNode m_root;
    bool m_haveRoot = false;
    std::string m_text;   // character data since the last markup
};
