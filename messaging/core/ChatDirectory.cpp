// One chat window per peer, and a cap per address so one host cannot open windows without end.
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
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [&](const Entry& e) { return e.ip == ip; })) < m_cap;
}

int ChatDirectory::add(const std::string& name, const std::string& ip)
{
    if (!mayOpen(ip))
        return -1;
    m_entries.push_back({name, ip});
    return static_cast<int>(m_entries.size() - 1);
}
