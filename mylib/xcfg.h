// Reader of small XML configuration files: builds a tree of elements and answers lookups on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

inline constexpr std::uint32_t XCFG_MAGIC = 0x20050524;
// Names, texts and values keep at most this many bytes, never splitting a UTF-8 character.
inline constexpr std::size_t XCFG_MAX_TEXT = 128;

// Result codes besides 0 (success), -1 (parser unavailable or malformed document) and errno values.
inline constexpr int XCFG_NOT_FOUND = 2010;   // child or attribute missing, or value empty
inline constexpr int XCFG_NO_ROOT = 2024;     // the document has no root element
inline constexpr int XCFG_INVALID = 22;       // wrong root name, or a non-digit in an integer
inline constexpr int XCFG_TOO_LARGE = 7;      // integer longer or larger than 2147483647

struct xcfg_attr {
    std::uint32_t magic = XCFG_MAGIC;
    char name[XCFG_MAX_TEXT + 1] = {};
    char value[XCFG_MAX_TEXT + 1] = {};
};

struct xcfg_node {
    std::uint32_t magic = XCFG_MAGIC;
    char name[XCFG_MAX_TEXT + 1] = {};
    char text[XCFG_MAX_TEXT + 1] = {};   // trimmed; the last non-blank piece of character data
    std::vector<xcfg_attr> attrs;        // in document order
    std::unique_ptr<xcfg_node> next;     // next sibling
    std::unique_ptr<xcfg_node> child;    // first child

    xcfg_node() = default;
    xcfg_node(const xcfg_node&) = delete;
    xcfg_node& operator=(const xcfg_node&) = delete;
    // Releases the subtree without recursion, so a deep or long tree cannot exhaust the stack.
    ~xcfg_node();
};

struct xcfg_doc {
    std::uint32_t magic = 0;             // XCFG_MAGIC once a load has begun
    std::unique_ptr<xcfg_node> root;     // the document element, or null
};

// Parses the file into doc (replacing any earlier tree); a partial tree stays after a failure.
// Returns 0, -1, an errno value (open, read, out of memory).
int xcfg_load(xcfg_doc* doc, const char* path);
// Releases the tree and returns doc to its state before a load.
void xcfg_free(xcfg_doc* doc);
// 0 when the root is named name, XCFG_NO_ROOT without a root, XCFG_INVALID otherwise.
int xcfg_check_root(const xcfg_doc* doc, const char* name);
// n = 0: finds names[0] among start and its following siblings. n > 0: n times steps to the
// first child and finds the next of the n names among that child and its siblings.
// Returns 0 with *out set, or XCFG_NOT_FOUND with *out null.
int xcfg_find_child(xcfg_node** out, xcfg_node* start, int n, std::initializer_list<const char*> names);
// Hands out the stored value of the first attribute named name: 0, or XCFG_NOT_FOUND (*out null).
int xcfg_find_attr(const xcfg_node* node, const char* name, const char** out);
// Copies the attribute's value (the node's text when attr is null) into buffer: at most size - 1
// bytes, always terminated, the rest zero-filled. Returns 0 or XCFG_NOT_FOUND.
int xcfg_get_string(const xcfg_node* node, const char* attr, char* buffer, std::size_t size);
// Reads the attribute's value (the node's text when attr is null) as a non-negative decimal
// integer: 0, XCFG_NOT_FOUND (missing or empty), XCFG_INVALID (non-digit), XCFG_TOO_LARGE.
int xcfg_get_int(const xcfg_node* node, const char* attr, int* out);
