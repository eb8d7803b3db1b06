// A small reader of vCard address books: each card's formatted name and first e-mail address.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct VCardContact {
    std::string name;    // FN, unescaped; empty when the card has none
    std::string email;   // the card's first non-empty EMAIL, unescaped; empty when it has none

    bool operator==(const VCardContact&) const = default;
};

// Reads every card of a vCard text (versions 2.1, 3.0 and 4.0; UTF-8, with or without a byte-order
// mark; CR LF or LF line ends). Folded lines are joined, "\," "\;" "\\" and "\n" are unescaped, a
// property may carry a group prefix and parameters. Lines outside a card and cards nested in a card
// are skipped; a last card without END still counts. Malformed lines are skipped, never fatal.
std::vector<VCardContact> read_vcards(std::string_view text);

// The value of a property with its escapes undone.
std::string vcard_unescape(std::string_view value);
