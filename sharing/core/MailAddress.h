// Which recipient addresses may be handed to the mail client.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// An address is passed on only when it is UTF-8 (the mail client would change other bytes
// silently), holds '@' and no blank, control character or '?', and starts neither with '-' (it
// would read as an option) nor with "mailto:" (it would carry a whole mail link with its own
// headers and attachments).
bool usable_mail_address(std::string_view address);

struct AddressCheck {
    std::vector<std::string> usable;    // in the order given
    std::vector<std::string> refused;   // in the order given
};
AddressCheck check_mail_addresses(const std::vector<std::string>& addresses);

// The "ERROR!" text that names the refused addresses; a byte that is not part of UTF-8 text is
// shown as \xHH.
std::string refused_addresses_message(const std::vector<std::string>& refused);
