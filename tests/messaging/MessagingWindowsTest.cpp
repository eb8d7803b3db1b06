// The messaging windows: chat history colours and plain text, the one-packet input, one window per
// peer, the user picker, the online-user page and the IM command states.
#include "CChat.h"
#include "COnlineUserView.h"
#include "CSelect_User.h"
#include "ChatFloodNotice.h"
#include "ChatHandOver.h"
#include "ChatWindows.h"
#include "ImCommandState.h"
#include "MessagingLimits.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextDocument>
#include <QApplication>
#include <set>

namespace {

struct SentLine {
    std::string ip;
    std::string text;
};

// A sender that records what it sends and answers `result`.
struct RecordingSender {
    std::vector<SentLine> sent;
    int result = 0;
    CChat::Sender fn()
    {
        return [this](const std::string& ip, const std::string& text) {
            sent.push_back({ip, text});
            return result;
        };
    }
};

// Each history line with the colour and point size of its first character.
struct HistoryLine {
    QString text;
    QColor colour;
    double points;
};

std::vector<HistoryLine> history_lines(const CChat& chat)
{
    std::vector<HistoryLine> out;
    for (QTextBlock b = chat.history()->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty())
            continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::NextCharacter);
        out.push_back({b.text(), c.charFormat().foreground().color(), c.charFormat().fontPointSize()});
    }
    return out;
}

}  // namespace

TEST(CChatTest, PeerLinesInBlueOwnLinesInRedAsPlainText)
{
    RecordingSender sender;
    CChat chat("bob", "192.0.2.2", "ann", sender.fn());
    EXPECT_EQ(chat.windowTitle(), "Chat With bob");
    EXPECT_EQ(chat.sendButton()->text(), "Send");
    EXPECT_TRUE(chat.history()->isReadOnly());

    chat.AddIncomingMessage("<b>hello</b> &amp;");
    chat.input()->setPlainText("hi <i>bob</i>");
    chat.sendButton()->click();
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].ip, "192.0.2.2");
    EXPECT_EQ(sender.sent[0].text, "hi <i>bob</i>");
    EXPECT_TRUE(chat.input()->toPlainText().isEmpty());

    auto lines = history_lines(chat);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "bob:<b>hello</b> &amp;") << "markup from the network stays text";
    EXPECT_EQ(lines[0].colour, QColor(0, 0, 255));
    EXPECT_EQ(lines[0].points, 10.0);
    EXPECT_EQ(lines[1].text, "ann:hi <i>bob</i>");
    EXPECT_EQ(lines[1].colour, QColor(255, 0, 0));
    EXPECT_EQ(lines[1].points, 10.0);
    EXPECT_EQ(chat.peerLines(), 1) << "the user's own line is not the peer's";
    chat.setPeer("eve", "192.0.2.5");
    EXPECT_EQ(chat.peerLines(), 0);
}

TEST(CChatTest, EmptyLinesFailedSendsAndTheOnePacketInput)
{
    RecordingSender sender;
    CChat chat("bob", "192.0.2.2", "ann", sender.fn());
    chat.OnSend();
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].text, "");
    EXPECT_EQ(chat.history()->toPlainText(), "ann:\n");

    sender.result = 101;  // the network is unreachable
    chat.input()->setPlainText("lost");
    chat.OnSend();
    EXPECT_EQ(history_lines(chat).back().text, "ann:lost (not sent)");

    // A line longer than one packet is typed, sent and shown whole here; the packet carries what
    // fits (the engine cuts it).
    sender.result = 0;
    const QString longLine(2000, QLatin1Char('x'));
    chat.input()->setPlainText(longLine);
    EXPECT_EQ(chat.input()->toPlainText(), longLine);
    chat.OnSend();
    EXPECT_EQ(sender.sent.back().text, longLine.toStdString());
    EXPECT_EQ(history_lines(chat).back().text, "ann:" + longLine);

    // Return makes a new line in the input and sends nothing.
    chat.input()->clear();
    chat.show();
    chat.input()->setFocus();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(chat.input(), &a);
    QApplication::sendEvent(chat.input(), &ret);
    QApplication::sendEvent(chat.input(), &a);
    EXPECT_EQ(chat.input()->toPlainText(), "a\na");
    EXPECT_EQ(sender.sent.size(), 3u);

    chat.close();
    EXPECT_FALSE(chat.isVisible()) << "closing hides";
}

