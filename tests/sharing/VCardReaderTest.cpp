// Tests of the vCard reader: names and first addresses out of the forms address books really take.
#include "VCardReader.h"

#include "Utf16Text.h"

#include <gtest/gtest.h>

namespace {

using Contacts = std::vector<VCardContact>;

// One input and the contacts expected from it, in card order. `what` names the case in the failure
// trace.
struct Case {
    const char* what;
    std::string text;
    Contacts expected;
};

}  // namespace

// gtest picks this up to print a contact as {name, email} in failure messages, instead of dumping
// its bytes.
void PrintTo(const VCardContact& c, std::ostream* os) { *os << "{" << c.name << ", " << c.email << "}"; }

namespace {

// Each case compares the whole list returned by read_vcards, so an extra or missing contact fails
// just as a wrong field does.
TEST(VCardReader, ReadsNamesAndFirstAddresses)
{
    // Unfolding drops only the first blank or tab of a continued line. "FN:Bartholomew" followed
    // by "  Long-Name" therefore keeps one space, while "bart@exa" followed by a tab and
    // "mple.org" joins with none. In the carriage-return case, every CR is dropped, even one
    // standing alone inside a value as in "c\r@x", so it never splits a line.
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
    // SCOPED_TRACE attaches the case's description to every failure raised in this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_vcards(c.text), c.expected);
    }
}

// UTF-8 text as UTF-16, little- or big-endian, behind a byte-order mark.
std::string utf16(const std::string& utf8, bool littleEndian)
{
    std::string out;
    // This is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
    // failed conversion is therefore recorded, and the test goes on.
    EXPECT_TRUE(utf16_with_bom(utf8, littleEndian, out));
    return out;
}

