// Fuzz target of the vCard reader: the fuzzed bytes are an address book. What it reads must not
// depend on the line ends, and the contacts it reads must come back unchanged when written out
// as a vCard again.
#include "FuzzSupport.h"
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<VCardContact> contacts = read_vcards(text);

    // Never more cards than BEGIN lines could open (a carriage return counts for nothing, and a
    // folded line may spell BEGIN across its pieces, so the lines are unfolded first).
    std::string withoutCr;
    for (const char c : text)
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

    // CR LF and LF read alike.
    std::string unix;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            unix += text[i];
    FUZZ_CHECK(read_vcards(unix) == contacts, "CR LF line ends read differently from LF");

    // Written out again, the contacts read back as they were.
    std::string card;
    for (const VCardContact& c : contacts) {
        FUZZ_CHECK(c.name.find('\r') == std::string::npos && c.email.find('\r') == std::string::npos,
                   "a value holds a carriage return");
        card += "BEGIN:VCARD\r\nFN:" + escaped(c.name) + "\r\nEMAIL:" + escaped(c.email) + "\r\nEND:VCARD\r\n";
    }
    FUZZ_CHECK(read_vcards(card) == contacts, "contacts written out did not read back the same");
    return 0;
}
