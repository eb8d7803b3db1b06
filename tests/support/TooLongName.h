// A file name one byte longer than a folder holds, made of whole two-byte characters.
#pragma once
#include <string>
#include <unistd.h>

// 256 bytes where names hold 255: "ü" 128 times.
inline std::string name_one_byte_too_long(const std::string& folder)
{
    const size_t longer = static_cast<size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX)) + 1;
    std::string name;
    while (name.size() + 2 <= longer)
        name += "\xC3\xBC";   // ü
    if (name.size() < longer)
        name += 'x';
    return name;
}
