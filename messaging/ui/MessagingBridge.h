// The messaging engine seen from the GUI thread: its events arrive as queued signals, by value.
#pragma once
#include "ChatDrops.h"
#include "ChatLine.h"
#include "MessagingEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Whether this process may start the messaging; the test harness turns it off for frame tests
// (TESSALY_MESSAGING=0).
bool messaging_allowed();

class MessagingBridge : public QObject {
    Q_OBJECT
public:
    explicit MessagingBridge(MessagingSettings settings = {}, QObject* parent = nullptr);
    ~MessagingBridge() override;

    void start();
    // Logout broadcast, then every messaging thread stopped and joined.
    void stop();

    bool isOnline() const;
    QString userName() const;
    QString localAddress() const;
    std::vector<OnlineUser> onlineUsers() const;
    // 0 when the line went out, else the socket routine's code.
    int sendChat(const std::string& ip, const std::string& text);
    // Who takes a file offer read by the listener; called on the listener's thread, so it must
    // be safe there. Set before start(); without one every offer is refused.
    void setOfferHandler(std::function<bool(const FileOffer&)> handler);
    // Chat lines dropped so far because the hand-over to the GUI thread was full, or gave way to
    // another sender's line.
    uint64_t droppedChatLines() const;

signals:
    void onlineChanged(bool online);
    void userAdded(const QString& name, const QString& ip);
    void userRemoved(const QString& name, const QString& ip);
    // Lines that arrived since the last batch, at most ChatLinesPerTurn: the senders (source
    // addresses) take turns, each sender's lines in arrival order. What arrives while the GUI
    // thread has a full hand-over's worth still to take is dropped (droppedChatLines()), unless
    // another sender holds more of the hand-over than its share (ChatHandOver).
    void chatsReceived(const QList<ChatLine>& lines);
    // Lines the hand-over dropped since the last batch, by sender; emitted with a batch, after it.
    void chatLinesDropped(const ChatDrops& drops);
    // A message for the user, captioned "ERROR".
    void failed(const QString& message);

private:
    // On the GUI thread: takes the waiting chat lines and hands them on as one batch.
    void deliverChats();

    class Events;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<MessagingEngine> m_engine;
};
