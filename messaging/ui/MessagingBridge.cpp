// Hands the engine's events from its worker threads to the GUI thread through queued calls.
#include "MessagingBridge.h"

#include "ChatHandOver.h"

#include <QMetaObject>
#include <cstdlib>
#include <cstring>

bool messaging_allowed()
{
    const char* value = std::getenv("TESSALY_MESSAGING");
    return !(value && std::strcmp(value, "0") == 0);
}

namespace {

QString text_of(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

class MessagingBridge::Events : public MessagingEvents {
public:
    explicit Events(MessagingBridge* bridge) : m_bridge(bridge) {}

    void onlineChanged(bool online) override
    {
        post([b = m_bridge, online] { emit b->onlineChanged(online); });
    }
    void userAdded(const OnlineUser& user) override
    {
        post([b = m_bridge, name = text_of(user.name), ip = text_of(user.ip)] { emit b->userAdded(name, ip); });
    }
    void userRemoved(const OnlineUser& user) override
    {
        post([b = m_bridge, name = text_of(user.name), ip = text_of(user.ip)] { emit b->userRemoved(name, ip); });
    }
    void chatReceived(const OnlineUser& from, const std::string& text) override
    {
        // One wake-up per batch, and a bounded batch shared among the senders: a flood neither
        // grows the GUI thread's queue, nor keeps it from its other work, nor keeps out the
        // other senders' lines.
        if (chats.push(from, text) == ChatHandOver::Push::QueuedWake)
            post([b = m_bridge] { b->deliverChats(); });
    }
    void failed(const std::string& message) override
    {
        post([b = m_bridge, text = text_of(message)] { emit b->failed(text); });
    }
    bool fileOffered(const FileOffer& offer) override
    {
        return offerHandler ? offerHandler(offer) : false;
    }

    std::function<bool(const FileOffer&)> offerHandler;
    ChatHandOver chats;

private:
    template <typename F>
    void post(F call)
    {
        // Dropped unopened when the bridge is gone before the GUI thread gets to it.
        QMetaObject::invokeMethod(m_bridge, std::move(call), Qt::QueuedConnection);
    }
    MessagingBridge* m_bridge;
};

MessagingBridge::MessagingBridge(MessagingSettings settings, QObject* parent)
    : QObject(parent), m_events(std::make_unique<Events>(this)),
      m_engine(std::make_unique<MessagingEngine>(*m_events, std::move(settings)))
{
}

MessagingBridge::~MessagingBridge()
{
    stop();
}

void MessagingBridge::setOfferHandler(std::function<bool(const FileOffer&)> handler)
{
    m_events->offerHandler = std::move(handler);
}

uint64_t MessagingBridge::droppedChatLines() const
{
    return m_events->chats.dropped();
}

void MessagingBridge::deliverChats()
{
    bool more = false;
    QList<ChatLine> lines;
    for (const ChatHandOver::Line& l : m_events->chats.take(im_limits::ChatLinesPerTurn, &more))
        lines.append({text_of(l.from.name), text_of(l.from.ip), text_of(l.text)});
    // The rest in a later turn, after the events waiting now.
    if (more)
        QMetaObject::invokeMethod(this, &MessagingBridge::deliverChats, Qt::QueuedConnection);
    ChatDrops drops;
    for (const ChatHandOver::Dropped& d : m_events->chats.takeDropped(&drops.untold))
        drops.senders.append({text_of(d.from.name), text_of(d.from.ip), d.lines});
    if (!lines.isEmpty())
        emit chatsReceived(lines);
    if (!drops.isEmpty())
        emit chatLinesDropped(drops);
}

void MessagingBridge::start()
{
    m_engine->start();
}

void MessagingBridge::stop()
{
    m_engine->stop();
}

bool MessagingBridge::isOnline() const
{
    return m_engine->isOnline();
}

QString MessagingBridge::userName() const
{
    return text_of(m_engine->userName());
}

QString MessagingBridge::localAddress() const
{
    return text_of(m_engine->localAddress());
}

std::vector<OnlineUser> MessagingBridge::onlineUsers() const
{
    return m_engine->onlineUsers();
}

int MessagingBridge::sendChat(const std::string& ip, const std::string& text)
{
    return m_engine->sendChat(ip, text);
}
