// Routes lines to the first window of each peer, so replies reach the window they belong to, and
// lets peers open only as many windows as the caps allow; past them a new peer takes over the
// window idle longest, so no peer, and no address, can keep a new peer without a window.
#include "ChatWindows.h"

#include "ChatFloodNotice.h"
#include "FairShare.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

ChatWindows::ChatWindows(std::function<QString()> ownName, CChat::Sender sender, Now now)
    : m_ownName(std::move(ownName)), m_sender(std::move(sender)),
      m_now(now ? std::move(now) : Now([] { return ChatFlood::Clock::now(); })),
      m_noticeTimer(std::make_unique<QTimer>())
{
    m_noticeTimer->setSingleShot(true);
    QObject::connect(m_noticeTimer.get(), &QTimer::timeout, m_noticeTimer.get(), [this] { tellDropped(); });
}

ChatWindows::~ChatWindows() = default;

CChat* ChatWindows::window(const QString& name, const QString& ip) const
{
    int i = m_directory.find(name.toStdString(), ip.toStdString());
    return i < 0 ? nullptr : m_windows[static_cast<size_t>(i)].get();
}

CChat* ChatWindows::create(const QString& name, const QString& ip)
{
    // The window's place in the directory, which it keeps when it goes to another peer.
    const int index = static_cast<int>(m_windows.size());
    CChat::Sender send = [this, index](const std::string& to, const std::string& text) {
        m_directory.markWritten(index);
        m_directory.touch(index);
        return m_sender ? m_sender(to, text) : -1;
    };
    m_windows.push_back(std::make_unique<CChat>(name, ip, m_ownName ? m_ownName() : QString(), std::move(send)));
    CChat* w = m_windows.back().get();
    // What the user types marks the window as written in, before it is sent.
    QObject::connect(w->input(), &QPlainTextEdit::textChanged, w, [this, index, w] {
        if (!w->input()->document()->isEmpty()) {
            m_directory.markWritten(index);
            m_directory.touch(index);
        }
    });
    shareHistory();
    return w;
}

void ChatWindows::shareHistory()
{
    const int each = std::clamp(im_limits::ChatHistoryLinesInAll / static_cast<int>(m_windows.size()),
                                im_limits::ChatHistoryLinesLeast, im_limits::ChatHistoryLines);
    for (const auto& w : m_windows)
        w->setHistoryLines(each);
}

CChat* ChatWindows::windowForLine(const QString& name, const QString& ip, bool mayCreate, bool* waits, bool* reused)
{
    const std::string peer = name.toStdString();
    const std::string address = ip.toStdString();
    if (const int i = m_directory.find(peer, address); i >= 0) {
        m_directory.received(i);
        return m_windows[static_cast<size_t>(i)].get();
    }
    const int given = m_directory.reusable(address);
    if (given < 0) {
        if (!m_directory.mayOpen(address)) {
            ++m_refused;  // caps that allow no window at all
            drop(name, ip, 1);
            return nullptr;
        }
        if (!mayCreate) {
            *waits = true;
            return nullptr;
        }
        m_directory.add(peer, address);
        return create(name, ip);
    }
    // The caps are reached: the window idle longest becomes this peer's, without its lines, which
    // the user loses: they are told as dropped.
    CChat* w = m_windows[static_cast<size_t>(given)].get();
    drop(w->peerName(), w->peerAddress(), static_cast<uint64_t>(w->peerLines()));
    m_directory.reuse(given, peer, address);
    w->setPeer(name, ip);
    if (reused)
        *reused = true;
    return w;
}

void ChatWindows::bringUp(CChat* w)
{
    w->showNormal();
    w->raise();
    w->activateWindow();
}

CChat* ChatWindows::incoming(const QString& name, const QString& ip, const QString& text)
{
    CChat* w = windowForLine(name, ip);
    if (!w)
        return nullptr;
    w->AddIncomingMessage(text);
    bringUp(w);
    return w;
}

