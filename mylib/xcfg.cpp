// Builds the element tree of an XML configuration file from the XML reader and answers lookups on it.
#include "xcfg.h"

#include "XmlReader.h"
#include "debug_print.h"
#include "utf8_cut.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Bytes read from the file per fread and handed to the XML reader in one feed.
constexpr std::size_t kChunkSize = 1024;

// Stores s[0, len) into a field of XCFG_MAX_TEXT + 1 bytes, cut and zero-filled.
void storeCut(char (&field)[XCFG_MAX_TEXT + 1], const char* s, std::size_t len)
{
    // At most XCFG_MAX_TEXT bytes are kept, backed up to a character boundary. For example, 130
    // ASCII bytes keep 128, but if byte 128 continues a character, the copy stops where that
    // character starts.
    const std::size_t n = utf8_cut_size(s, len, XCFG_MAX_TEXT);
    // The whole field is zeroed first, so the byte after the copy and the final byte are always
    // terminators.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, s, n);
}

void storeCut(char (&field)[XCFG_MAX_TEXT + 1], const char* s)
{
    storeCut(field, s, std::strlen(s));
}

// Carriage returns are not blank here, so they survive the trimming in characters().
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// One element that started, with its depth (the root is at depth 1).
struct StackEntry {
    xcfg_node* node;
    int depth;
};

// atts is the reader's null-terminated list of name/value pairs. The pairs are counted first so
// attrs is sized once. A bad_alloc from here reaches the catch in startElement before anything is
// linked into the tree.
std::unique_ptr<xcfg_node> makeNode(const char* name, const char** atts)
{
    auto node = std::make_unique<xcfg_node>();
    storeCut(node->name, name);
    std::size_t count = 0;
    while (atts[2 * count])
        ++count;
    node->attrs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        storeCut(node->attrs[i].name, atts[2 * i]);
        storeCut(node->attrs[i].value, atts[2 * i + 1]);
    }
    return node;
}

// Builds the cut tree from what the reader hands it. After a failure it ignores the rest.
class TreeBuilder : public XmlHandler {
public:
    explicit TreeBuilder(xcfg_doc* doc) : m_doc(doc) {}

    int error() const { return m_error; }

    void startElement(const char* name, const char** atts) override
    {
        if (m_error)
            return;
        // The depth rises even if the node cannot be made. Once m_error is set, endElement stops
        // lowering it.
        ++m_depth;
        const int depth = m_depth;
        try {
            std::unique_ptr<xcfg_node> node = makeNode(name, atts);
            xcfg_node* raw = node.get();
            // Entries deeper than the new element belong to subtrees that have ended. For
            // <a><b/><c/></a>, at c the stack is [a:1, b:2], and nothing is popped because b is
            // not deeper than 2.
            while (!m_stack.empty() && m_stack.back().depth > depth)
                m_stack.pop_back();
            // Only the first element finds the stack empty, because every later element is at
            // depth 1 or more and the root's entry is never popped. That first element becomes the
            // document root.
            if (m_stack.empty()) {
                m_stack.push_back({raw, depth});
                m_doc->root = std::move(node);
            } else if (m_stack.back().depth == depth) {
                m_stack.back().node->next = std::move(node);
                m_stack.back() = {raw, depth};
            } else {
                // A shallower top entry is the parent, and the new node becomes its first child.
                // Only the first child is linked here; later children arrive through the sibling
                // branch above.
                xcfg_node* parent = m_stack.back().node;
                // Pushed before linking: when the push fails the tree is left as it was.
                m_stack.push_back({raw, depth});
                parent->child = std::move(node);
            }
        } catch (const std::bad_alloc&) {
            debug_print("xcfg: out of memory at element %s (depth %d)", name, depth);
            // Only the first error is kept. Every later callback returns at once, and xcfg_load
            // sees the error after the current chunk.
            m_error = ENOMEM;
        }
    }

    void endElement() override
    {
        if (!m_error)
            --m_depth;
    }

    void characters(const char* s, std::size_t len) override
    {
        if (m_error || len == 0)
            return;
        std::size_t begin = 0;
        std::size_t end = len;
        while (begin < end && isBlank(s[begin]))
            ++begin;
        while (end > begin && isBlank(s[end - 1]))
            --end;
        if (begin == end)
            return;
        // The text belongs to the element that is open now, not to a child that already ended.
        const int depth = m_depth;
        // Guards the indexing below: the entry at index depth - 1 must exist and hold the element
        // open at this depth.
        if (depth <= 0 || static_cast<std::size_t>(depth) > m_stack.size())
            return;
        const StackEntry& entry = m_stack[static_cast<std::size_t>(depth) - 1];
        if (entry.depth != depth)
            return;
        // Each non-blank piece replaces what the node held before, so a node keeps the last such
        // piece, cut to the size limit.
        storeCut(entry.node->text, s + begin, end - begin);
    }

private:
    xcfg_doc* m_doc;
    // Latest element to start at each depth along the current path: entry i has depth i + 1.
    std::vector<StackEntry> m_stack;
    int m_depth = 0;
    // The only error set is ENOMEM.
    int m_error = 0;   // the first error; once set, the calls do nothing
};

