// Tests of the XML configuration reader: result codes, tree linking, cuts, text pieces, lookups.
#include "TempDir.h"
#include "xcfg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <utility>

// Fault injection: once the countdown reaches zero every allocation through operator new
// fails, as when memory runs out. A negative countdown leaves allocation untouched.
namespace {
// Allocations still allowed before operator new starts throwing; the test sets it around one load
// and puts it back to -1 straight after.
std::atomic<long> g_allocationsBeforeFailure{-1};
}

// Replaces the global operator new for the whole test program. The load and the store are separate
// steps, which holds up only while one thread counts down. A zero-size request asks malloc for one
// byte, so a fresh pointer still comes back.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    long left = g_allocationsBeforeFailure.load();
    if (left == 0)
        throw std::bad_alloc();
    if (left > 0)
        g_allocationsBeforeFailure.store(left - 1);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Kept out of line so that callers in this file do not see free() paired with new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    // Memory from the operator new above came from malloc, so free releases it.
    std::free(p);
}

// The sized form ignores the size and frees the same way.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Each test loads into one doc and TearDown frees it, so a test may end with a tree still held.
class XcfgTest : public ::testing::Test {
protected:
    void TearDown() override { xcfg_free(&doc); }

    // Every call writes the same config.xml, so a second load in one test replaces the first file.
    int load(const std::string& xml)
    {
        const std::string path = dir.file("config.xml");
        EXPECT_TRUE(writeFileBytes(path, xml));
        return xcfg_load(&doc, path.c_str());
    }

    // The tree as text: name, then :name-attribute when present, then children in brackets.
    static std::string dump(const xcfg_node* node)
    {
        // Walks siblings through next and recurses into child, checking each node's magic. E.g.
        // <a><b name="x"/><c/></a> gives "a(b:x,c)".
        std::string out;
        for (; node; node = node->next.get()) {
            EXPECT_EQ(node->magic, XCFG_MAGIC);
            if (!out.empty())
                out += ',';
            out += node->name;
            const char* name = nullptr;
            if (xcfg_find_attr(node, "name", &name) == 0)
                out += std::string(":") + name;
            if (node->child)
                out += "(" + dump(node->child.get()) + ")";
        }
        return out;
    }

    // Element names in document order, through the child and next links.
    static std::string preorder(const xcfg_node* node)
    {
        // E.g. a(b(c),d) gives "abcd"; a prefix of that tells how far a tree was built.
        std::string out;
        for (; node; node = node->next.get())
            out += node->name + preorder(node->child.get());
        return out;
    }

    TempDir dir;
    xcfg_doc doc;
};

