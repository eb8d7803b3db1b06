// XML content as it was read, every element, attribute, text and comment, so that what the program does not understand is written back as it was.
#pragma once
#include <string>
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

    enum class ReadStatus { Ok, Missing, Invalid };
    // Reads the document element of a file into `root`. The blanks around a text are the layout
    // of the lines, not content, and are not kept. Missing: no file; Invalid: unreadable, not well formed, or
    // nested deeper than `maxDepth` elements.
    static ReadStatus readFile(const std::string& path, XmlNode& root, int maxDepth);

    // Adds a node at the end of `content`. A text right after a text becomes one with it, on a
    // line of its own, as reading the two back from a file would give them.
    static void addTo(std::vector<XmlNode>& content, XmlNode node);

    // Appends `value` as attribute value or text: the five markup characters and tab, line feed
    // and carriage return as references (a parser would change the last three). False for bytes
    // that are not UTF-8 or a control character that an XML document cannot hold.
    static bool appendEscaped(std::string& out, const std::string& value);

    // Appends an element as the program's files lay it out, every piece ended by CR LF: the start
    // tag with a blank before its closing bracket, each child (element, text or comment), the end
    // tag. Reading it back gives the same node. False when a value cannot be carried.
    static bool appendElement(std::string& out, const XmlNode& element);
    // One child of an element, laid out the same way.
    static bool appendContent(std::string& out, const XmlNode& node);
    // The start tag alone: "<name", each attribute, " >".
    static bool appendStartTag(std::string& out, const std::string& name, const std::vector<XmlAttribute>& attributes);
};

// What an element of a file held beyond what the program reads from it: its other attributes and
// its other content, written back after what the program writes.
struct XmlKept {
    std::vector<XmlAttribute> attributes;
    std::vector<XmlNode> content;

    bool empty() const { return attributes.empty() && content.empty(); }
    bool operator==(const XmlKept&) const = default;
};
