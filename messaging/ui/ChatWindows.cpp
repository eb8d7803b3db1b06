// Routes lines to the first window of each peer, so replies reach the window they belong to, and
// lets peers open only as many windows as the caps allow.
#include "ChatWindows.h"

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
    m_windows.push_back(std::make_unique<CChat>(name, ip, m_ownName ? m_ownName() : QString(), m_sender));
    shareHistory();
    return m_windows.back().get();
}

void ChatWindows::shareHistory()
{
    const int each = std::clamp(im_limits::ChatHistoryLinesInAll / static_cast<int>(m_windows.size()),
                                im_limits::ChatHistoryLinesLeast, im_limits::ChatHistoryLines);
    for (const auto& w : m_windows)
        w->setHistoryLines(each);
}

CChat* ChatWindows::windowForLine(const QString& name, const QString& ip, bool mayCreate, bool* waits)
{
    if (CChat* w = window(name, ip))
        return w;
    if (!m_directory.mayOpen(ip.toStdString())) {
        ++m_refused;
        return nullptr;
    }
    if (!mayCreate) {
        *waits = true;
        return nullptr;
    }
    m_directory.add(name.toStdString(), ip.toStdString());
    return create(name, ip);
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

bool ChatWindows::incoming(const QList<ChatLine>& lines)
{
    for (const ChatLine& line : lines) {
        if (static_cast<size_t>(m_waiting.size()) >= im_limits::ChatLinesInHandOver)
            ++m_refused;
        else
            m_waiting.append(line);
    }
    // Windows in the order their first line came, each with its lines in arrival order.
    std::vector<std::pair<CChat*, QStringList>> batches;
    const size_t before = m_windows.size();
    qsizetype done = 0;
    for (; done < m_waiting.size(); ++done) {
        const ChatLine& line = m_waiting[done];
        bool waits = false;
        const bool mayCreate = m_windows.size() - before < im_limits::NewChatWindowsPerTurn;
        CChat* w = windowForLine(line.name, line.ip, mayCreate, &waits);
        if (waits)
            break;
        if (!w)
            continue;
        auto batch = std::find_if(batches.begin(), batches.end(), [w](const auto& b) { return b.first == w; });
        if (batch == batches.end())
            batch = batches.insert(batches.end(), {w, {}});
        batch->second.append(line.text);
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
