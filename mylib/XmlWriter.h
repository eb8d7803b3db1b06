// The one XML writer of the program: escapes values and lays out elements in the layout each of
// its files has always had.
#pragma once
#include "XmlNode.h"

#include <string>
#include <string_view>
#include <vector>

// How values that an XML document cannot carry as they are are handled.
struct XmlEscaping {
    bool apostrophe = false;   // ' written as &apos;
    // True: broken UTF-8 is written as U+FFFD and characters XML 1.0 cannot hold are left out,
    // so every value can be written. False: such a value is refused.
    bool repair = false;
};

// Appends `text` as an attribute value or text: the markup characters and tab, line feed and
// carriage return as references (a parser would change the last three), so that a parser gives
// the value back unchanged. False when the value holds what `how` refuses.
bool xml_append_escaped(std::string& out, std::string_view text, const XmlEscaping& how);

struct XmlLayout {
    std::string_view indent;    // before a line, once for each element around it
    std::string_view lineEnd;   // after each start tag, end tag, text and comment
    std::string_view tagEnd;    // what closes a start tag: ">" or " >"
    bool selfClosing = false;   // an element without content as <name/>
    XmlEscaping escaping;
};

// Writes elements into `out` one call at a time: start, its attributes, its content, end.
class XmlWriter {
public:
    XmlWriter(std::string& out, const XmlLayout& layout) : m_out(out), m_layout(layout) {}

    void start(std::string_view name);
    // After start() and before any content. False when the value cannot be written.
    bool attribute(std::string_view name, std::string_view value);
    void attribute(std::string_view name, int value);
    // A text or a comment on a line of its own inside the open element.
    bool text(std::string_view text);
    void comment(std::string_view text);
    void end();

    // A node and everything in it, at the current nesting.
    bool content(const XmlNode& node);
    // A complete start tag alone, for a document element whose content the caller writes.
    bool startTag(std::string_view name, const std::vector<XmlAttribute>& attributes);

private:
    // Ends the open element's start tag before its first content.
    void openContent();
    void beginLine();

    struct Open {
        std::string name;
        bool hasContent;
    };
    std::string& m_out;
    XmlLayout m_layout;
    std::vector<Open> m_open;   // innermost last
};