TEST(ChatWindowsTest, PeersLinesGoToTheirFirstWindowThatComesBackWithItsHistory)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    CChat* bob = windows.incoming("bob", "192.0.2.2", "first");
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(bob->isVisible());
    EXPECT_EQ(bob->windowTitle(), "Chat With bob");

    // Chat for a peer with a window opens another; the peer's lines keep going to the first.
    CChat* second = windows.open("bob", "192.0.2.2");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, bob);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(windows.count(), 2u);
    EXPECT_EQ(windows.incoming("bob", "192.0.2.2", "reply"), bob);
    EXPECT_TRUE(second->history()->toPlainText().isEmpty());
    CChat* other = windows.open("bob", "192.0.2.3");
    EXPECT_NE(other, bob) << "the same name from another address is another peer";

    bob->close();
    EXPECT_FALSE(bob->isVisible());
    EXPECT_EQ(windows.incoming("bob", "192.0.2.2", "second"), bob);
    EXPECT_TRUE(bob->isVisible());
    EXPECT_EQ(bob->history()->toPlainText(), "bob:first\nbob:reply\nbob:second\n");
}

// Lines as the hand-over brings them: a turn's share at a time, each turn going on with the lines
// that wait for their windows until none waits; no turn opens more than a few windows.
void deliver_in_turns(ChatWindows& windows, const QList<ChatLine>& lines)
{
    for (qsizetype at = 0; at < lines.size(); at += im_limits::ChatLinesPerTurn) {
        const QList<ChatLine> turn = lines.mid(at, im_limits::ChatLinesPerTurn);
        for (bool first = true, waits = true; waits; first = false) {
            const size_t before = windows.count();
            waits = windows.incoming(first ? turn : QList<ChatLine>{});
            EXPECT_LE(windows.count() - before, im_limits::NewChatWindowsPerTurn) << "windows open a few per turn";
        }
    }
}

// Whether every line of the window's history is its peer's or the user's.
bool shows_only_its_peer(const CChat* w, const QString& own)
{
    for (QTextBlock b = w->history()->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty() && !b.text().startsWith(w->peerName() + ':') && !b.text().startsWith(own + ':'))
            return false;
    return true;
}

