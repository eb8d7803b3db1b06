// Which chat window belongs to which peer: one entry per window in opening order. Peers' lines may
// open only a few windows per source address and a bounded number in all; the user's own Chat
// command opens a window every time.
#pragma once
#include "MessagingLimits.h"

#include <cstddef>
#include <string>
#include <vector>

class ChatDirectory {
public:
    static constexpr size_t DefaultWindowsPerAddress = im_limits::ChatWindowsPerAddress;
    static constexpr size_t DefaultWindows = im_limits::ChatWindows;
    explicit ChatDirectory(size_t windowsPerAddress = DefaultWindowsPerAddress, size_t windows = DefaultWindows)
        : m_capPerAddress(windowsPerAddress), m_cap(windows)
    {
    }

    // Index of the first entry for the peer (name and address compared as exact bytes), or -1.
    int find(const std::string& name, const std::string& ip) const;
    // Whether a peer's line may open one more window for a peer at this address.
    bool mayOpen(const std::string& ip) const;
    // A window opened by a peer's line: appends an entry and returns its index; -1 when the
    // address has its share already or all windows are taken.
    int add(const std::string& name, const std::string& ip);
    // A window the user opened: always appended.
    int addChosen(const std::string& name, const std::string& ip);
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string name;
        std::string ip;
    };
    size_t m_capPerAddress;
    size_t m_cap;
    std::vector<Entry> m_entries;
};
