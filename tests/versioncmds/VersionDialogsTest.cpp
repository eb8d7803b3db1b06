// Tests of the memo and change-log dialogs, driven offscreen.
#include "CChangeLog.h"
#include "CInputMemo.h"
#include "VersionDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs `action` on the memo dialog once it is shown modally.
void whenShown(const std::function<void(CInputMemo&)>& action)
{
    // The zero-delay timer fires inside the modal event loop of the dialog the caller opens right
    // after this. A failed ASSERT only returns from the lambda.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<CInputMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

}  // namespace

TEST(CInputMemoTest, LooksAsDesignedAndStartsWithTheBoxChecked)
{
    CInputMemo dialog;
    EXPECT_EQ(dialog.windowTitle(), "Input Memo");
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_EQ(dialog.watchBox()->text(), "add this file into watch-list");
    EXPECT_TRUE(dialog.watchBox()->isChecked());
    EXPECT_TRUE(dialog.watch());
    // There is only one push button, so Esc is the only way to reject the dialog.
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);   // no Cancel
    bool promptShown = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        promptShown |= label->text() == QString::fromLatin1(CInputMemo::PromptText);
    EXPECT_TRUE(promptShown);
    EXPECT_TRUE(dialog.memoEdit()->toPlainText().isEmpty());
}

TEST(CInputMemoTest, OkTakesTheTypedMemoAndOneClickClearsTheBox)
{
    // The second constructor argument is the starting memo that the edit shows.
    CInputMemo dialog(nullptr, "initial");
    EXPECT_EQ(dialog.memoEdit()->toPlainText(), "initial");
    dialog.show();
    // The box starts checked, so one click clears it.
    QTest::mouseClick(dialog.watchBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog.watch());
    dialog.memoEdit()->setPlainText("line one\nline two");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.memo(), "line one\nline two");
    EXPECT_FALSE(dialog.watch());
}

TEST(CInputMemoTest, EscKeepsTheStartingMemoButTheTypedTextStaysReadable)
{
    CInputMemo dialog(nullptr, "initial");
    dialog.show();
    dialog.memoEdit()->setPlainText("typed");
    // After Esc, memo() gives back the starting text, while typedMemo() still gives the edit's
    // contents. The watch box keeps its state.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.memo(), "initial");
    EXPECT_EQ(dialog.typedMemo(), "typed");
    EXPECT_TRUE(dialog.watch());
}

TEST(CInputMemoTest, BoxHoldsAtMost2047BytesCutAtACharacter)
{
    CInputMemo dialog;
    // 2046 'a's plus é, which is 2 bytes in UTF-8, would make 2048 bytes. é is cut off whole,
    // leaving 2046 bytes rather than half a character.
    dialog.memoEdit()->setPlainText(QString(2046, QChar('a')) + QString::fromUtf8("\xC3\xA9") + "more");
    const QByteArray kept = dialog.typedMemo().toUtf8();
    EXPECT_EQ(kept.size(), 2046);
    // 2045 'a's plus é make exactly 2047 bytes, the limit, so all of it is kept.
    dialog.memoEdit()->setPlainText(QString(2045, QChar('a')) + QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(dialog.typedMemo().toUtf8().size(), 2047);
}

TEST(VersionDialogsTest, MemoClosedWithEscStillGivesTheMemoAsTyped)
{
    VersionDialogs dialogs;
    whenShown([](CInputMemo& dialog) {
        dialog.memoEdit()->setPlainText("typed before Esc");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Unlike memo(), inputMemo returns the typed text even when the dialog was closed with Esc.
    const VersionDialogs::MemoAnswer answer = dialogs.inputMemo(nullptr);
    EXPECT_EQ(answer.memo, "typed before Esc");
    EXPECT_TRUE(answer.watch);

    whenShown([](CInputMemo& dialog) {
        dialog.watchBox()->click();
        dialog.memoEdit()->setPlainText("by OK");
        dialog.okButton()->click();
    });
    const VersionDialogs::MemoAnswer second = dialogs.inputMemo(nullptr);
    EXPECT_EQ(second.memo, "by OK");
    EXPECT_FALSE(second.watch);
}

TEST(CChangeLogTest, ShowsTheLinesAndKeepsItsText)
{
    const QString text = "a.txt\r\n----\r\nmemo:\r\nfirst\nsecond\r\n\r\n----\r\n";
    // Once \r\n becomes \n, the text splits into 8 blocks: a.txt, ----, memo:, first, second, an
    // empty line, ----, and a last empty line. Block 4 is "second".
    CChangeLog dialog(nullptr, text);
    EXPECT_EQ(dialog.windowTitle(), "Change Log");
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    EXPECT_EQ(dialog.textEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(dialog.textEdit()->isReadOnly());
    EXPECT_EQ(dialog.textEdit()->document()->blockCount(), 8);
    EXPECT_EQ(dialog.textEdit()->document()->findBlockByNumber(4).text(), "second");
    EXPECT_FALSE(dialog.textEdit()->toPlainText().contains(QChar('\r')));

    dialog.show();
    // The box is editable, but text() still returns the text given at construction.
    dialog.textEdit()->appendPlainText("typed");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), text);
}
