// Texts from outside (file, user, repository names, chat lines) in every box that shows them: each is
// shown as the very characters that came, never read as markup, and never makes a box huge.
#include "CChat.h"
#include "COnlineUserView.h"
#include "CSelect_User.h"
#include "CSendFileByIM.h"
#include "Prompt.h"
#include "StatusPane.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Hostile {
    const char* what;
    QString text;
};

const std::vector<Hostile>& hostile_texts()
{
    static const std::vector<Hostile> texts = {
        {"bold red alarm", QStringLiteral("<b>URGENT<br><font color=red size=7>Account locked</font></b>")},
        {"a huge image", QStringLiteral("<img width=30000 height=30000>")},
        {"a link", QStringLiteral("<a href=\"http://203.0.113.9/\">open me</a>")},
        {"a whole page", QStringLiteral("<html><body><h1>Head</h1><table><tr><td>x</td></tr></table></body></html>")},
        {"entities", QStringLiteral("&lt;not a tag&gt; &amp; &#65;")},
        {"a comment", QStringLiteral("<!-- hidden -->shown")},
    };
    return texts;
}

// Far below what the huge image asks for, far above any line of text.
constexpr int kSaneHeight = 1000;

// The box a message through the prompt's real dialogs shows, looked at while it is open.
struct ShownBox {
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    int height = 0;
};

ShownBox show_message(const QString& text)
{
    ShownBox shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || shown.seen)
            return;
        shown.seen = true;
        shown.format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown.text = label->text();
        shown.height = box->sizeHint().height();
        box->accept();
    });
    look.start(10);
    DialogPrompt dialogs;
    // Transfer messages name the offered file this way.
    dialogs.message(nullptr, QStringLiteral("ERROR"), QStringLiteral("file ") + text + QStringLiteral(" send error!"),
                    Prompt::Icon::Error, Prompt::Buttons::Ok);
    return shown;
}

void expect_plain_label(const QLabel* label, const QString& text, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    EXPECT_LT(label->sizeHint().height(), kSaneHeight);
}

}  // namespace

TEST(HostileTextTest, EveryBoxShowsOutsideTextLiterally)
{
    for (const Hostile& h : hostile_texts()) {
        SCOPED_TRACE(h.what);

        // A message box, as every box of the programs goes through the prompt.
        const ShownBox box = show_message(h.text);
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_EQ(box.text, QStringLiteral("file ") + h.text + QStringLiteral(" send error!"));
        EXPECT_LT(box.height, kSaneHeight);

        // The transfer dialog of an offer: the offered file name and the offering user.
        CSendFileByIM offer(CSendFileByIM::ReceiveMode, h.text, h.text, QString(), MYLIB_INVALID_SOCKET, 10,
                            nullptr);
        expect_plain_label(offer.fileNameLabel(), h.text, "offered file name");
        expect_plain_label(offer.userText(), h.text, "offering user");
        EXPECT_LT(offer.sizeHint().height(), kSaneHeight);

        // A chat window: the peer's name in its caption and history, and the peer's line.
        CChat chat(h.text, QStringLiteral("192.0.2.2"), QStringLiteral("ann"), {});
        chat.AddIncomingMessage(h.text);
        EXPECT_EQ(chat.windowTitle(), QStringLiteral("Chat With ") + h.text);
        EXPECT_EQ(chat.history()->toPlainText(), h.text + QLatin1Char(':') + h.text + QLatin1Char('\n'));

        // The online users and the user picker.
        COnlineUserView users;
        users.addUser(h.text, QStringLiteral("192.0.2.2"));
        ASSERT_EQ(users.topLevelItemCount(), 1);
        EXPECT_EQ(users.topLevelItem(0)->text(0), h.text);
        CSelect_User picker({{h.text.toStdString(), "192.0.2.2"}});
        ASSERT_EQ(picker.list()->rowCount(), 1);
        EXPECT_EQ(picker.list()->item(0, 0)->text(), h.text);

        // The status pane that names the current repository and file.
        StatusPane pane(QStringLiteral("Current Repository:"));
        pane.setText(QStringLiteral("Current Repository:") + h.text);
        expect_plain_label(&pane, QStringLiteral("Current Repository:") + h.text, "status pane");
    }
}
