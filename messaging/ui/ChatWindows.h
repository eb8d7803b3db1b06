// The chat windows of this run, one per peer, in opening order; they live until the program ends.
#pragma once
#include "CChat.h"
#include "ChatDirectory.h"

#include <memory>
#include <vector>

class ChatWindows {
public:
    explicit ChatWindows(std::function<QString()> ownName, CChat::Sender sender);
    ~ChatWindows();

    // A peer's line: into the peer's window, shown and raised; a new window when there is none.
    // Null when the peer's address has all the windows it may have.
    CChat* incoming(const QString& name, const QString& ip, const QString& text);
    // The Chat command: the peer's window raised, or a new one.
    CChat* open(const QString& name, const QString& ip);
    CChat* window(const QString& name, const QString& ip) const;
    size_t count() const { return m_windows.size(); }

private:
    CChat* findOrCreate(const QString& name, const QString& ip);
    static void bringUp(CChat* w);

    std::function<QString()> m_ownName;
    CChat::Sender m_sender;
    ChatDirectory m_directory;
    std::vector<std::unique_ptr<CChat>> m_windows;
};
