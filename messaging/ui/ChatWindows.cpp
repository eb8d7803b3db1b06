// Routes lines to the one window of each peer, so replies always reach the window they belong to.
#include "ChatWindows.h"

ChatWindows::ChatWindows(std::function<QString()> ownName, CChat::Sender sender)
    : m_ownName(std::move(ownName)), m_sender(std::move(sender))
{
}

ChatWindows::~ChatWindows() = default;

CChat* ChatWindows::window(const QString& name, const QString& ip) const
{
    int i = m_directory.find(name.toStdString(), ip.toStdString());
    return i < 0 ? nullptr : m_windows[static_cast<size_t>(i)].get();
}

CChat* ChatWindows::findOrCreate(const QString& name, const QString& ip)
{
    if (CChat* w = window(name, ip))
        return w;
    if (m_directory.add(name.toStdString(), ip.toStdString()) < 0)
        return nullptr;
    m_windows.push_back(std::make_unique<CChat>(name, ip, m_ownName ? m_ownName() : QString(), m_sender));
    return m_windows.back().get();
}

void ChatWindows::bringUp(CChat* w)
{
    w->showNormal();
    w->raise();
    w->activateWindow();
}

CChat* ChatWindows::incoming(const QString& name, const QString& ip, const QString& text)
{
    CChat* w = findOrCreate(name, ip);
    if (!w)
        return nullptr;
    w->AddIncomingMessage(text);
    bringUp(w);
    return w;
}

CChat* ChatWindows::open(const QString& name, const QString& ip)
{
    CChat* w = findOrCreate(name, ip);
    if (w)
        bringUp(w);
    return w;
}
