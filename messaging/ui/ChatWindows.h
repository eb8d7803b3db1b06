// The chat windows of this run, in opening order; they live until the program ends. A peer's lines
// go to the first window opened for that peer. Peers' lines open a bounded number of windows; past
// the bound a new peer takes over the window idle longest (see ChatDirectory::reusable()). Lines
// dropped on the way, and those of windows taken over, are told in one notice per flood.
#pragma once
#include "CChat.h"
#include "ChatDirectory.h"
#include "ChatDrops.h"
#include "ChatFlood.h"
#include "ChatLine.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class ChatFloodNotice;
class QTimer;

class ChatWindows {
public:
    using Now = std::function<ChatFlood::Clock::time_point()>;
    // `now` gives the time by which the notice of dropped lines is paced; the steady clock's
    // when none is given.
    explicit ChatWindows(std::function<QString()> ownName, CChat::Sender sender, Now now = {});
    ~ChatWindows();

    // A peer's line: into the peer's first window, shown and raised. A peer without one gets one:
    // a new window while the caps allow, else the window idle longest (of the peer's address
    // when that has its share), whose history is dropped (and its peer's lines told in the notice
    // of dropped lines). Null only when no window can be had.
    CChat* incoming(const QString& name, const QString& ip, const QString& text);
    // Several lines in arrival order: each window takes its lines in one go and is raised once.
    // At most NewChatWindowsPerTurn windows open per call; the lines behind one that must wait
    // for its window stay, in order, for the next call (incoming({}) goes on with them). True
    // while lines wait. Each address has its share of the lines that may wait.
    bool incoming(const QList<ChatLine>& lines);
    // The Chat command: a new window for the peer every time.
    CChat* open(const QString& name, const QString& ip);
    // The first window of the peer, or null.
    CChat* window(const QString& name, const QString& ip) const;
    size_t count() const { return m_windows.size(); }
    // Lines never shown: too many lines waited already and their address held its share, or their
    // window went to another peer in the same call before they were shown.
    size_t refusedLines() const { return m_refused; }
    // Lines waiting for their windows, in all and from one address.
    size_t waitingLines() const { return static_cast<size_t>(m_waiting.size()); }
    size_t waitingLines(const QString& ip) const { return static_cast<size_t>(m_waitingPerAddress.value(ip)); }

    // Lines dropped before they came here, in the hand-over: told in the notice with the others.
    void dropped(const ChatDrops& drops);
    // Brings the notice of dropped lines up, or its counts up to date, when that is due (see
    // ChatFlood::due()); a timer calls it while a flood is being counted.
    void tellDropped();
    // The notice; null until a flood was first told.
    ChatFloodNotice* floodNotice() const { return m_notice.get(); }

private:
    CChat* create(const QString& name, const QString& ip);
    // The windows' histories share the lines they may keep in all.
    void shareHistory();
    // The peer's window; a new one while `mayCreate`, or one given over when the caps allow no
    // new one (then `*reused` is set, when given); null when none can be had (the line is
    // counted) or, with `waits` set, when it must wait for the next turn.
    CChat* windowForLine(const QString& name, const QString& ip, bool mayCreate = true, bool* waits = nullptr,
                         bool* reused = nullptr);
    // Queues a line to wait for the next turn, within the bound and the address's share.
    void wait(const ChatLine& line);
    static void bringUp(CChat* w);
    // Counts lines of the sender that the user will not see, and has the notice told in time.
    void drop(const QString& name, const QString& ip, uint64_t lines);
    void scheduleNotice();

    std::function<QString()> m_ownName;
    CChat::Sender m_sender;
    ChatDirectory m_directory;
    std::vector<std::unique_ptr<CChat>> m_windows;
    QList<ChatLine> m_waiting;
    QHash<QString, qsizetype> m_waitingPerAddress;
    size_t m_refused = 0;
    Now m_now;
    ChatFlood m_flood;
    std::unique_ptr<QTimer> m_noticeTimer;
    std::unique_ptr<ChatFloodNotice> m_notice;
};