// One address gets a bounded number of windows; a new name from it takes over the window of that
// address idle longest, the ones the user wrote in last, and the other addresses' windows stay.
TEST(ChatWindowsTest, ANewPeerFromAnAddressWithItsShareTakesOverItsWindowIdleLongest)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    const QString ip = QStringLiteral("192.0.2.9");
    std::vector<CChat*> opened;
    for (size_t i = 0; i < ChatDirectory::DefaultWindowsPerAddress; ++i)
        opened.push_back(windows.incoming(QStringLiteral("n%1").arg(i), ip, "x"));
    ASSERT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress);
    // The user answers in the first window and types a line into the second without sending it;
    // the third peer writes again. The fourth window is now the one idle longest.
    opened[0]->input()->setPlainText("hello n0");
    opened[0]->sendButton()->click();
    opened[1]->input()->setPlainText("draft for n1");
    EXPECT_EQ(windows.incoming("n2", ip, "again"), opened[2]);

    CChat* late = windows.incoming("late", ip, "first line");
    ASSERT_NE(late, nullptr) << "a new peer always gets a window";
    EXPECT_EQ(late, opened[3]) << "the window idle longest that the user left alone";
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress) << "the address keeps its share";
    EXPECT_EQ(windows.window("n3", ip), nullptr);
    EXPECT_EQ(windows.window("late", ip), late);
    EXPECT_EQ(late->windowTitle(), "Chat With late");
    EXPECT_EQ(late->history()->toPlainText(), "late:first line\n") << "the previous peer's lines went";
    EXPECT_EQ(late->history()->document()->maximumBlockCount(), late->historyLines() + 1) << "the history stays bounded";
    EXPECT_FALSE(late->history()->document()->isUndoRedoEnabled());
    EXPECT_TRUE(late->isVisible());
    EXPECT_EQ(windows.incoming("late", ip, "second"), late);
    EXPECT_EQ(windows.incoming("n4", ip, "still here"), opened[4]);

    // Another address opens a window of its own.
    CChat* carol = windows.incoming("carol", "192.0.2.3", "hi");
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress + 1);

    // Names without end from the address: each gets a window, the address's windows stay at its
    // share, and the windows the user wrote in and the other address's window stay theirs.
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        CChat* w = windows.incoming(name, ip, "line " + name);
        ASSERT_NE(w, nullptr) << i;
        ASSERT_EQ(w->history()->toPlainText(), name + ":line " + name + "\n") << i;
    }
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress + 1);
    EXPECT_EQ(windows.window("n0", ip), opened[0]);
    EXPECT_EQ(opened[0]->history()->toPlainText(), "n0:x\nann:hello n0\n");
    EXPECT_EQ(windows.window("n1", ip), opened[1]);
    EXPECT_EQ(opened[1]->input()->toPlainText(), "draft for n1");
    EXPECT_EQ(windows.window("carol", "192.0.2.3"), carol);
    EXPECT_EQ(carol->history()->toPlainText(), "carol:hi\n");
    EXPECT_EQ(windows.refusedLines(), 0u);
    // The peers that sent more than one line keep their windows: the names took the one-line ones.
    const std::vector<CChat*> conversations{opened[2], late, opened[4]};
    EXPECT_EQ(windows.window("n2", ip), opened[2]);
    EXPECT_EQ(opened[2]->history()->toPlainText(), "n2:x\nn2:again\n");
    EXPECT_EQ(windows.window("late", ip), late);
    EXPECT_EQ(windows.window("n4", ip), opened[4]);

    // Once the user has written in every window of the address, the one idle longest of them goes,
    // with the line typed into it.
    for (CChat* w : conversations)
        w->input()->setPlainText("typed");
    const int names = static_cast<int>(ChatDirectory::DefaultWindowsPerAddress - 2 - conversations.size());
    for (int i = 5000 - names; i < 5000; ++i) {
        CChat* w = windows.window(QStringLiteral("f%1").arg(i), ip);
        ASSERT_NE(w, nullptr) << i;
        w->input()->setPlainText("typed");
    }
    CChat* last = windows.incoming("last", ip, "x");
    EXPECT_EQ(last, opened[0]);
    EXPECT_EQ(windows.window("n0", ip), nullptr);
    EXPECT_EQ(last->history()->toPlainText(), "last:x\n");
    EXPECT_TRUE(last->input()->toPlainText().isEmpty()) << "a line typed for another peer is never sent to this one";
    EXPECT_EQ(windows.incoming("later", ip, "x"), last) << "the window the user left alone goes first";
    last->input()->setPlainText("typed");
    EXPECT_EQ(windows.incoming("latest", ip, "x"), opened[1]);
    EXPECT_TRUE(opened[1]->input()->toPlainText().isEmpty());
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress + 1);
}

