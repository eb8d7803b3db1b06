// The files the check-in workers store: each one's size and bytes follow from its worker's tag
// and its number, so a test can tell any stored version apart and check every byte of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string worker_file_name(int tag, int number)
{
    return "w" + std::to_string(tag) + "-" + std::to_string(number) + ".bin";
}

inline std::string worker_file_bytes(int tag, int number, size_t largest)
{
    uint64_t state = 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(tag * 100003 + number + 1);
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const size_t size = 1 + static_cast<size_t>(next() % largest);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(next());
    return bytes;
}
