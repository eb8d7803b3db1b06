// The bytes the transfer tests send: a pattern that any offset can produce and check.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline char transfer_pattern(int64_t i) { return static_cast<char>((i * 7919) ^ (i >> 13)); }

inline int transfer_pattern_source(int64_t offset, char* buffer, int size)
{
    for (int i = 0; i < size; ++i)
        buffer[i] = transfer_pattern(offset + i);
    return 0;
}

// Whether the file holds exactly `length` pattern bytes.
inline bool holds_transfer_pattern(const std::string& path, int64_t length)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<char> buffer(1 << 20);
    int64_t at = 0;
    bool same = true;
    size_t n;
    while (same && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        for (size_t i = 0; i < n && same; ++i)
            same = buffer[i] == transfer_pattern(at + static_cast<int64_t>(i));
        at += static_cast<int64_t>(n);
    }
    std::fclose(f);
    return same && at == length;
}
