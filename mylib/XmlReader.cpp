// Expat behind one handler interface, with the depth bound and the handler's exceptions kept out
// of expat's C frames.
#include "XmlReader.h"

#include <algorithm>
#include <expat.h>

namespace {

// Pieces of a text held in memory: small enough for expat's int lengths, large enough that
// the calls cost nothing.
constexpr std::size_t kPiece = 1 << 16;

}  // namespace

XmlReader::XmlReader(XmlHandler& handler, std::size_t maxDepth)
    : m_handler(handler), m_parser(XML_ParserCreate(nullptr)), m_maxDepth(maxDepth)
{
    if (!m_parser) {
        m_failure = Failure::NoParser;
        return;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onCharacters);
    XML_SetCommentHandler(m_parser, onComment);
}

XmlReader::~XmlReader()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

// If the constructor could not make a parser, m_failure is already NoParser here, so XML_Parse is
// never reached with a null parser.
bool XmlReader::feed(const char* data, std::size_t size, bool last)
{
    if (m_failure != Failure::None)
        return false;
    std::size_t done = 0;
    // A do-while, so an empty final feed (size 0, last true) still makes one XML_Parse call with
    // isFinal set, letting expat report a document that never closed. Example: 150000 bytes go as
    // 65536, 65536 and 18928, and only the third is final.
    do {
        const std::size_t piece = std::min(size - done, kPiece);
        const bool final = last && done + piece == size;
        const XML_Status status = XML_Parse(m_parser, data + done, static_cast<int>(piece), final ? 1 : 0);
        // Checked before the status: a handler exception also stops the parser, so status is an
        // error as well, and rethrowing first lets the exception come out instead of a plain
        // false.
        if (m_thrown) {
            std::exception_ptr thrown = std::move(m_thrown);
            m_thrown = nullptr;
            std::rethrow_exception(thrown);
        }
        if (status != XML_STATUS_OK) {
            // A failure a callback already recorded (TooDeep, Stopped) is kept; only an error
            // expat found by itself becomes Malformed.
            if (m_failure == Failure::None)
                m_failure = Failure::Malformed;
            return false;
        }
        done += piece;
    } while (done < size);
    return true;
}

bool XmlReader::readAll(std::string_view text)
{
    return feed(text.data(), text.size(), true);
}

void XmlReader::stop()
{
    fail(Failure::Stopped);
}

const char* XmlReader::errorText() const
{
    // After a stop, expat's error code tells of the abort, not of the document, so only Malformed
    // uses it.
    if (m_failure != Failure::Malformed)
        return "";
    return XML_ErrorString(XML_GetErrorCode(m_parser));
}

unsigned long XmlReader::line() const
{
    return m_parser ? static_cast<unsigned long>(XML_GetCurrentLineNumber(m_parser)) : 0;
}

unsigned long XmlReader::column() const
{
    return m_parser ? static_cast<unsigned long>(XML_GetCurrentColumnNumber(m_parser)) : 0;
}

void XmlReader::fail(Failure failure)
{
    // The first failure wins; later ones neither overwrite it nor stop the parser again.
    if (m_failure != Failure::None)
        return;
    m_failure = failure;
    // XML_FALSE makes the stop final, so XML_Parse returns an error and feed reports false.
    XML_StopParser(m_parser, XML_FALSE);
}

// Expat is C: nothing may unwind through it, so an exception is held until XML_Parse returns.
template <typename Call>
void XmlReader::guarded(Call call)
{
    // Once the reader has failed or holds an exception, the handler is not called again.
    if (m_failure != Failure::None || m_thrown)
        return;
    try {
        call();
    } catch (...) {
        m_thrown = std::current_exception();
        fail(Failure::Stopped);
    }
}

void XmlReader::onStart(void* self, const char* name, const char** attributes)
{
    auto& reader = *static_cast<XmlReader*>(self);
    // Checked before the increment: with maxDepth 2, a third nested start finds depth 2 and fails
    // as TooDeep without reaching the handler.
    if (reader.m_maxDepth != 0 && reader.m_depth >= reader.m_maxDepth) {
        reader.fail(Failure::TooDeep);
        return;
    }
    reader.guarded([&] {
        // Counted only when the handler is called, and onEnd uncounts the same way, so depth()
        // stays paired with the handler's calls.
        ++reader.m_depth;
        reader.m_handler.startElement(name, attributes);
    });
}

void XmlReader::onEnd(void* self, const char*)
{
    auto& reader = *static_cast<XmlReader*>(self);
    reader.guarded([&] {
        --reader.m_depth;
        reader.m_handler.endElement();
    });
}

void XmlReader::onCharacters(void* self, const char* text, int length)
{
    auto& reader = *static_cast<XmlReader*>(self);
    reader.guarded([&] { reader.m_handler.characters(text, static_cast<std::size_t>(length)); });
}

void XmlReader::onComment(void* self, const char* text)
{
    auto& reader = *static_cast<XmlReader*>(self);
    reader.guarded([&] { reader.m_handler.comment(text); });
}
