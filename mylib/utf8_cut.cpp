// Cutting UTF-8 text to a byte limit without leaving half a character behind.
#include "utf8_cut.h"

size_t utf8_cut_size(const char* text, size_t size, size_t maxBytes)
{
    if (size <= maxBytes)
        return size;
    size_t n = maxBytes;
    // text[n] is the first byte left out; when it continues a character, that whole character
    // is left out.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::string utf8_cut(const std::string& text, size_t maxBytes)
{
    return text.substr(0, utf8_cut_size(text.data(), text.size(), maxBytes));
}

size_t utf8_length(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}
