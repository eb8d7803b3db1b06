// A small reader of vCard address books: each card's name and the address to offer for it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct VCardContact {
    std::string name;    // FN, else the parts of N; empty when the card has neither
    std::string email;   // the card's preferred non-empty EMAIL, else its first; empty when it has none

    bool operator==(const VCardContact&) const = default;
};

struct VCardBook {
    std::vector<VCardContact> contacts;   // in file order
    // False when the bytes hold no card and are no text this reader knows: they hold NUL bytes
    // (UTF-32, UTF-16 without a byte-order mark, or no text at all).
    bool readable = true;
};

// Reads every card of an address book (vCard 2.1, 3.0 and 4.0; UTF-8 with or without a
// byte-order mark, or UTF-16 little- or big-endian with one; CR LF or LF line ends). Folded lines
// are joined, and so are the soft line breaks of quoted-printable values; quoted-printable values
// are decoded, and a CHARSET parameter names the character set of a value's bytes (UTF-8 is
// assumed without one, and bytes that are not UTF-8 stay as they are). "\," "\;" "\\" and "\n"
// are unescaped; a property may carry a group prefix and parameters. The name is FN, or when a
// card has none it is made of N; the address is the first EMAIL among those of the best
// preference (PREF=n, the lowest first; TYPE=pref or a bare PREF counts as 1; the rest come
// after). Lines outside a card and cards nested in a card are skipped; a last card without END
// still counts. Malformed lines are skipped, never fatal.
VCardBook read_vcard_book(std::string_view bytes);
std::vector<VCardContact> read_vcards(std::string_view bytes);

// The book's text as the reader sees it: a UTF-8 byte-order mark dropped, UTF-16 with a
// byte-order mark converted to UTF-8 (a unit that is no character becomes U+FFFD), anything else
// unchanged.
std::string vcard_text(std::string_view bytes);

// The value of a property with its escapes undone.
std::string vcard_unescape(std::string_view value);