// Forged senders take every window peers' lines may open, as many names from ever new addresses
// or as four addresses with sixteen names each: a new peer still gets a window with its line, the
// windows stay at their bound, and the window the user chose or wrote in stays theirs.
TEST(ChatWindowsTest, ANewPeerTakesOverTheWindowIdleLongestOnceForgedSendersTookThemAll)
{
    struct Shape {
        const char* what;
        QList<ChatLine> flood;
    };
    std::vector<Shape> shapes(2);
    shapes[0].what = "5,000 senders from ever new addresses";
    for (int i = 0; i < 5000; ++i)
        shapes[0].flood.append({QStringLiteral("f%1").arg(i), QStringLiteral("198.51.%1.%2").arg(i / 250).arg(i % 250 + 1),
                                QStringLiteral("line f%1").arg(i)});
    shapes[1].what = "four addresses with sixteen names each, over and over";
    for (int round = 0; round < 20; ++round)
        for (int a = 0; a < 4; ++a)
            for (int n = 0; n < 16; ++n) {
                const QString name = QStringLiteral("f%1-%2").arg(a).arg(n + 16 * (round % 2));
                shapes[1].flood.append({name, QStringLiteral("198.51.100.%1").arg(a + 1), "line " + name});
            }

    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        RecordingSender sender;
        ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
        // The user's own conversations, the oldest windows: one opened with Chat, and one a peer
        // opened that the user answered in.
        CChat* carol = windows.open("carol", "192.0.2.3");
        CChat* dave = windows.incoming("dave", "192.0.2.4", "hello");
        ASSERT_NE(dave, nullptr);
        dave->input()->setPlainText("hi dave");
        dave->sendButton()->click();

        deliver_in_turns(windows, shape.flood);
        ASSERT_EQ(windows.count(), ChatDirectory::DefaultWindows) << "the windows stop at their bound";
        EXPECT_EQ(windows.window("carol", "192.0.2.3"), carol);
        EXPECT_EQ(windows.window("dave", "192.0.2.4"), dave);
        EXPECT_EQ(dave->history()->toPlainText(), "dave:hello\nann:hi dave\n");
        // Every other window is a forged sender's, showing its lines only.
        std::set<const CChat*> forged;
        for (const ChatLine& line : shape.flood)
            if (const CChat* w = windows.window(line.name, line.ip)) {
                EXPECT_TRUE(shows_only_its_peer(w, "ann")) << w->peerName().toStdString();
                forged.insert(w);
            }
        EXPECT_EQ(forged.size(), ChatDirectory::DefaultWindows - 2);

        // A new peer's line: a window for it, with its line shown, in place of a forged sender's.
        CChat* erin = windows.incoming("erin", "203.0.113.5", "hello there");
        ASSERT_NE(erin, nullptr) << "a new peer always gets a window";
        EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
        EXPECT_TRUE(forged.count(erin));
        EXPECT_EQ(erin->windowTitle(), "Chat With erin");
        EXPECT_EQ(erin->history()->toPlainText(), "erin:hello there\n");
        EXPECT_TRUE(erin->isVisible());
        erin->input()->setPlainText("hi erin");
        erin->sendButton()->click();
        ASSERT_FALSE(sender.sent.empty());
        EXPECT_EQ(sender.sent.back().ip, "203.0.113.5") << "the answer goes to the new peer";

        // And in a turn of the hand-over, among the lines of a forged sender that goes on.
        const QList<ChatLine> going(im_limits::ChatLinesPerTurn / 2 - 1, shape.flood.back());
        const QList<ChatLine> turn = going + QList<ChatLine>{{"frank", "203.0.113.6", "one"}} + going +
                                     QList<ChatLine>{{"frank", "203.0.113.6", "two"}};
        EXPECT_FALSE(windows.incoming(turn));
        CChat* frank = windows.window("frank", "203.0.113.6");
        ASSERT_NE(frank, nullptr);
        EXPECT_EQ(frank->history()->toPlainText(), "frank:one\nfrank:two\n");
        EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
        EXPECT_EQ(windows.window("carol", "192.0.2.3"), carol) << "the window the user chose stays";
        EXPECT_EQ(windows.window("dave", "192.0.2.4"), dave) << "the window the user wrote in stays";
        EXPECT_EQ(windows.window("erin", "203.0.113.5"), erin) << "the window the user wrote in stays";
        EXPECT_EQ(dave->history()->toPlainText(), "dave:hello\nann:hi dave\n");

        // The user's own Chat still opens a window.
        EXPECT_NE(windows.open("gwen", "192.0.2.7"), nullptr);
        EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows + 1);
    }
}