// Cards as the address books and phones people use write them.
TEST(VCardReader, ReadsRealExports)
{
    const std::string jurgen = "J\xC3\xBCrgen Wei\xC3\x9F";
    // The name ends in a four-byte UTF-8 sequence. In UTF-16 that becomes a surrogate pair, which
    // both byte orders below must join back into one character.
    const std::string unicodeCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Wei\xC3\x9F;J\xC3\xBCrgen;;;\r\n"
                                    "FN:" + jurgen + " \xF0\x9F\x98\x80\r\nEMAIL;TYPE=INTERNET:jw@example.de\r\n"
                                    "END:VCARD\r\n";
    // Preferred addresses win over earlier plain ones: PREF=1, type=pref alone or inside a quoted
    // list, and a bare PREF. Without any preference, the first address wins even when a grouped
    // one follows. A card with only N builds its name as prefix, given, additional, family,
    // suffix, so "Lund;Per;Erik;Dr.;jr." becomes "Dr. Per Erik Lund jr.". In quoted-printable, a
    // "=" at a line's end is a soft break that joins the next line with nothing between. Thus
    // "Hans=", "-J=" and "=F6rg" become one given name before the charset is applied.
    const Case cases[] = {
        {"Thunderbird 4.0: the PREF=1 address listed second, N without FN",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:work@example.org\r\nEMAIL;PREF=1:anna@example.org\r\n"
         "FN:Anna Berg\r\nN:Berg;Anna;;;\r\nUID:4e3c8a10-2a5e-4d2e-9f0e-6d1f0c3b8f21\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lund;Per;Erik;Dr.;jr.\r\nEMAIL;PREF=1:per@example.org\r\n"
         "END:VCARD\r\n",
         {{"Anna Berg", "anna@example.org"}, {"Dr. Per Erik Lund jr.", "per@example.org"}}},
        {"Thunderbird 2.1 export in lower case",
         "begin:vcard\r\nfn:Old Friend\r\nn:Friend;Old\r\nemail;internet:old@example.org\r\n"
         "x-mozilla-html:FALSE\r\nversion:2.1\r\nend:vcard\r\n\r\n",
         {{"Old Friend", "old@example.org"}}},
        {"Evolution: line folded inside a character, an escaped comma, UI slots",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:pas-id-65A1B2C300000001\r\nFN:J\xC3\r\n \xBCrgen Wei\xC3\x9F\r\n"
         "N:Wei\xC3\x9F;J\xC3\xBCrgen;;;\r\nX-EVOLUTION-FILE-AS:Wei\xC3\x9F\\, J\xC3\xBCrgen\r\n"
         "EMAIL;TYPE=WORK;X-EVOLUTION-UI-SLOT=1:juergen@work.example\r\n"
         "EMAIL;TYPE=HOME;X-EVOLUTION-UI-SLOT=2:jw@home.example\r\nEND:VCARD\r\n",
         {{jurgen, "juergen@work.example"}}},
        {"Google: grouped items, no preference",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Li Wei\r\nN:Li;Wei;;;\r\n"
         "EMAIL;TYPE=INTERNET;TYPE=HOME:wei.home@example.com\r\n"
         "item1.EMAIL;TYPE=INTERNET:li.other@example.com\r\nitem1.X-ABLabel:Other\r\n"
         "CATEGORIES:myContacts\r\nEND:VCARD\r\n",
         {{"Li Wei", "wei.home@example.com"}}},
        {"Apple: item1.EMAIL;type=pref listed second, and type=pref in a list",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.2//EN\r\nN:\xC3\x85str\xC3\xB6m;Sven;;;\r\n"
         "FN:Sven \xC3\x85str\xC3\xB6m\r\nEMAIL;type=INTERNET;type=HOME:sven@home.example\r\n"
         "item1.EMAIL;type=INTERNET;type=pref:sven@work.example\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
         "END:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mia\r\nEMAIL;type=INTERNET;type=WORK:mia@work.example\r\n"
         "EMAIL;type=\"INTERNET,HOME,pref\":mia@home.example\r\nEND:VCARD\r\n",
         {{"Sven \xC3\x85str\xC3\xB6m", "sven@work.example"}, {"Mia", "mia@home.example"}}},
        {"Outlook 2.1: raw Windows-1252 bytes, a bare PREF",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=de-de;CHARSET=Windows-1252:G\xFCnther;Hans\r\n"
         "FN;CHARSET=Windows-1252:Hans G\xFCnther \x84" "Caf\xE9\x93 \x80\r\n"
         "EMAIL;INTERNET:hans.privat@example.de\r\nEMAIL;PREF;INTERNET:hans.guenther@example.de\r\n"
         "X-MS-OL-DEFAULT-POSTAL-ADDRESS:0\r\nEND:VCARD\r\n",
         {{"Hans G\xC3\xBCnther \xE2\x80\x9E" "Caf\xC3\xA9\xE2\x80\x9C \xE2\x82\xAC", "hans.guenther@example.de"}}},
        {"Outlook 2.1: quoted-printable Windows-1252 with a soft line break, N only",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:G=FCnther;Hans=\r\n-J=\r\n"
         "=F6rg\r\nEMAIL;PREF;INTERNET:hj@example.de\r\nEND:VCARD\r\n",
         {{"Hans-J\xC3\xB6rg G\xC3\xBCnther", "hj@example.de"}}},
        {"Android 2.1: quoted-printable UTF-8 broken inside a character, bare QUOTED-PRINTABLE",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;=4B=6C=61=72=61;;;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4B=6C=61=72=61=20=4D=C3=\r\n=BC=6C=6C=65=72=20=\r\n"
         "von der Vogelweide\r\nTEL;CELL:+49 170 0000000\r\nEMAIL;HOME:klara@example.net\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;QUOTED-PRINTABLE;CHARSET=SHIFT_JIS:=8E=52=93=63;=91=BE=98=59;;;\r\n"
         "EMAIL;PREF;HOME:taro@example.jp\r\nEND:VCARD\r\n",
         {{"Klara M\xC3\xBCller von der Vogelweide", "klara@example.net"},
          {"\xE5\xA4\xAA\xE9\x83\x8E \xE5\xB1\xB1\xE7\x94\xB0", "taro@example.jp"}}},
        {"ISO-8859-1 raw and quoted-printable; an unknown set keeps its bytes",
         "BEGIN:VCARD\nFN;CHARSET=ISO-8859-1:Fran\xE7ois\nEMAIL:f@example.fr\nEND:VCARD\n"
         "BEGIN:VCARD\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9=3D\nEND:VCARD\n"
         "BEGIN:VCARD\nFN;CHARSET=X-NONE:Caf\xE9\nEND:VCARD\n",
         {{"Fran\xC3\xA7ois", "f@example.fr"}, {"Ren\xC3\xA9=", ""}, {"Caf\xE9", ""}}},
        {"PREF=n: the lowest wins, out-of-range counts last among preferred",
         "BEGIN:VCARD\nVERSION:4.0\nFN:P\nEMAIL:plain@x\nEMAIL;PREF=300:huge@x\nEMAIL;PREF=2:two@x\n"
         "EMAIL;PREF=1:\nEMAIL;TYPE=work;PREF=1:one@x\nEND:VCARD\n",
         {{"P", "one@x"}}},
        {"UTF-16 little-endian with a byte-order mark", utf16(unicodeCard, true),
         {{jurgen + " \xF0\x9F\x98\x80", "jw@example.de"}}},
        {"UTF-16 big-endian with a byte-order mark", utf16(unicodeCard, false),
         {{jurgen + " \xF0\x9F\x98\x80", "jw@example.de"}}},
    };
    // Every one of these exports must also leave the book marked readable, not only yield the
    // right contacts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VCardBook book = read_vcard_book(c.text);
        EXPECT_EQ(book.contacts, c.expected);
        EXPECT_TRUE(book.readable);
    }
}

