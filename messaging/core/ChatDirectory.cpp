// One entry per chat window, and the caps that keep peers from opening windows without end.
#include "ChatDirectory.h"

#include <algorithm>

int ChatDirectory::find(const std::string& name, const std::string& ip) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name && m_entries[i].ip == ip)
            return static_cast<int>(i);
    return -1;
}

bool ChatDirectory::mayOpen(const std::string& ip) const
{
    if (m_entries.size() >= m_cap)
        return false;
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [&](const Entry& e) { return e.ip == ip; })) < m_capPerAddress;
}

int ChatDirectory::add(const std::string& name, const std::string& ip)
{
    if (!mayOpen(ip))
        return -1;
    return addChosen(name, ip);
}

int ChatDirectory::addChosen(const std::string& name, const std::string& ip)
{
    m_entries.push_back({name, ip});
    return static_cast<int>(m_entries.size() - 1);
}
