// Routes lines to the first window of each peer, so replies reach the window they belong to, and
// lets peers open only as many windows as the caps allow; past them a new peer takes over the
// window idle longest, so no peer, and no address, can keep a new peer without a window.
#include "ChatWindows.h"

#include "FairShare.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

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
            return nullptr;
        }
        if (!mayCreate) {
            *waits = true;
            return nullptr;
        }
        m_directory.add(peer, address);
        return create(name, ip);
    }
    // The caps are reached: the window idle longest becomes this peer's, without its lines.
    m_directory.reuse(given, peer, address);
    CChat* w = m_windows[static_cast<size_t>(given)].get();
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
            return;
        }
        for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
            if (m_waiting[i].ip == most.key()) {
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
    // Windows in the order their first line came, each with its lines in arrival order.
    std::vector<std::pair<CChat*, QStringList>> batches;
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
        auto batch = std::find_if(batches.begin(), batches.end(), [w](const auto& b) { return b.first == w; });
        if (reused && batch != batches.end()) {
            // The lines of the window's previous peer went with its history, unshown.
            m_refused += static_cast<size_t>(batch->second.size());
            batches.erase(batch);
            batch = batches.end();
        }
        if (batch == batches.end())
            batch = batches.insert(batches.end(), {w, {}});
        batch->second.append(line.text);
    }
    for (qsizetype i = 0; i < done; ++i) {
        auto held = m_waitingPerAddress.find(m_waiting[i].ip);
        if (--held.value() == 0)
            m_waitingPerAddress.erase(held);
    }
    m_waiting.remove(0, done);
    for (auto& [w, texts] : batches) {
        w->AddIncomingMessages(texts);
        bringUp(w);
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
