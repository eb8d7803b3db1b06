// The messaging windows: chat history colours and plain text, the one-packet input, one window per
// peer, the user picker, the online-user page and the IM command states.
#include "CChat.h"
#include "COnlineUserView.h"
#include "CSelect_User.h"
#include "ChatWindows.h"
#include "ImCommandState.h"
#include "MessagingLimits.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextDocument>
#include <QApplication>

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

TEST(ChatWindowsTest, PeersOpenABoundedNumberOfWindowsPerAddressAndInAll)
{
    RecordingSender sender;
    ChatWindows windows([] { return QStringLiteral("ann"); }, sender.fn());
    // One address gets a bounded number of windows.
    for (int i = 0; i < 40; ++i)
        windows.incoming(QStringLiteral("n%1").arg(i), "192.0.2.9", "x");
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindowsPerAddress);
    EXPECT_EQ(windows.incoming("late", "192.0.2.9", "x"), nullptr);
    EXPECT_NE(windows.incoming("n0", "192.0.2.9", "again"), nullptr) << "a peer with a window still reaches it";
    EXPECT_EQ(windows.refusedLines(), 40u - ChatDirectory::DefaultWindowsPerAddress + 1);

    // Senders from ever new addresses, in one batch as a flood arrives: the windows stop at the cap
    // and the rest of the lines are counted, never shown.
    QList<ChatLine> flood;
    for (int i = 0; i < 5000; ++i)
        flood.append({QStringLiteral("f%1").arg(i), QStringLiteral("198.51.%1.%2").arg(i / 250).arg(i % 250 + 1),
                      QStringLiteral("line")});
    // They come as the hand-over brings them, a turn's share at a time, and windows open over
    // several turns.
    const size_t refusedBefore = windows.refusedLines();
    for (qsizetype at = 0; at < flood.size(); at += im_limits::ChatLinesPerTurn) {
        const QList<ChatLine> turn = flood.mid(at, im_limits::ChatLinesPerTurn);
        for (bool first = true, waits = true; waits; first = false) {
            const size_t before = windows.count();
            waits = windows.incoming(first ? turn : QList<ChatLine>{});
            EXPECT_LE(windows.count() - before, im_limits::NewChatWindowsPerTurn) << "windows open a few per turn";
        }
    }
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows);
    EXPECT_EQ(windows.refusedLines() - refusedBefore,
              5000u - (ChatDirectory::DefaultWindows - ChatDirectory::DefaultWindowsPerAddress));
    // The user's own Chat still opens a window.
    EXPECT_NE(windows.open("carol", "192.0.2.4"), nullptr);
    EXPECT_EQ(windows.count(), ChatDirectory::DefaultWindows + 1);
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
