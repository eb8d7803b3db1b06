// One entry per chat window, and the caps that keep peers from opening windows without end.
#include "ChatDirectory.h"

#include <algorithm>
#include <utility>

// A linear scan that returns the lowest match. addChosen appends even when the peer has an entry
// already, so with duplicates the earliest window wins.
int ChatDirectory::find(const std::string& name, const std::string& ip) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name && m_entries[i].ip == ip)
            return static_cast<int>(i);
    return -1;
}

bool ChatDirectory::mayOpen(const std::string& ip) const
{
    // The total cap is checked before the per-address share. With a share of 3, a fourth window
    // from one address is refused even while the total is below its cap.
    if (m_entries.size() >= m_cap)
        return false;
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [&](const Entry& e) { return e.ip == ip; })) < m_capPerAddress;
}

int ChatDirectory::reusable(const std::string& ip) const
{
    const size_t atAddress = static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.ip == ip; }));
    const bool ownShareFull = atAddress >= m_capPerAddress;
    // This returns -1 exactly when add() would succeed, so a caller tries add() first and reuses a
    // window only when it fails.
    if (!ownShareFull && m_entries.size() < m_cap)
        return -1;
    int best = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (ownShareFull && e.ip != ip)
            continue;
        // One-line names' windows first, then conversations, the user's own last; within each,
        // the one idle longest.
        const auto rank = [](const Entry& x) {
            // keep is 0 for windows whose peer sent one line, 1 for more lines, and 2 for windows
            // the user chose or wrote in. Pairs compare keep first, then lastUsed, so (0, 9) beats
            // (1, 2).
            const int keep = x.chosen || x.written ? 2 : x.lines > 1 ? 1 : 0;
            return std::make_pair(keep, x.lastUsed);
        };
        // lastUsed values never repeat, since each one is a fresh ++m_clock. Two candidates
        // therefore never rank equal.
        if (best < 0 || rank(e) < rank(m_entries[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    }
    return best;
}

int ChatDirectory::add(const std::string& name, const std::string& ip)
{
    if (!mayOpen(ip))
        return -1;
    // The line that opens the window counts as its first, so lines starts at 1; addChosen starts
    // at 0.
    m_entries.push_back({name, ip, false, false, 1, ++m_clock});
    return static_cast<int>(m_entries.size() - 1);
}

int ChatDirectory::addChosen(const std::string& name, const std::string& ip)
{
    // No cap applies here: a window the user asks for is always appended.
    m_entries.push_back({name, ip, true, false, 0, ++m_clock});
    return static_cast<int>(m_entries.size() - 1);
}

void ChatDirectory::reuse(int index, const std::string& name, const std::string& ip)
{
    // The whole entry is replaced, so chosen, written and the line count of the old peer are all
    // reset.
    m_entries[static_cast<size_t>(index)] = {name, ip, false, false, 1, ++m_clock};
}

void ChatDirectory::received(int index)
{
    Entry& e = m_entries[static_cast<size_t>(index)];
    ++e.lines;
    // Every event takes the next clock tick, so lastUsed gives a strict order of use across all
    // windows.
    e.lastUsed = ++m_clock;
}

void ChatDirectory::touch(int index)
{
    m_entries[static_cast<size_t>(index)].lastUsed = ++m_clock;
}

void ChatDirectory::markWritten(int index)
{
    m_entries[static_cast<size_t>(index)].written = true;
}

bool ChatDirectory::kept(int index) const
{
    const Entry& e = m_entries[static_cast<size_t>(index)];
    return e.chosen || e.written;
}