// Lines wait for their windows while a flood of new peers opens them a few per turn; each address
// has its share of the waiting lines, so a few addresses that fill them do not keep another
// address's line out.
TEST(ChatWindowsTest, LinesWaitingForTheirWindowsLeaveRoomForAnotherAddress)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    // Four addresses, sixteen new names each, in turns: each turn opens a few windows, and the
    // lines behind them wait.
    QList<ChatLine> flood;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("f%1-%2").arg(i % 4).arg(i / 4 % 16);
        flood.append({name, QStringLiteral("198.51.100.%1").arg(i % 4 + 1), "line " + name});
    }
    for (qsizetype at = 0; windows.refusedLines() == 0; at += im_limits::ChatLinesPerTurn) {
        ASSERT_LT(at, flood.size());
        ASSERT_TRUE(windows.incoming(flood.mid(at, im_limits::ChatLinesPerTurn))) << "lines wait";
    }
    ASSERT_LT(windows.count(), ChatDirectory::DefaultWindows);
    const size_t refused = windows.refusedLines();
    const size_t room = im_limits::ChatLinesInHandOver - windows.waitingLines();

    // Another address's line, while the flood goes on and fills the waiting lines.
    QList<ChatLine> turn = flood.mid(0, im_limits::ChatLinesPerTurn - 1);
    turn.append({"carol", "192.0.2.3", "hello"});
    ASSERT_TRUE(windows.incoming(turn));
    EXPECT_EQ(windows.waitingLines("192.0.2.3"), 1u) << "the line waits among the flood's";
    EXPECT_LE(windows.waitingLines(), im_limits::ChatLinesInHandOver);
    EXPECT_EQ(windows.refusedLines(), refused + im_limits::ChatLinesPerTurn - room) << "what does not fit is counted";
    for (const char* ip : {"198.51.100.1", "198.51.100.2", "198.51.100.3", "198.51.100.4"})
        EXPECT_LE(windows.waitingLines(ip), im_limits::ChatLinesInHandOver / 4 + 1) << ip;
    while (windows.incoming({})) {
    }
    CChat* carol = windows.window("carol", "192.0.2.3");
    ASSERT_NE(carol, nullptr) << "the line got its window";
    EXPECT_EQ(carol->history()->toPlainText(), "carol:hello\n");
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
    EXPECT_EQ(windows.waitingLines(), 0u);
}

// The hand-over and the windows as the bridge works them: one sender keeps the hand-over full,
// turn after turn, and another peer's line still opens its window in the next turn.
TEST(ChatWindowsTest, AnotherPeersWindowOpensWhileOneSenderFloodsTheHandOver)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    ChatHandOver handOver;
    const OnlineUser mallory{"mallory", "192.0.2.66"};
    const OnlineUser carol{"carol", "192.0.2.3"};
    int sent = 0;
    const auto flood = [&](int n) {
        for (int i = 0; i < n; ++i, ++sent)
            handOver.push(mallory, std::to_string(sent));
    };
    // One turn of the GUI thread, as MessagingBridge::deliverChats and the chat view take it.
    const auto turn = [&] {
        bool more = false;
        QList<ChatLine> lines;
        for (const ChatHandOver::Line& l : handOver.take(im_limits::ChatLinesPerTurn, &more))
            lines.append({QString::fromStdString(l.from.name), QString::fromStdString(l.from.ip),
                          QString::fromStdString(l.text)});
        windows.incoming(lines);
        return more;
    };
    flood(static_cast<int>(im_limits::ChatLinesInHandOver) * 2);
    ASSERT_TRUE(turn());
    ASSERT_NE(windows.window("mallory", "192.0.2.66"), nullptr);
    for (int i = 0; i < 10; ++i) {
        flood(300);
        ASSERT_TRUE(turn());
    }
    flood(300);
    ASSERT_EQ(handOver.size(), im_limits::ChatLinesInHandOver) << "the flood keeps the hand-over full";

    handOver.push(carol, "hello");
    flood(300);
    EXPECT_TRUE(turn()) << "the flood goes on";
    CChat* w = windows.window("carol", "192.0.2.3");
    ASSERT_NE(w, nullptr) << "the other peer's window opens in the next turn";
    EXPECT_EQ(w->history()->toPlainText(), "carol:hello\n");
    EXPECT_EQ(windows.count(), 2u);
    EXPECT_EQ(handOver.size(), im_limits::ChatLinesInHandOver - im_limits::ChatLinesPerTurn);
}

