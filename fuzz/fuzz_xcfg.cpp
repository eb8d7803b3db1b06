// Fuzz target of the XML configuration reader: the fuzzed bytes are a configuration file.
// The tree it builds is checked against a plain expat parse of the same bytes, and every
// lookup is tried on it.
#include "FuzzSupport.h"
#include "RepositoryXml.h"
#include "xcfg.h"

#include <climits>
#include <cstring>
#include <expat.h>

namespace {

// Whether the bytes are well formed, and how many elements they hold, parsed in one piece.
struct Plain {
    // Set from one XML_Parse call with the final flag, so an element left open at the end makes
    // the bytes malformed.
    bool wellFormed = false;
    // Counts every start tag expat reported, including those before an error, so it is compared
    // with the tree only after a successful load.
    long elements = 0;
};

Plain parsePlain(const std::string& bytes)
{
    Plain plain;
    // Passing nullptr as the encoding lets expat take the encoding from the document's own
    // declaration or its default.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &plain);
    // A lambda without captures converts to expat's handler pointer; it reaches the counter
    // through the user data set just above.
    XML_SetStartElementHandler(parser, [](void* user, const XML_Char*, const XML_Char**) {
        ++static_cast<Plain*>(user)->elements;
    });
    plain.wellFormed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return plain;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// A field is terminated inside its bytes and holds whole UTF-8 characters.
void checkField(const char (&field)[XCFG_MAX_TEXT + 1], const char* what)
{
    // The search is bounded by sizeof field, which is XCFG_MAX_TEXT + 1, so n only exceeds
    // XCFG_MAX_TEXT when the field holds no terminator.
    const size_t n = strnlen(field, sizeof field);
    FUZZ_CHECK(n <= XCFG_MAX_TEXT, std::string(what) + " is not terminated inside its field");
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(field[i]);
        // The lead byte gives the character length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A
        // continuation byte in lead position (0x80 to 0xBF) gives 0 and fails.
        const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        // A character must end inside the text: with n = 5, a lead byte 0xE2 at i = 4 would need
        // bytes up to index 6 and fails.
        FUZZ_CHECK(len != 0 && i + len <= n, std::string(what) + " holds a cut or broken UTF-8 character");
        for (size_t k = 1; k < len; ++k)
            FUZZ_CHECK((static_cast<unsigned char>(field[i + k]) & 0xC0) == 0x80,
                       std::string(what) + " holds a broken UTF-8 character");
        i += len;
    }
}

void checkInt(const xcfg_node* node, const char* attr)
{
    // With no attribute the node's text is the value; with one, its value, or nullptr when it is
    // absent. The expected result is derived here and then compared with xcfg_get_int.
    const char* value = node->text;
    if (attr && xcfg_find_attr(node, attr, &value) != 0)
        value = nullptr;
    int out = -1;
    const int rc = xcfg_get_int(node, attr, &out);
    if (!value || !*value) {
        FUZZ_CHECK(rc == XCFG_NOT_FOUND, "a missing or empty value did not read as missing");
        return;
    }
    // Only plain digits pass, so a sign as in the seed's y="-1" must read as XCFG_INVALID.
    const bool digits = std::strspn(value, "0123456789") == std::strlen(value);
    if (!digits) {
        FUZZ_CHECK(rc == XCFG_INVALID, "a value with a non-digit did not read as invalid");
        return;
    }
    const size_t len = std::strlen(value);
    // At equal length a string comparison orders numerically, so "2147483648" is too large. Any
    // value of more than ten digits counts as too large, whatever its leading zeros.
    const bool tooLarge = len > 10 || (len == 10 && std::strcmp(value, "2147483647") > 0);
    FUZZ_CHECK(rc == (tooLarge ? XCFG_TOO_LARGE : 0), "an integer value read with the wrong result");
    if (rc == 0)
        FUZZ_CHECK(out == static_cast<int>(std::strtol(value, nullptr, 10)), "an integer value read wrongly");
}

// Walks the tree without recursion; returns the number of elements.
long checkTree(xcfg_node* root)
{
    // An explicit stack replaces recursion, so a deeply nested document cannot exhaust the call
    // stack. Each node is visited once through its child and next links.
    long count = 0;
    std::vector<xcfg_node*> pending = {root};
    while (!pending.empty()) {
        xcfg_node* node = pending.back();
        pending.pop_back();
        ++count;
        FUZZ_CHECK(node->magic == XCFG_MAGIC, "an element without the magic number");
        checkField(node->name, "an element name");
        checkField(node->text, "an element text");
        const size_t textLen = std::strlen(node->text);
        // Text must not begin or end with a space, tab or newline, unless it lies within three
        // bytes of the XCFG_MAX_TEXT limit.
        FUZZ_CHECK(textLen == 0 || (!isBlank(node->text[0]) && !isBlank(node->text[textLen - 1])) ||
                       textLen == XCFG_MAX_TEXT || textLen >= XCFG_MAX_TEXT - 3,
                   "an element text was not trimmed");
        for (const xcfg_attr& attr : node->attrs) {
            FUZZ_CHECK(attr.magic == XCFG_MAGIC, "an attribute without the magic number");
            checkField(attr.name, "an attribute name");
            checkField(attr.value, "an attribute value");
            const char* found = nullptr;
            FUZZ_CHECK(xcfg_find_attr(node, attr.name, &found) == 0 && found, "an attribute that is there was not found");
            for (size_t size = 1; size <= 4; ++size) {
                char buffer[4];
                // Prefilling with 'x' makes a missing terminator visible. For size 3 and the value
                // "abc", the buffer must hold "ab" followed by a NUL.
                std::memset(buffer, 'x', sizeof buffer);
                FUZZ_CHECK(xcfg_get_string(node, attr.name, buffer, size) == 0 && buffer[size - 1] == '\0' &&
                               std::strncmp(buffer, found, std::strlen(buffer)) == 0,
                           "a value copied into a small buffer is not a terminated prefix");
            }
            checkInt(node, attr.name);
        }
        checkInt(node, nullptr);
        xcfg_node* child = nullptr;
        if (node->child) {
            // The first child's own name must be found from its parent.
            FUZZ_CHECK(xcfg_find_child(&child, node, 1, {node->child->name}) == 0 && child,
                       "the first child was not found by its name");
            pending.push_back(node->child.get());
        }
        if (node->next)
            pending.push_back(node->next.get());
    }
    return count;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    // The configuration file the programs write, and a few shapes the reader must take.
    std::string text;
    RepositoryXml::toText({{"Default DataBase",
                            {{"default", {}}, {"docs", {{"drafts", {{"old", {}}}}}}},
                            {{"default", {}}}},
                           {"Other & <more>", {{"a\tb", {}}}, {}}},
                          text);
    add(text);
    add("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n"
        "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"0\" >\r\n</repository>\r\n"
        "</database>");
    add("<a x=\"2147483647\" y=\"-1\" z=\"\">a &amp; b<b>c</b> d<!-- e --><c/></a>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    box.write("config.xml", bytes);

    xcfg_doc doc;
    const int rc = xcfg_load(&doc, box.path("config.xml").c_str());
    // The file was just written, so the only accepted outcomes are success (0) or a refusal (-1).
    FUZZ_CHECK(rc == 0 || rc == -1, "a readable file loaded with result " + std::to_string(rc));
    FUZZ_CHECK(doc.magic == XCFG_MAGIC, "the document lacks the magic number after a load");
    const Plain plain = parsePlain(bytes);
    // The loader must accept exactly the bytes that expat accepts.
    FUZZ_CHECK((rc == 0) == plain.wellFormed, rc == 0 ? "a malformed document loaded" : "a well-formed document was refused");
    // A tree may exist even after a refused load, so it is still walked and checked.
    if (doc.root) {
        const long elements = checkTree(doc.root.get());
        if (rc == 0)
            FUZZ_CHECK(elements == plain.elements, "the tree does not hold every element of the document");
        FUZZ_CHECK(xcfg_check_root(&doc, doc.root->name) == 0, "the root does not match its own name");
        xcfg_node* found = nullptr;
        FUZZ_CHECK(xcfg_find_child(&found, doc.root.get(), 0, {doc.root->name}) == 0 && found == doc.root.get(),
                   "the root was not found among its siblings");
    } else {
        FUZZ_CHECK(rc != 0, "a well-formed document has no root");
        // With no root, the root check must fail for any name asked.
        FUZZ_CHECK(xcfg_check_root(&doc, "database") == XCFG_NO_ROOT, "no root, but the root check passed");
    }
    // The tree is freed whether or not the load succeeded.
    xcfg_free(&doc);
    return 0;
}