// Deleter for the unique_ptr in xcfg_load. unique_ptr never calls it for a null FILE, so fclose
// only sees files that opened.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The comparison is exact. Stored names are cut to XCFG_MAX_TEXT bytes, so a longer query name
// never matches.
xcfg_node* findSibling(xcfg_node* node, const char* name)
{
    if (!name)
        return nullptr;
    for (; node; node = node->next.get()) {
        if (std::strcmp(node->name, name) == 0)
            return node;
    }
    return nullptr;
}

// The attribute's stored value, or the node's text when attr is null; null when missing.
const char* valueOf(const xcfg_node* node, const char* attr)
{
    if (!node) {
        debug_print("xcfg: no element to read a value from");
        return nullptr;
    }
    // The text field is never null, so an element without text yields an empty string rather than
    // null.
    if (!attr)
        return node->text;
    const char* value = nullptr;
    if (xcfg_find_attr(node, attr, &value) != 0)
        return nullptr;
    return value;
}

// Releases a tree whose first-child links point left and next-sibling links point right.
// Rotating each left subtree into the right spine keeps every node's own release trivial.
void releaseIteratively(std::unique_ptr<xcfg_node> cur)
{
    while (cur) {
        // The first child is rotated up: its next sibling becomes cur's child, and cur becomes its
        // next. For A with child B and B.next = C, the result is B whose next is A, and A whose
        // child is C. No node is freed here.
        if (cur->child) {
            std::unique_ptr<xcfg_node> left = std::move(cur->child);
            cur->child = std::move(left->next);
            left->next = std::move(cur);
            cur = std::move(left);
        } else {
            // cur has no child here. Moving its next out first means the node freed when cur is
            // replaced has both links null, so its destructor does no further work.
            std::unique_ptr<xcfg_node> right = std::move(cur->next);
            cur = std::move(right);
        }
    }
}

}  // namespace

xcfg_node::~xcfg_node()
{
    // Both links are released through the loop. A plain member destructor would recurse once per
    // child and once per sibling.
    releaseIteratively(std::move(child));
    releaseIteratively(std::move(next));
}

int xcfg_load(xcfg_doc* doc, const char* path)
{
    if (!doc) {
        debug_print("xcfg_load: no document");
        return EINVAL;
    }
    // Clearing magic before the reset and setting it after means the earlier tree is released
    // while magic is zero. A later failure still leaves magic set and the tree it has partly
    // built.
    doc->magic = 0;
    doc->root.reset();
    doc->magic = XCFG_MAGIC;
    if (!path) {
        debug_print("xcfg_load: no path");
        return EINVAL;
    }

    // glibc reads the "e" mode flag as close-on-exec.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "re"));
    if (!file) {
        const int error = errno;
        debug_print("xcfg_load: cannot open %s: errno %d (%s)", path, error, std::strerror(error));
        return error;
    }
    TreeBuilder builder(doc);
    // The reader only calls back into builder, which writes into doc.
    XmlReader reader(builder, 0);
    if (reader.failure() == XmlReader::Failure::NoParser) {
        debug_print("xcfg_load: cannot create the XML parser for %s", path);
        return -1;
    }

    char buffer[kChunkSize];
    int result = 0;
    for (;;) {
        // errno is cleared before each read so a failing fread reports its own error. EIO is used
        // when fread sets none.
        errno = 0;
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (std::ferror(file.get())) {
            result = errno ? errno : EIO;
            debug_print("xcfg_load: cannot read %s: errno %d (%s)", path, result, std::strerror(result));
            break;
        }
        // The feed that reaches end of file is marked last so the reader can finish the document.
        // For a file of exactly 1024 bytes, the second read gets 0 bytes and makes that final,
        // empty feed.
        const bool last = std::feof(file.get()) != 0;
        if (!reader.feed(buffer, got, last)) {
            debug_print("xcfg_load: %s is not well-formed: %s at line %lu, column %lu", path, reader.errorText(),
                        reader.line(), reader.column());
            result = -1;
            break;
        }
        // The builder's error is checked after every chunk, so a load that ran out of memory stops
        // without reading further.
        result = builder.error();
        if (result != 0 || last)
            break;
    }
    return result;
}