// The windows are full when hundreds of new names a second write a line each, as forged senders
// do: they take over each other's windows, and a peer that wrote more keeps its window and lines.
TEST(ChatWindowsTest, AConversationKeepsItsWindowUnderAFloodOfOneLineNames)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    windows.incoming(QList<ChatLine>{{"bob", "192.0.2.2", "one"}, {"bob", "192.0.2.2", "two"}, {"bob", "192.0.2.2", "three"}});
    QList<ChatLine> others;
    for (int i = 1; i < static_cast<int>(ChatDirectory::DefaultWindows); ++i)
        others.append({QStringLiteral("p%1").arg(i), QStringLiteral("198.51.100.%1").arg(i / 16 + 1), "hello"});
    deliver_in_turns(windows, others);
    ASSERT_EQ(windows.count(), ChatDirectory::DefaultWindows);

    QList<ChatLine> flood;
    for (int i = 0; i < 600; ++i)
        flood.append({QStringLiteral("f%1").arg(i), QStringLiteral("203.0.113.%1").arg(i % 250 + 1),
                      QStringLiteral("line f%1").arg(i)});
    deliver_in_turns(windows, flood);
    CChat* bob = windows.window("bob", "192.0.2.2");
    ASSERT_NE(bob, nullptr) << "the conversation keeps its window";
    EXPECT_EQ(bob->history()->toPlainText(), "bob:one\nbob:two\nbob:three\n") << "and its lines";
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
    CChat* last = windows.window("f599", "203.0.113.100");
    ASSERT_NE(last, nullptr) << "a new name still gets a window";
    EXPECT_EQ(last->history()->toPlainText(), "f599:line f599\n");
}

namespace {

// Counts the times a window comes up.
class ShowCounter : public QObject {
public:
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// The lines a flood made the user lose (windows taken over with their lines, lines the hand-over
// dropped) are told in one notice per flood, with the lines and senders counted since the flood
// began: once the flood has passed, or while it goes on now and then, with its counts brought up
// to date in place.
TEST(ChatWindowsTest, AFloodsDroppedLinesAreToldInOneNoticeWithTheirCounts)
{
    using namespace std::chrono_literals;
    RecordingSender sender;
    ChatFlood::Clock::time_point t{1h};
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn(), [&t] { return t; });
    for (int i = 0; i < static_cast<int>(ChatDirectory::DefaultWindows); ++i)
        windows.incoming(QStringLiteral("p%1").arg(i), QStringLiteral("198.51.100.%1").arg(i / 16 + 1), "hello");
    windows.tellDropped();
    EXPECT_EQ(windows.floodNotice(), nullptr) << "nothing lost, nothing told";

    // 300 new names take over windows of one-line names, erasing a line each: the 64 first
    // peers' and then their own. The hand-over dropped 500 lines of one sender meanwhile.
    t += 1s;
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(windows.incoming(QStringLiteral("f%1").arg(i), QStringLiteral("203.0.113.%1").arg(i % 250 + 1), "x"),
                  nullptr);
        windows.tellDropped();
    }
    windows.dropped(ChatDrops{{{"mallory", "192.0.2.66", 500}}, 0});
    t += 1s;
    windows.tellDropped();
    EXPECT_EQ(windows.floodNotice(), nullptr) << "not while the flood may go on";
    t += 1s;
    windows.tellDropped();
    ChatFloodNotice* notice = windows.floodNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), "Chat Lines Dropped");
    EXPECT_EQ(notice->label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->label()->text(), "800 chat lines from 301 senders were dropped: more lines and new senders came "
                                       "than the chat windows can hold.");
    ShowCounter counter;
    notice->installEventFilter(&counter);
    notice->okButton()->click();
    EXPECT_FALSE(notice->isVisible());
    t += 10s;
    windows.tellDropped();
    EXPECT_FALSE(notice->isVisible()) << "told once";

    // A long flood from the hand-over: told after five seconds, up to date every five seconds
    // after, and once it has passed; it comes up once, and stays closed once the user closed it.
    const ChatDrops tenLines{{{"mallory", "192.0.2.66", 10}}, 0};
    std::vector<QString> texts;
    const auto step = [&] {
        windows.tellDropped();
        if (texts.empty() || texts.back() != notice->label()->text())
            texts.push_back(notice->label()->text());
    };
    const ChatFlood::Clock::time_point start = t;
    for (int i = 0; i < 24; ++i, t += 500ms) {
        windows.dropped(tenLines);
        step();
        if (t == start + 6s) {
            EXPECT_TRUE(notice->isVisible());
            notice->close();
        }
    }
    for (int i = 0; i < 20; ++i, t += 500ms)
        step();
    EXPECT_EQ(counter.shown, 1) << "one notice for the flood";
    EXPECT_FALSE(notice->isVisible());
    const std::vector<QString> expected{
        "800 chat lines from 301 senders were dropped: more lines and new senders came than the chat windows can hold.",
        "110 chat lines from 1 sender dropped so far: more lines and new senders are coming than the chat windows can hold.",
        "210 chat lines from 1 sender dropped so far: more lines and new senders are coming than the chat windows can hold.",
        "240 chat lines from 1 sender were dropped: more lines and new senders came than the chat windows can hold."};
    EXPECT_EQ(texts, expected);

    // The next flood brings the notice up again.
    windows.dropped(tenLines);
    t += 2s;
    windows.tellDropped();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(counter.shown, 2);
    EXPECT_EQ(notice->label()->text(), "10 chat lines from 1 sender were dropped: more lines and new senders came than "
                                       "the chat windows can hold.");
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
}

