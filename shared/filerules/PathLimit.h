// The longest path or file name the lists and the add commands take, and the refusal that says so.
#pragma once
#include <cstddef>
#include <string>

// Counted in characters, not bytes, as the dialogs count what is typed or chosen.
constexpr std::size_t kMaxPathLength = 900;

// Whether `text` holds more than kMaxPathLength characters.
bool exceeds_path_limit(const std::string& text);

// "The length of <what> can't be larger than <kMaxPathLength> characters!"
std::string path_limit_message(const std::string& what);
