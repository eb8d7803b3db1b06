// Fuzz target of the vCard reader: the fuzzed bytes are an address book. What it reads must not
// depend on the line ends, and the contacts it reads must come back unchanged when written out
// as a vCard again: plain, quoted-printable with soft line breaks, and in UTF-16 either way round.
#include "FuzzSupport.h"
#include "Utf16Text.h"
#include "VCardReader.h"

#include <algorithm>

namespace {

std::string escaped(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\\' || c == ',' || c == ';' || c == ' ' || c == '\t')
            out += '\\';
        out += c;
    }
    return out;
}

// Quoted-printable with a soft line break every few characters, as phones write it.
std::string quoted_printable(const std::string& value)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    size_t lineLength = 0;
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (lineLength >= 60) {
            out += "=\r\n";
            lineLength = 0;
        }
        if (c >= 0x21 && c <= 0x7E && c != '=') {
            out += ch;
            ++lineLength;
        } else {
            out += {'=', Hex[c >> 4], Hex[c & 15]};
            lineLength += 3;
        }
    }
    return out;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    add("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL;TYPE=INTERNET:ann@example.org\r\nEND:VCARD\r\n");
    add("\xEF\xBB\xBF" "BEGIN:VCARD\nFN:Lee\\, Ann\n  Long\nitem1.EMAIL;TYPE=\"a:b\":x@y\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Nested\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nEND:VCARD\n");
    add("begin:vcard\nfn:J\xC3\xBCrgen\nemail:\nemail:j@x.de\n");
    add("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:G=FCnther;Hans=\r\n-J=F6rg\r\n"
        "FN;CHARSET=ISO-8859-1:Fran\xE7ois\r\nEMAIL;INTERNET:a@x\r\nEMAIL;PREF;INTERNET:b@x\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;PREF=2:c@x\r\nitem1.EMAIL;type=INTERNET;type=pref:d@x\r\nEND:VCARD\r\n");
    add(std::string("\xFF\xFE" "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0\xFC\0\n\0", 36));
    add(std::string("\xFE\xFF" "\0B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0N\0:\0A\0;\0B\0\n", 36));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<VCardContact> contacts = read_vcards(text);

    // Never more cards than BEGIN lines could open (a carriage return counts for nothing, and a
    // folded line may spell BEGIN across its pieces, so the lines are unfolded first).
    const std::string decoded = vcard_text(text);
    std::string withoutCr;
    for (const char c : decoded)
        if (c != '\r')
            withoutCr += c;
    std::string unfolded;
    for (size_t i = 0; i < withoutCr.size(); ++i) {
        if (withoutCr[i] == '\n' && i + 1 < withoutCr.size() && (withoutCr[i + 1] == ' ' || withoutCr[i + 1] == '\t')) {
            ++i;
            continue;
        }
        unfolded += withoutCr[i];
    }
    const std::string folded = lower(unfolded);
    size_t begins = 0;
    for (size_t at = folded.find("begin"); at != std::string::npos; at = folded.find("begin", at + 1))
        ++begins;
    FUZZ_CHECK(contacts.size() <= begins, "more contacts than BEGIN lines");

    // CR LF and LF read alike (in a book of 8-bit text: in UTF-16 those bytes may be halves of
    // other characters).
    const bool wide = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
    if (!wide) {
        std::string unix;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                unix += text[i];
        FUZZ_CHECK(read_vcards(unix) == contacts, "CR LF line ends read differently from LF");
    }

    // Written out again, the contacts read back as they were.
    std::string card;
    std::string encoded;
    for (const VCardContact& c : contacts) {
        FUZZ_CHECK(c.name.find('\r') == std::string::npos && c.email.find('\r') == std::string::npos,
                   "a value holds a carriage return");
        card += "BEGIN:VCARD\r\nFN:" + escaped(c.name) + "\r\nEMAIL:" + escaped(c.email) + "\r\nEND:VCARD\r\n";
        encoded += "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" +
                   quoted_printable(escaped(c.name)) + "\r\nEMAIL;INTERNET;QUOTED-PRINTABLE:" +
                   quoted_printable(escaped(c.email)) + "\r\nEND:VCARD\r\n";
    }
    FUZZ_CHECK(read_vcards(card) == contacts, "contacts written out did not read back the same");
    FUZZ_CHECK(read_vcards(encoded) == contacts, "contacts written as quoted-printable did not read back the same");
    std::string wideCard;
    for (const bool littleEndian : {true, false})
        if (utf16_with_bom(card, littleEndian, wideCard))
            FUZZ_CHECK(read_vcards(wideCard) == contacts, "contacts written as UTF-16 did not read back the same");
    return 0;
}
