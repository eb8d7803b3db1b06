// Tests of the Search dialog.
#include "CSearch.h"

#include "ScriptedPrompt.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// Cancel must leave the keyword empty even though text was typed, and OK must copy the edit's text
// exactly, with its capital letter and space kept.
TEST(VersionViewSearchDialog, TakesTheKeywordOnOkOnly)
{
    CSearch dialog;
    EXPECT_EQ(dialog.windowTitle(), "Search");
    EXPECT_TRUE(dialog.keyword().isEmpty());
    dialog.keywordEdit()->setText(QStringLiteral("plan"));
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.keyword().isEmpty());

    dialog.keywordEdit()->setText(QStringLiteral("Plan B"));
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.keyword(), "Plan B");
}

TEST(VersionViewSearchDialog, RefusesAKeywordOverTheSavedLength)
{
    // Collects the message boxes the dialog raises, so the test can check how many there were and
    // what they said.
    ScriptedPrompt prompt;
    CSearch dialog;
    // 600 characters of two bytes each fit the edit but not the saved keyword.
    dialog.keywordEdit()->setText(QString(600, QChar(0x00FC)));
    // Worked example: 600 characters at two bytes each are 1200 bytes, over the 1023-byte limit,
    // so OK raises one error and the dialog is not accepted.
    dialog.okButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, "The keyword can't be longer than 1023 bytes!");
    // A refused OK stores nothing, so the keyword is still empty.
    EXPECT_TRUE(dialog.keyword().isEmpty());

    // 511 two-byte characters plus one ASCII byte give 511 * 2 + 1 = 1023 bytes, the largest
    // keyword that is accepted.
    dialog.keywordEdit()->setText(QString(511, QChar(0x00FC)) + "x");   // exactly 1023 bytes
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
