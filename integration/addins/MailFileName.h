// File names and folders for the mails the Outlook add-in saves for checking in.
#pragma once
#include "MailFolderName.h"

#include <set>
#include <string>

// "<subject>.msg" with '/', '\', '*', ':', '?', '"', '<', '>', '|' and control characters
// turned into blanks, at most 255 bytes (cut at a character boundary); a name already in
// `used` gets " (2)", " (3)"... before ".msg". The name is added to `used`.
std::string mailFileName(const std::string& subject, std::set<std::string>& used);

// Creates "<temp>/mail-<date>-<time>-XXXXXX" (and `temp` when missing); empty on failure.
std::string makeMailFolder(const std::string& temp);
