// The check the program makes on the file named on its command line before it shows anything.
#pragma once
#include <string>

// Why `path` cannot be checked in at all: missing, a folder, not a regular file, or unreadable.
// Empty when it is a regular file that opens for reading.
std::string checkin_file_refusal(const std::string& path);
