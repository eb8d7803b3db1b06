// Cutting UTF-8 text to a byte limit without leaving half a character behind.
#pragma once
#include <cstddef>
#include <string>

// Length of the longest prefix of text[0, size) that holds at most maxBytes bytes and ends on a
// character boundary.
size_t utf8_cut_size(const char* text, size_t size, size_t maxBytes);

// text cut to at most maxBytes bytes without splitting a character.
std::string utf8_cut(const std::string& text, size_t maxBytes);

// Number of characters (not bytes) of UTF-8 text, as the length limits of names and paths count.
size_t utf8_length(const std::string& text);