void xcfg_free(xcfg_doc* doc)
{
    if (!doc)
        return;
    doc->root.reset();
    doc->magic = 0;
}

int xcfg_check_root(const xcfg_doc* doc, const char* name)
{
    if (!doc || !doc->root) {
        debug_print("xcfg_check_root: the document has no root element");
        return XCFG_NO_ROOT;
    }
    // strncmp stops after XCFG_MAX_TEXT bytes, the most a stored name holds. A null name never
    // matches.
    if (name && std::strncmp(doc->root->name, name, XCFG_MAX_TEXT) == 0)
        return 0;
    debug_print("xcfg_check_root: root is %s, expected %s", doc->root->name, name ? name : "(null)");
    return XCFG_INVALID;
}

int xcfg_find_child(xcfg_node** out, xcfg_node* start, int n, std::initializer_list<const char*> names)
{
    if (!out) {
        debug_print("xcfg_find_child: no output");
        return XCFG_NOT_FOUND;
    }
    *out = nullptr;
    // n = 0 needs one name; n > 0 needs n names. Asking for 2 steps with one name fails here
    // instead of reading past the list.
    if (n < 0 || names.size() < static_cast<std::size_t>(n == 0 ? 1 : n)) {
        debug_print("xcfg_find_child: %d steps asked with %zu names", n, names.size());
        return XCFG_NOT_FOUND;
    }
    const char* const* name = names.begin();
    xcfg_node* found = nullptr;
    if (n == 0) {
        found = findSibling(start, *name);
    } else {
        found = start;
        for (int i = 0; found && i < n; ++i) {
            found = findSibling(found->child.get(), *name);
            if (found)
                ++name;
        }
    }
    if (!found) {
        debug_print("xcfg_find_child: no element %s", *name ? *name : "(null)");
        return XCFG_NOT_FOUND;
    }
    *out = found;
    return 0;
}

int xcfg_find_attr(const xcfg_node* node, const char* name, const char** out)
{
    if (out)
        *out = nullptr;
    if (!node || !name || !out) {
        debug_print("xcfg_find_attr: no node, name or output");
        return XCFG_NOT_FOUND;
    }
    // Attributes are searched in document order, so the first of several with the same name wins.
    for (const xcfg_attr& attr : node->attrs) {
        if (std::strcmp(attr.name, name) == 0) {
            *out = attr.value;
            return 0;
        }
    }
    debug_print("xcfg_find_attr: element %s has no attribute %s", node->name, name);
    return XCFG_NOT_FOUND;
}

int xcfg_get_string(const xcfg_node* node, const char* attr, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) {
        debug_print("xcfg_get_string: no room for the value");
        return XCFG_NOT_FOUND;
    }
    std::memset(buffer, 0, size);
    const char* value = valueOf(node, attr);
    if (!value)
        return XCFG_NOT_FOUND;
    // The last byte stays zero: the copy always ends terminated.
    std::memcpy(buffer, value, utf8_cut_size(value, std::strlen(value), size - 1));
    return 0;
}

int xcfg_get_int(const xcfg_node* node, const char* attr, int* out)
{
    if (!out) {
        debug_print("xcfg_get_int: no output");
        return XCFG_NOT_FOUND;
    }
    const char* value = valueOf(node, attr);
    if (!value || value[0] == '\0')
        return XCFG_NOT_FOUND;
    const std::size_t len = std::strlen(value);
    for (std::size_t i = 0; i < len; ++i) {
        // Only ASCII digits are accepted, so a sign, a space or a decimal point makes the value
        // invalid.
        if (value[i] < '0' || value[i] > '9') {
            debug_print("xcfg_get_int: %s is not a decimal number", value);
            return XCFG_INVALID;
        }
    }
    static constexpr char kMax[] = "2147483647";
    constexpr std::size_t kMaxLen = sizeof kMax - 1;
    // The length check counts leading zeros, so "00000000001" (11 digits) is too large. At equal
    // length, comparing the strings is the same as comparing the numbers: "2147483648" compares
    // greater than kMax and is refused.
    if (len > kMaxLen || (len == kMaxLen && std::strcmp(value, kMax) > 0)) {
        debug_print("xcfg_get_int: %s is larger than %s", value, kMax);
        return XCFG_TOO_LARGE;
    }
    // The checks above keep every step of this sum within int.
    int result = 0;
    for (std::size_t i = 0; i < len; ++i)
        result = result * 10 + (value[i] - '0');
    *out = result;
    return 0;
}
