// Tests of the vCard reader: names and first addresses out of the forms address books really take.
#include "VCardReader.h"

#include <gtest/gtest.h>

namespace {

using Contacts = std::vector<VCardContact>;

struct Case {
    const char* what;
    std::string text;
    Contacts expected;
};

}  // namespace

void PrintTo(const VCardContact& c, std::ostream* os) { *os << "{" << c.name << ", " << c.email << "}"; }

namespace {

TEST(VCardReader, ReadsNamesAndFirstAddresses)
{
    const Case cases[] = {
        {"plain 3.0 card with CR LF",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL;TYPE=INTERNET:ann@example.org\r\nEND:VCARD\r\n",
         {{"Ann Lee", "ann@example.org"}}},
        {"folded lines, with a blank and with a tab",
         "BEGIN:VCARD\nFN:Bartholomew\n  Long-Name\nEMAIL:bart@exa\n\tmple.org\nEND:VCARD\n",
         {{"Bartholomew Long-Name", "bart@example.org"}}},
        {"escaped commas, semicolons, backslashes and line breaks",
         "BEGIN:VCARD\nFN:Lee\\, Ann\\; Dr.\\\\x\\nB\nEMAIL:a@b.c\nEND:VCARD\n",
         {{"Lee, Ann; Dr.\\x\nB", "a@b.c"}}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF" "BEGIN:VCARD\nFN:J\xC3\xBCrgen M\xC3\xBCller\nEMAIL:j@m.de\nEND:VCARD\n",
         {{"J\xC3\xBCrgen M\xC3\xBCller", "j@m.de"}}},
        {"first address wins; group prefixes and quoted parameters",
         "begin:vcard\nitem1.EMAIL;TYPE=\"work:x;y\":first@x.org\nEMAIL:second@x.org\nfn:Kim\nend:vcard\n",
         {{"Kim", "first@x.org"}}},
        {"a contact without an address, and two cards in order",
         "BEGIN:VCARD\nFN:No Mail\nTEL:123\nEND:VCARD\nBEGIN:VCARD\nFN:Zed\nEMAIL:z@z.org\nEND:VCARD\n",
         {{"No Mail", ""}, {"Zed", "z@z.org"}}},
        {"an empty EMAIL does not hide the next",
         "BEGIN:VCARD\nFN:Em\nEMAIL:\nEMAIL:em@x.org\nEND:VCARD\n",
         {{"Em", "em@x.org"}}},
        {"a nested card is skipped, lines outside cards are ignored",
         "FN:outside\nBEGIN:VCARD\nFN:Outer\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEMAIL:in@x\nEND:VCARD\n"
         "EMAIL:outer@x\nEND:VCARD\n",
         {{"Outer", "outer@x"}}},
        {"malformed lines are skipped; a last card without END counts",
         "BEGIN:VCARD\nno colon here\n:\nFN:Cut Off\nEMAIL:cut@x.org",
         {{"Cut Off", "cut@x.org"}}},
        {"carriage returns belong to line ends wherever they stand",
         "BEGIN:VCARD\r\r\nFN:Cr\r\r\n Lf\rX\r\nEMAIL:c\r@x\nEND:VCARD",
         {{"CrLfX", "c@x"}}},
        {"nothing but noise", "\n\n\x01\x02garbage\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_vcards(c.text), c.expected);
    }
}

TEST(VCardReader, UnescapeKeepsATrailingBackslash)
{
    EXPECT_EQ(vcard_unescape("a\\"), "a\\");
    EXPECT_EQ(vcard_unescape("x\\:y\\N"), "x:y\n");
}

}  // namespace
