// Which chat window belongs to which peer: one entry per window in opening order, at most a few
// windows per source address.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class ChatDirectory {
public:
    static constexpr size_t DefaultWindowsPerAddress = 16;
    explicit ChatDirectory(size_t windowsPerAddress = DefaultWindowsPerAddress) : m_cap(windowsPerAddress) {}

    // Index of the first entry for the peer (name and address compared as exact bytes), or -1.
    int find(const std::string& name, const std::string& ip) const;
    // Whether one more window may be opened for a peer at this address.
    bool mayOpen(const std::string& ip) const;
    // Appends an entry and returns its index; -1 when the address has its share already.
    int add(const std::string& name, const std::string& ip);
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string name;
        std::string ip;
    };
    size_t m_cap;
    std::vector<Entry> m_entries;
};