TEST(VCardReader, TextThatIsNoKnownEncodingIsUnreadable)
{
    // UTF-16 without a byte-order mark and UTF-32: NUL bytes and no card.
    std::string noBom = utf16("BEGIN:VCARD\nFN:A\nEND:VCARD\n", true).substr(2);
    // Dropping the two bytes of the mark leaves UTF-16 with no mark. Read as 8-bit text, it is
    // full of NUL bytes and holds no card.
    EXPECT_FALSE(read_vcard_book(noBom).readable);
    // The first four bytes form the UTF-32 little-endian mark, whose first two bytes equal the
    // UTF-16 little-endian one. The book must not be taken as UTF-16 on those two bytes alone.
    EXPECT_FALSE(read_vcard_book(std::string("\xFF\xFE\0\0B\0\0\0", 8)).readable);
    // A stray NUL byte in a book with cards, and a book that is empty, are no such failure.
    static constexpr char WithNul[] = "BEGIN:VCARD\nFN:A\0\nEND:VCARD\n";
    // Subtracting one drops only the array's final NUL and keeps the one inside. A std::string
    // built from the bare C string would stop at that inner NUL.
    const VCardBook withNul = read_vcard_book(std::string(WithNul, sizeof WithNul - 1));
    EXPECT_TRUE(withNul.readable);
    EXPECT_EQ(withNul.contacts.size(), 1u);
    // Empty input has no cards, yet it counts as readable.
    EXPECT_TRUE(read_vcard_book("").readable);
    // A unit that is no character becomes U+FFFD; the rest of the book is read.
    std::string lone = utf16("BEGIN:VCARD\nFN:AB\nEND:VCARD\n", true);
    // The offset skips the two-byte mark and the 15 two-byte units of "BEGIN:VCARD\nFN:" (11 + 1 +
    // 3 characters), landing on 'A'. Read little-endian, the bytes 0x00 0xD8 give the unit 0xD800,
    // and no low surrogate follows it.
    lone.replace(2 + 2 * 15, 2, std::string("\x00\xD8", 2));   // a lone high surrogate in place of 'A'
    EXPECT_EQ(read_vcards(lone), (Contacts{{"\xEF\xBF\xBD" "B", ""}}));
}

TEST(VCardReader, UnescapeKeepsATrailingBackslash)
{
    // A backslash at the very end has nothing to escape and stays as it is.
    EXPECT_EQ(vcard_unescape("a\\"), "a\\");
    // An escaped colon yields a plain colon, and an escaped capital N yields a line break, just as
    // lower-case n does.
    EXPECT_EQ(vcard_unescape("x\\:y\\N"), "x:y\n");
}

}  // namespace