void ChatWindows::wait(const ChatLine& line)
{
    const qsizetype held = m_waitingPerAddress.value(line.ip);
    if (static_cast<size_t>(m_waiting.size()) >= im_limits::ChatLinesInHandOver) {
        // The address with the most waiting lines gives up its newest, as in the hand-over;
        // otherwise this line is the one that goes.
        const auto most = sender_giving_way(m_waitingPerAddress.begin(), m_waitingPerAddress.end(),
                                            m_waitingPerAddress.find(line.ip), static_cast<size_t>(held),
                                            [](qsizetype lines) { return lines; });
        if (most == m_waitingPerAddress.end()) {
            ++m_refused;
            drop(line.name, line.ip, 1);
            return;
        }
        for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
            if (m_waiting[i].ip == most.key()) {
                drop(m_waiting[i].name, m_waiting[i].ip, 1);
                m_waiting.removeAt(i);
                break;
            }
        }
        --most.value();  // it keeps one line at least: it held two more than this address
        ++m_refused;
    }
    m_waiting.append(line);
    m_waitingPerAddress[line.ip] = held + 1;
}

bool ChatWindows::incoming(const QList<ChatLine>& lines)
{
    for (const ChatLine& line : lines)
        wait(line);
    // Windows in the order their first line came, each with its peer's lines in arrival order.
    struct Batch {
        CChat* window;
        QString name;
        QString ip;
        QStringList texts;
    };
    std::vector<Batch> batches;
    const size_t before = m_windows.size();
    qsizetype done = 0;
    for (; done < m_waiting.size(); ++done) {
        const ChatLine& line = m_waiting[done];
        bool waits = false;
        bool reused = false;
        const bool mayCreate = m_windows.size() - before < im_limits::NewChatWindowsPerTurn;
        CChat* w = windowForLine(line.name, line.ip, mayCreate, &waits, &reused);
        if (waits)
            break;
        if (!w)
            continue;
        auto batch = std::find_if(batches.begin(), batches.end(), [w](const Batch& b) { return b.window == w; });
        if (reused && batch != batches.end()) {
            // The lines of the window's previous peer went with its history, unshown.
            m_refused += static_cast<size_t>(batch->texts.size());
            drop(batch->name, batch->ip, static_cast<uint64_t>(batch->texts.size()));
            batches.erase(batch);
            batch = batches.end();
        }
        if (batch == batches.end())
            batch = batches.insert(batches.end(), {w, line.name, line.ip, {}});
        batch->texts.append(line.text);
    }
    for (qsizetype i = 0; i < done; ++i) {
        auto held = m_waitingPerAddress.find(m_waiting[i].ip);
        if (--held.value() == 0)
            m_waitingPerAddress.erase(held);
    }
    m_waiting.remove(0, done);
    for (const Batch& batch : batches) {
        batch.window->AddIncomingMessages(batch.texts);
        bringUp(batch.window);
    }
    return !m_waiting.isEmpty();
}

CChat* ChatWindows::open(const QString& name, const QString& ip)
{
    m_directory.addChosen(name.toStdString(), ip.toStdString());
    CChat* w = create(name, ip);
    bringUp(w);
    return w;
}

void ChatWindows::drop(const QString& name, const QString& ip, uint64_t lines)
{
    m_flood.dropped(name.toStdString(), ip.toStdString(), lines, m_now());
    scheduleNotice();
}

void ChatWindows::dropped(const ChatDrops& drops)
{
    const ChatFlood::Clock::time_point now = m_now();
    for (const ChatDrops::Sender& sender : drops.senders)
        m_flood.dropped(sender.name.toStdString(), sender.ip.toStdString(), sender.lines, now);
    m_flood.droppedUntold(drops.untold, now);
    scheduleNotice();
}

void ChatWindows::scheduleNotice()
{
    // A timer that comes too early finds nothing due and is set again.
    const std::optional<ChatFlood::Clock::time_point> next = m_flood.nextDue();
    if (!next || m_noticeTimer->isActive())
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - m_now());
    m_noticeTimer->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void ChatWindows::tellDropped()
{
    if (const std::optional<ChatFlood::Report> report = m_flood.due(m_now())) {
        if (!m_notice)
            m_notice = std::make_unique<ChatFloodNotice>();
        m_notice->report(QString::fromStdString(chat_flood_text(*report)), report->first);
    }
    m_noticeTimer->stop();
    scheduleNotice();
}
