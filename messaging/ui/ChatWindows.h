// The chat windows of this run, in opening order; they live until the program ends. A peer's lines
// go to the first window opened for that peer.
#pragma once
#include "CChat.h"
#include "ChatDirectory.h"
#include "ChatLine.h"

#include <QList>
#include <memory>
#include <vector>

class ChatWindows {
public:
    explicit ChatWindows(std::function<QString()> ownName, CChat::Sender sender);
    ~ChatWindows();

    // A peer's line: into the peer's first window, shown and raised; a new window when there is
    // none. Null, and the line counted as refused, when no more windows may be opened for it.
    CChat* incoming(const QString& name, const QString& ip, const QString& text);
    // Several lines in arrival order: each window takes its lines in one go and is raised once.
    // At most NewChatWindowsPerTurn windows open per call; the lines behind one that must wait
    // for its window stay, in order, for the next call (incoming({}) goes on with them). True
    // while lines wait.
    bool incoming(const QList<ChatLine>& lines);
    // The Chat command: a new window for the peer every time.
    CChat* open(const QString& name, const QString& ip);
    // The first window of the peer, or null.
    CChat* window(const QString& name, const QString& ip) const;
    size_t count() const { return m_windows.size(); }
    // Lines dropped because their peer had no window and none could be opened, or because too
    // many lines already waited.
    size_t refusedLines() const { return m_refused; }

private:
    CChat* create(const QString& name, const QString& ip);
    // The windows' histories share the lines they may keep in all.
    void shareHistory();
    // The peer's window; a new one while `mayCreate`; null when the caps refuse one (the line is
    // counted) or, with `waits` set, when it must wait for the next turn.
    CChat* windowForLine(const QString& name, const QString& ip, bool mayCreate = true, bool* waits = nullptr);
    static void bringUp(CChat* w);

    std::function<QString()> m_ownName;
    CChat::Sender m_sender;
    ChatDirectory m_directory;
    std::vector<std::unique_ptr<CChat>> m_windows;
    QList<ChatLine> m_waiting;
    size_t m_refused = 0;
};