TEST(ChatWindowsTest, ABatchOfLinesGoesToEachPeersWindowInOrderAndTheHistoryKeepsTheNewest)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    QList<ChatLine> batch{{"bob", "192.0.2.2", "1"}, {"eve", "192.0.2.5", "a"}, {"bob", "192.0.2.2", "2"}};
    windows.incoming(batch);
    ASSERT_EQ(windows.count(), 2u);
    EXPECT_EQ(windows.window("bob", "192.0.2.2")->history()->toPlainText(), "bob:1\nbob:2\n");
    EXPECT_EQ(windows.window("eve", "192.0.2.5")->history()->toPlainText(), "eve:a\n");

    // More lines than the history keeps, in batches and one by one: the newest stay, in order.
    CChat* bob = windows.window("bob", "192.0.2.2");
    const int total = im_limits::ChatHistoryLines + 700;
    QList<ChatLine> many;
    for (int i = 3; i <= total; ++i) {
        many.append({"bob", "192.0.2.2", QString::number(i)});
        if (many.size() == 900) {
            windows.incoming(many);
            many.clear();
        }
    }
    windows.incoming(many);
    windows.incoming("bob", "192.0.2.2", "last");
    const QTextDocument* doc = bob->history()->document();
    EXPECT_EQ(doc->blockCount() - 1, im_limits::ChatHistoryLines) << "lines kept, besides the empty last block";
    EXPECT_EQ(doc->lastBlock().previous().text(), "bob:last");
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("bob:%1").arg(total + 2 - im_limits::ChatHistoryLines));

    // A batch larger than the history is cut to its end before it is laid out.
    CChat* own = windows.open("bob", "192.0.2.2");
    own->AddIncomingMessages(QStringList(im_limits::ChatHistoryLines * 2, QStringLiteral("old")) << "newest");
    EXPECT_EQ(own->history()->document()->blockCount() - 1, im_limits::ChatHistoryLines);
    EXPECT_EQ(own->history()->document()->lastBlock().previous().text(), "bob:newest");
}

