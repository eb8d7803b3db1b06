// Which chat window belongs to which peer: one entry per window in opening order. Peers' lines may
// open only a few windows per source address and a bounded number in all; past that, a new peer
// takes over a window that is there already (see reusable()), so a new peer always has a window
// and the windows stay bounded. The user's own Chat command opens a window every time.
#pragma once
#include "MessagingLimits.h"

#include <cstddef>
#include <cstdint>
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
    // The window a new peer at this address takes over because it may open none (-1 while it may):
    // one of this address's windows when the address has its share, else one of all. Of those, the
    // one idle longest of the windows whose peer sent one line; then of those whose peer sent more;
    // the windows the user chose or wrote in only when no other is left. So a flood of new names,
    // a line each, takes over its own windows and leaves a conversation alone.
    int reusable(const std::string& ip) const;
    // A window opened by a peer's line: appends an entry and returns its index; -1 when the
    // address has its share already or all windows are taken.
    int add(const std::string& name, const std::string& ip);
    // A window the user opened: always appended.
    int addChosen(const std::string& name, const std::string& ip);
    // The window `index` becomes the new peer's, as if opened by its line now.
    void reuse(int index, const std::string& name, const std::string& ip);
    // A line of the window's peer came to it: counted, and the window is in use now.
    void received(int index);
    // Something happened in the window: the user typed or sent.
    void touch(int index);
    // The user wrote in the window: it is kept while windows the user left alone can be reused.
    void markWritten(int index);

    size_t size() const { return m_entries.size(); }
    const std::string& name(int index) const { return m_entries[static_cast<size_t>(index)].name; }
    const std::string& ip(int index) const { return m_entries[static_cast<size_t>(index)].ip; }
    // Whether the user opened the window with Chat or wrote in it.
    bool kept(int index) const;
    // Lines the window's peer has sent to it since the window became the peer's.
    uint64_t lines(int index) const { return m_entries[static_cast<size_t>(index)].lines; }

private:
    struct Entry {
        std::string name;
        std::string ip;
        bool chosen = false;
        bool written = false;
        uint64_t lines = 0;
        uint64_t lastUsed = 0;
    };
    size_t m_capPerAddress;
    size_t m_cap;
    std::vector<Entry> m_entries;
    uint64_t m_clock = 0;
};
