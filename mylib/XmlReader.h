// The one XML parser of the program: expat fed in pieces, handing each element, piece of text and
// comment to a handler. The element tree (XmlNode) and the configuration reader (xcfg) build on it.
#pragma once
#include <cstddef>
#include <exception>
#include <string_view>

struct XML_ParserStruct;

// What a document holds, in document order. A handler may throw; the parse then stops and the
// exception comes out of XmlReader::feed.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `attributes` holds name and value in turn, in document order, and ends with a null.
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement() = 0;
    // A piece of character data: one text may come in several pieces (at line ends, references
    // and the ends of the pieces fed).
    virtual void characters(const char* text, std::size_t length) = 0;
    virtual void comment(const char* /*text*/) {}
};

class XmlReader {
public:
    enum class Failure {
        None,
        NoParser,    // expat could not make a parser
        Malformed,   // not well formed (errorText() and the position say where)
        TooDeep,     // elements nested deeper than the bound
        Stopped,     // the handler ended the parse
    };

    // `maxDepth`: how many elements may be open at once; 0 for no bound. The document's own
    // encoding declaration is followed, and every name and text reaches the handler as UTF-8.
    XmlReader(XmlHandler& handler, std::size_t maxDepth);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Parses the next piece of the document; `last` with the final one. False once the
    // document has failed; exceptions thrown by the handler are passed on.
    bool feed(const char* data, std::size_t size, bool last);
    // A whole document held in memory, fed in pieces.
    bool readAll(std::string_view text);

    // For the handler, from inside a call: ends the parse as Failure::Stopped.
    void stop();

    Failure failure() const { return m_failure; }
    // Expat's description of a malformed document, or "".
    const char* errorText() const;
    // Where the parse stopped: line from 1, column from 0 (in bytes).
    unsigned long line() const;
    unsigned long column() const;
    // Elements open now.
    std::size_t depth() const { return m_depth; }

private:
    static void onStart(void* self, const char* name, const char** attributes);
    static void onEnd(void* self, const char* name);
    static void onCharacters(void* self, const char* text, int length);
    static void onComment(void* self, const char* text);
    template <typename Call>
    void guarded(Call call);
    void fail(Failure failure);

    XmlHandler& m_handler;
    XML_ParserStruct* m_parser;
    std::size_t m_maxDepth;
    std::size_t m_depth = 0;
    Failure m_failure = Failure::None;
    std::exception_ptr m_thrown;
};