// Peers that fill windows of their own share one budget of lines: a few windows keep the whole
// history each, and with every window open they hold no more than the budget together.
TEST(ChatWindowsTest, WindowsShareTheLinesTheHistoriesKeep)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    const auto fill = [&](int peer) {
        const QString ip = QStringLiteral("192.0.2.%1").arg(peer + 1);
        QList<ChatLine> lines;
        for (int i = 0; i < im_limits::ChatHistoryLines + 10; ++i)
            lines.append({QStringLiteral("peer%1").arg(peer), ip, QString::number(i)});
        for (qsizetype at = 0; at < lines.size(); at += 900)
            windows.incoming(lines.mid(at, 900));
        while (windows.incoming({})) {
        }
        return windows.window(QStringLiteral("peer%1").arg(peer), ip);
    };
    const auto kept = [](const CChat* w) { return w->history()->document()->blockCount() - 1; };
    const int few = im_limits::ChatHistoryLinesInAll / im_limits::ChatHistoryLines;
    for (int peer = 0; peer < few; ++peer)
        ASSERT_EQ(kept(fill(peer)), im_limits::ChatHistoryLines) << peer;

    // One window more: every history gives up its oldest lines at once.
    CChat* next = fill(few);
    const int share = im_limits::ChatHistoryLinesInAll / (few + 1);
    EXPECT_EQ(kept(next), share);
    EXPECT_EQ(kept(windows.window("peer0", "192.0.2.1")), share);
    EXPECT_EQ(windows.window("peer0", "192.0.2.1")->history()->document()->lastBlock().previous().text(),
              QStringLiteral("peer0:%1").arg(im_limits::ChatHistoryLines + 9));

    for (int peer = few + 1; peer < static_cast<int>(im_limits::ChatWindows); ++peer)
        fill(peer);
    ASSERT_EQ(windows.count(), im_limits::ChatWindows);
    int total = 0;
    for (int peer = 0; peer < static_cast<int>(im_limits::ChatWindows); ++peer) {
        const CChat* w = windows.window(QStringLiteral("peer%1").arg(peer), QStringLiteral("192.0.2.%1").arg(peer + 1));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(kept(w), im_limits::ChatHistoryLinesLeast) << peer;
        total += kept(w);
    }
    EXPECT_LE(total, im_limits::ChatHistoryLinesInAll);
}

TEST(CSelectUserTest, OkTakesTheTopmostSelectedRow)
{
    const std::vector<OnlineUser> users = {{"ann", "192.0.2.1"}, {"bob", "192.0.2.2"}, {"cay", "192.0.2.3"}};
    {
        CSelect_User dialog(users);
        EXPECT_EQ(dialog.windowTitle(), "Select an online user");
        ASSERT_EQ(dialog.list()->rowCount(), 3);
        EXPECT_EQ(dialog.list()->horizontalHeaderItem(0)->text(), "Name");
        EXPECT_EQ(dialog.list()->horizontalHeaderItem(1)->text(), "IP Address");
        EXPECT_EQ(dialog.list()->columnWidth(0), 250);
        EXPECT_EQ(dialog.list()->item(1, 1)->text(), "192.0.2.2");
        EXPECT_TRUE(dialog.list()->showGrid());
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.name().isEmpty()) << "OK without a row chooses nobody";
        EXPECT_TRUE(dialog.ip().isEmpty());
    }
    CSelect_User dialog(users);
    dialog.list()->selectRow(2);
    dialog.list()->setSelectionMode(QAbstractItemView::MultiSelection);
    dialog.list()->selectRow(1);
    dialog.OnOK();
    EXPECT_EQ(dialog.name(), "bob");
    EXPECT_EQ(dialog.ip(), "192.0.2.2");
}

TEST(COnlineUserViewTest, RowsInArrivalOrderOncePerPair)
{
    COnlineUserView view;
    EXPECT_EQ(view.headerItem()->text(0), "Name");
    EXPECT_EQ(view.headerItem()->text(1), "IP Address");
    EXPECT_EQ(view.header()->sectionSize(1), 280);
    view.addUser("ann", "192.0.2.1");
    view.addUser("bob", "192.0.2.2");
    view.addUser("ann", "192.0.2.1");
    view.addUser("ann", "192.0.2.5");
    view.addUser("cay", "192.0.2.3");
    view.removeUser("bob", "192.0.2.2");
    view.removeUser("nobody", "192.0.2.2");
    const std::vector<OnlineUser> expected = {{"ann", "192.0.2.1"}, {"ann", "192.0.2.5"}, {"cay", "192.0.2.3"}};
    EXPECT_EQ(view.rows(), expected);
}

TEST(ImCommandStateTest, LoginWhileOfflineTheOthersWhileOnline)
{
    struct Case { int id; bool offline; bool online; };
    // The ids on either side of the range belong to other commands.
    for (const Case& c : std::vector<Case>{{im_cmd::Login, true, false}, {im_cmd::Range, false, true},
                                           {im_cmd::Chat, false, true}, {im_cmd::Login - 1, false, false},
                                           {im_cmd::Chat + 1, false, false}}) {
        EXPECT_EQ(im_command_enabled(c.id, false), c.offline) << c.id;
        EXPECT_EQ(im_command_enabled(c.id, true), c.online) << c.id;
    }
}