TEST_F(XcfgTest, LoadResultCodes)
{
    struct Case {
        const char* what;
        const char* content;   // null: no file at all
        int expected;
        const char* rootName;  // null: no root expected
    };
    // Parse errors give -1 while missing or unreadable files give the errno; a tree begun before
    // the error stays in doc.root.
    const Case cases[] = {
        {"missing file", nullptr, ENOENT, nullptr},
        {"empty file", "", -1, nullptr},
        {"blanks only", "  \n\t", -1, nullptr},
        {"ends inside an element", "<a><b>text</b>", -1, "a"},
        {"mismatched end tag keeps the partial tree", "<a><b></a>", -1, "a"},
        {"text only", "hello", -1, nullptr},
        {"well-formed", "<?xml version=\"1.0\"?>\n<a><b/></a>\n", 0, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("case.xml");
        ::unlink(path.c_str());
        if (c.content) {
            ASSERT_TRUE(writeFileBytes(path, c.content));
        }
        // doc is reused without xcfg_free between cases, so each load must replace the previous
        // tree: a root from an earlier case must not survive into a case that expects none.
        EXPECT_EQ(xcfg_load(&doc, path.c_str()), c.expected);
        // The magic is set even when the load fails.
        EXPECT_EQ(doc.magic, XCFG_MAGIC);
        if (c.rootName) {
            ASSERT_NE(doc.root, nullptr);
            EXPECT_STREQ(doc.root->name, c.rootName);
        } else {
            EXPECT_EQ(doc.root, nullptr);
        }
    }
    // A folder opens but cannot be read: the read error is the result.
    EXPECT_EQ(xcfg_load(&doc, dir.path().c_str()), EISDIR);
}

TEST_F(XcfgTest, CheckRoot)
{
    // Before any load, and after a load of a missing file, there is no root to check.
    EXPECT_EQ(xcfg_check_root(&doc, "database"), XCFG_NO_ROOT);
    ASSERT_EQ(xcfg_load(&doc, dir.file("absent.xml").c_str()), ENOENT);
    EXPECT_EQ(xcfg_check_root(&doc, "database"), XCFG_NO_ROOT);

    ASSERT_EQ(load("<database></database>"), 0);
    EXPECT_EQ(xcfg_check_root(&doc, "database"), 0);
    // The match is exact and case-sensitive: another case, a prefix or a longer name is
    // XCFG_INVALID.
    EXPECT_EQ(xcfg_check_root(&doc, "Database"), XCFG_INVALID);
    EXPECT_EQ(xcfg_check_root(&doc, "data"), XCFG_INVALID);
    EXPECT_EQ(xcfg_check_root(&doc, "databases"), XCFG_INVALID);
}

TEST_F(XcfgTest, SiblingsAndChildrenAreLinkedInDocumentOrder)
{
    ASSERT_EQ(load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                   "<database>\r\n"
                   "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"0\" >\r\n"
                   "</repository>\r\n"
                   "<repository database_name=\"Default DataBase\" name=\"docs\" flag=\"0\" >\r\n"
                   "<repository name=\"drafts\" >\r\n"
                   "<repository name=\"old\" >\r\n"
                   "<repository name=\"older\" >\r\n"
                   "</repository>\r\n"
                   "</repository>\r\n"
                   "</repository>\r\n"
                   "<repository name=\"final\" >\r\n"
                   "</repository>\r\n"
                   "</repository>\r\n"
                   "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"1\" >\r\n"
                   "</repository>\r\n"
                   "</database>"),
              0);
    // CRLF line ends and blanks between elements leave no trace; both repositories named default
    // are kept, in order.
    EXPECT_EQ(dump(doc.root.get()),
              "database(repository:default,"
              "repository:docs(repository:drafts(repository:old(repository:older)),repository:final),"
              "repository:default)");

    xcfg_node* first = nullptr;
    // One step of "repository" from the root finds the first such child.
    ASSERT_EQ(xcfg_find_child(&first, doc.root.get(), 1, {"repository"}), 0);
    // Attributes keep document order, so index 2 is flag.
    ASSERT_EQ(first->attrs.size(), 3u);
    EXPECT_STREQ(first->attrs[0].name, "database_name");
    EXPECT_STREQ(first->attrs[0].value, "Default DataBase");
    EXPECT_STREQ(first->attrs[2].name, "flag");
    EXPECT_EQ(first->attrs[2].magic, XCFG_MAGIC);
    int flag = -1;
    // first->next->next is the third repository, whose flag is 1.
    EXPECT_EQ(xcfg_get_int(first->next->next.get(), "flag", &flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(XcfgTest, FindChild)
{
    ASSERT_EQ(load("<config><server><port>80</port><host name=\"h\"/></server><client/></config>"), 0);
    xcfg_node* root = doc.root.get();
    struct Case {
        const char* what;
        xcfg_node* start;
        int n;
        std::initializer_list<const char*> names;
        const char* found;   // null: 2010 expected
    };
    // n is the number of steps below start, taking the names in turn; n 0 compares start's own
    // name. More steps than names given, a negative count or a null start all give XCFG_NOT_FOUND.
    const Case cases[] = {
        {"the start itself", root, 0, {"config"}, "config"},
        {"letter case matters", root, 0, {"Config"}, nullptr},
        {"a later child", root, 1, {"client"}, "client"},
        {"a path", root, 2, {"server", "host"}, "host"},
        {"a missing last step", root, 2, {"server", "missing"}, nullptr},
        {"a step below a leaf", root, 3, {"server", "port", "x"}, nullptr},
        {"a prefix is no match", root, 1, {"serv"}, nullptr},
        {"negative count", root, -1, {"server"}, nullptr},
        {"fewer names than steps", root, 2, {"server"}, nullptr},
        {"no start", nullptr, 0, {"config"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xcfg_node* out = root;   // must be overwritten either way
        if (c.found) {
            ASSERT_EQ(xcfg_find_child(&out, c.start, c.n, c.names), 0);
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out->name, c.found);
        } else {
            EXPECT_EQ(xcfg_find_child(&out, c.start, c.n, c.names), XCFG_NOT_FOUND);
            // On failure out is set to null, not left at root.
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST_F(XcfgTest, AttributesAndStrings)
{
    ASSERT_EQ(load("<r Name=\"upper\" name=\"lower\" empty=\"\" long=\"abcdef\" utf=\"a\xC3\xA9\xC3\xA9\">"
                   "  some text  </r>"),
              0);
    const xcfg_node* r = doc.root.get();
    const char* value = nullptr;
    // Attribute names match case-sensitively, so name and Name are distinct and NAME matches
    // neither.
    ASSERT_EQ(xcfg_find_attr(r, "name", &value), 0);
    EXPECT_STREQ(value, "lower");
    EXPECT_EQ(value, r->attrs[1].value);   // handed out by address
    ASSERT_EQ(xcfg_find_attr(r, "Name", &value), 0);
    EXPECT_STREQ(value, "upper");
    EXPECT_EQ(xcfg_find_attr(r, "NAME", &value), XCFG_NOT_FOUND);
    // A failed lookup clears value.
    EXPECT_EQ(value, nullptr);

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(xcfg_get_string(r, "long", buffer, sizeof buffer), 0);
    // The rest of the buffer after the value is zero-filled up to the given size.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("abcdef") + std::string(10, '\0'));
    ASSERT_EQ(xcfg_get_string(r, nullptr, buffer, sizeof buffer), 0);
    // A null attribute name reads the element text, with leading and trailing blanks dropped.
    EXPECT_STREQ(buffer, "some text");
    ASSERT_EQ(xcfg_get_string(r, "empty", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(xcfg_get_string(r, "missing", buffer, sizeof buffer), XCFG_NOT_FOUND);

    // A value longer than the buffer is cut and still terminated, never mid-character.
    struct Cut {
        const char* attr;
        std::size_t size;
        const char* expected;
    };
    // With size s at most s - 1 bytes are kept. "utf" is a then two two-byte é: size 4 keeps a and
    // one é, size 3 has room for a and half an é so keeps just a, size 5 keeps a and one é as the
    // second would not fit.
    const Cut cuts[] = {
        {"long", 4, "abc"},
        {"long", 7, "abcdef"},
        {"long", 6, "abcde"},
        {"long", 1, ""},
        {"utf", 4, "a\xC3\xA9"},
        {"utf", 3, "a"},
        {"utf", 5, "a\xC3\xA9"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(std::string(c.attr) + " into " + std::to_string(c.size));
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_EQ(xcfg_get_string(r, c.attr, buffer, c.size), 0);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size - 1], '\0');
        // The byte right after the given size stays 'x'.
        EXPECT_EQ(buffer[c.size], 'x');   // nothing written past the given size
    }

    // A default node has no attributes, so any lookup fails.
    xcfg_node empty;
    EXPECT_EQ(xcfg_find_attr(&empty, "name", &value), XCFG_NOT_FOUND);
}

TEST_F(XcfgTest, GetInt)
{
    struct Case {
        const char* value;
        int expected;
        int number;
    };
    // Only plain digits are read: up to ten with leading zeros, at most 2147483647. Eleven digits
    // are too large even when the value is 1. A sign, blank or letter is invalid, and
    // "999999999999x" shows the letter is found before the length is judged. An empty value counts
    // as not found.
    const Case cases[] = {
        {"2147483647", 0, 2147483647},
        {"0", 0, 0},
        {"0000000001", 0, 1},
        {"2147483648", XCFG_TOO_LARGE, 0},
        {"4294967296", XCFG_TOO_LARGE, 0},
        {"00000000001", XCFG_TOO_LARGE, 0},
        {"99999999999", XCFG_TOO_LARGE, 0},
        {"-1", XCFG_INVALID, 0},
        {"+1", XCFG_INVALID, 0},
        {"1 ", XCFG_INVALID, 0},
        {" 1", XCFG_INVALID, 0},
        {"12a", XCFG_INVALID, 0},
        {"999999999999x", XCFG_INVALID, 0},
        {"", XCFG_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        ASSERT_EQ(load(std::string("<v n=\"") + c.value + "\"/>"), 0);
        int out = -7;
        EXPECT_EQ(xcfg_get_int(doc.root.get(), "n", &out), c.expected);
        // On any failure out keeps its -7.
        EXPECT_EQ(out, c.expected == 0 ? c.number : -7);
    }

    ASSERT_EQ(load("<v n=\"1\">\n  42\n</v>"), 0);
    int out = -7;
    EXPECT_EQ(xcfg_get_int(doc.root.get(), "missing", &out), XCFG_NOT_FOUND);
    // With no attribute name the element text is read, and the newlines and spaces around 42 are
    // dropped first, though " 1" in an attribute is invalid.
    EXPECT_EQ(xcfg_get_int(doc.root.get(), nullptr, &out), 0);
    EXPECT_EQ(out, 42);
}

TEST_F(XcfgTest, LongNamesTextsAndValuesKeepTheirFirst128Bytes)
{
    const std::string name = "n" + std::string(199, 'e');
    const std::string attr = "a" + std::string(199, 't');
    const std::string value(200, 'v');
    const std::string text(200, 't');
    // Names, attribute names, values and text each keep their first 128 of 200 bytes.
    ASSERT_EQ(load("<" + name + " " + attr + "=\"" + value + "\">" + text + "</" + name + ">"), 0);
    const xcfg_node* r = doc.root.get();
    EXPECT_EQ(std::string(r->name), name.substr(0, 128));
    EXPECT_EQ(std::string(r->text), text.substr(0, 128));
    ASSERT_EQ(r->attrs.size(), 1u);
    EXPECT_EQ(std::string(r->attrs[0].name), attr.substr(0, 128));
    EXPECT_EQ(std::string(r->attrs[0].value), value.substr(0, 128));
    // The root check compares the first 128 characters.
    EXPECT_EQ(xcfg_check_root(&doc, name.c_str()), 0);

    // A two-byte character across the 128th byte is dropped whole; one that ends there stays.
    const std::string across = std::string(127, 'x') + "\xC3\xA9" + "yy";
    // across puts é at bytes 128 and 129, so it is dropped whole; inside puts it at bytes 127 and
    // 128, so it fits.
    const std::string inside = std::string(126, 'x') + "\xC3\xA9" + "yy";
    ASSERT_EQ(load("<r a=\"" + across + "\" b=\"" + inside + "\">" + across + "</r>"), 0);
    EXPECT_EQ(std::string(doc.root->attrs[0].value), std::string(127, 'x'));
    EXPECT_EQ(std::string(doc.root->attrs[1].value), std::string(126, 'x') + "\xC3\xA9");
    EXPECT_EQ(std::string(doc.root->text), std::string(127, 'x'));
}

TEST_F(XcfgTest, TextKeepsTheLastNonBlankPieceOfTheOpenElement)
{
    // Text splits at the entity and at child elements; the last non-blank piece, trimmed, wins. "a
    // &amp; b" ends with " b", giving "b"; mixed keeps "after"; blank-only pieces give "".
    ASSERT_EQ(load("<r>\n"
                   "  <amp>a &amp; b</amp>\n"
                   "  <blank>  \n\t </blank>\n"
                   "  <mixed>before<inner>inside</inner>after</mixed>\n"
                   "</r>"),
              0);
    xcfg_node* node = nullptr;
    ASSERT_EQ(xcfg_find_child(&node, doc.root.get(), 1, {"amp"}), 0);
    EXPECT_STREQ(node->text, "b");
    ASSERT_EQ(xcfg_find_child(&node, doc.root.get(), 1, {"blank"}), 0);
    EXPECT_STREQ(node->text, "");
    ASSERT_EQ(xcfg_find_child(&node, doc.root.get(), 1, {"mixed"}), 0);
    EXPECT_STREQ(node->text, "after");
    ASSERT_EQ(xcfg_find_child(&node, doc.root.get(), 2, {"mixed", "inner"}), 0);
    EXPECT_STREQ(node->text, "inside");   // the parent's later text does not replace it
    // The root's own text is only blanks between children, so it is empty.
    EXPECT_STREQ(doc.root->text, "");
}

TEST_F(XcfgTest, TextAcrossAReadBoundaryKeepsThePieceAfterIt)
{
    const std::string head = "<r><t>";
    // 6 + 1013 + 5 = 1024, so the first read ends just after the B's and the C's form a separate,
    // later piece.
    const std::string before(1024 - head.size() - 5, 'A');   // five B's end the first 1024 bytes
    ASSERT_EQ(load(head + before + "BBBBBCCCCC</t></r>"), 0);
    xcfg_node* t = nullptr;
    ASSERT_EQ(xcfg_find_child(&t, doc.root.get(), 1, {"t"}), 0);
    EXPECT_STREQ(t->text, "CCCCC");
}

TEST_F(XcfgTest, Latin1DocumentYieldsUtf8)
{
    ASSERT_EQ(load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<r n=\"caf\xE9\">\xE9t\xE9</r>"),
              0);
    // Latin-1 byte 0xE9 becomes the two UTF-8 bytes C3 A9, in text and attribute values alike.
    EXPECT_STREQ(doc.root->text, "\xC3\xA9t\xC3\xA9");
    char value[16];
    ASSERT_EQ(xcfg_get_string(doc.root.get(), "n", value, sizeof value), 0);
    EXPECT_STREQ(value, "caf\xC3\xA9");
}

TEST_F(XcfgTest, RunningOutOfMemoryIsAResultNotAnEnd)
{
    const std::string xml = "<a x=\"1\" y=\"2\"><b><c z=\"3\"/></b><d/><e><f><g/></f></e></a>";
    const std::string expected = "a(b(c),d,e(f(g)))";
    int failures = 0;
    // allowed counts the allocations let through in one load: 0 fails at the first, and the loop
    // ends at the first full load.
    for (long allowed = 0; allowed < 1000; ++allowed) {
        SCOPED_TRACE(allowed);
        const std::string path = dir.file("config.xml");
        ASSERT_TRUE(writeFileBytes(path, xml));
        g_allocationsBeforeFailure.store(allowed);
        const int result = xcfg_load(&doc, path.c_str());
        // Reset at once so gtest and the checks below allocate freely.
        g_allocationsBeforeFailure.store(-1);
        if (result == 0) {
            EXPECT_EQ(dump(doc.root.get()), expected);
            break;
        }
        ++failures;
        ASSERT_EQ(result, ENOMEM);
        // What was built before the failure is the start of the whole tree, in document order.
        const std::string built = preorder(doc.root.get());
        EXPECT_EQ(built, std::string("abcdefg").substr(0, built.size()));
        // After a failed load the partial tree must still be freed, leaving root null.
        xcfg_free(&doc);
        EXPECT_EQ(doc.root, nullptr);
    }
    EXPECT_GE(failures, 7);   // every element's allocation has failed once
}

// Thread entry: loads and frees on the small stack and passes the load result back as the thread's
// return value.
void* loadInSmallStack(void* arg)
{
    auto* doc = static_cast<std::pair<xcfg_doc*, std::string>*>(arg);
    const long result = xcfg_load(doc->first, doc->second.c_str());
    xcfg_free(doc->first);
    return reinterpret_cast<void*>(result);
}

TEST_F(XcfgTest, DeepAndLongTreesAreReleasedWithoutExhaustingTheStack)
{
    // 20000 empty siblings make a long chain of next links, and 20000 nested d's a deep chain of
    // child links.
    const int count = 20000;
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<s/>";
    for (int i = 0; i < count; ++i)
        xml += "<d>";
    for (int i = 0; i < count; ++i)
        xml += "</d>";
    xml += "</r>";
    const std::string path = dir.file("big.xml");
    ASSERT_TRUE(writeFileBytes(path, xml));

    // A small stack makes a release that recurses once per node fail at once.
    std::pair<xcfg_doc*, std::string> arg{&doc, path};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 256 KiB of stack for both the load and the free.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, loadInSmallStack, &arg), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(reinterpret_cast<long>(result), 0);
    // The free in the thread left root null.
    EXPECT_EQ(doc.root, nullptr);
}

}  // namespace
