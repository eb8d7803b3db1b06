// The Watch List dialog offscreen: rows from the file, ADD with each outcome, DELETE of the first selected row.
#include "CWatchList.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <sys/stat.h>

namespace {

// Each test gets its own home in a fresh temporary folder, plus a prompt that records messages.
class CWatchListTest : public ::testing::Test {
protected:
    // The ASSERT in SetUp stops the test if conf/ cannot be made.
    void SetUp() override { ASSERT_EQ(::mkdir(home.file("conf").c_str(), 0777), 0); }
    std::string list() const { return home.file("conf/watch.list"); }
    // Writes a one-byte file so the path exists. ADD refuses a path that does not exist, as
    // gone.doc shows.
    std::string doc(const std::string& name)
    {
        const std::string path = home.file(name);
        EXPECT_TRUE(writeFileBytes(path, "x"));
        return path;
    }
    TempDir home;
    // ScriptedPrompt supplies the answers to file prompts and records every message box.
    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(CWatchListTest, ShowsTheListedPathsInOneColumn)
{
    // Each line is path|number\r\n; only the path part becomes a row.
    ASSERT_TRUE(writeFileBytes(list(), "/x/one.doc|5\r\n/x/two.doc|6\r\n"));
    CWatchList dialog{Home(home.path())};
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Watch List"));
    EXPECT_EQ(dialog.rows(), (QStringList{"/x/one.doc", "/x/two.doc"}));
    EXPECT_EQ(dialog.list()->columnCount(), 1);
    EXPECT_EQ(dialog.list()->horizontalHeaderItem(0)->text(), QStringLiteral("File Name"));
    EXPECT_EQ(dialog.list()->columnWidth(0), 500);
    EXPECT_TRUE(dialog.list()->showGrid());
    EXPECT_EQ(dialog.list()->selectionBehavior(), QAbstractItemView::SelectRows);

    // A home with no watch.list gives no rows and no error.
    CWatchList empty{Home(home.path() + "/nowhere")};
    EXPECT_TRUE(empty.rows().isEmpty());
}

TEST_F(CWatchListTest, AddListsAFileAtOnceAndReportsEachFailure)
{
    const std::string a = doc("a.doc");
    CWatchList dialog{Home(home.path())};

    // Queues the answer for the next file prompt that ADD opens.
    prompt.answerFile(QString::fromStdString(a));
    dialog.addButton()->click();
    EXPECT_EQ(dialog.rows(), QStringList{QString::fromStdString(a)});
    // rfind(x, 0) == 0 checks that the file starts with a's path followed by "|".
    EXPECT_EQ(readFileBytes(list()).rfind(a + "|", 0), 0u);   // written before the dialog closes
    EXPECT_TRUE(prompt.messages().isEmpty());

    const std::string before = readFileBytes(list());
    prompt.answerFile(QString::fromStdString(a));
    EXPECT_EQ(dialog.OnAdd(), WatchAdd::AlreadyListed);
    prompt.answerFile(QString::fromStdString(home.file("gone.doc")));
    EXPECT_EQ(dialog.OnAdd(), WatchAdd::CannotAdd);
    // "/" plus 900 characters gives 901, one over the 900-character limit.
    prompt.answerFile(QStringLiteral("/") + QString(900, QLatin1Char('l')));
    EXPECT_EQ(dialog.OnAdd(), WatchAdd::TooLong);
    // No answer is queued, so the prompt reads as cancelled and no message is shown.
    EXPECT_EQ(dialog.OnAdd(), WatchAdd::Empty);   // cancelled: nothing shown

    const QList<ScriptedPrompt::Call> shown = prompt.messages();
    // Three messages, for AlreadyListed, CannotAdd and TooLong; Empty adds none.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, QStringLiteral("The file is already in watch list!"));
    // The CannotAdd text is only required to differ from the first message.
    EXPECT_NE(shown[1].text, shown[0].text);
    EXPECT_EQ(shown[2].text, QStringLiteral("The length of checking file's path can't be larger than 900 characters!"));
    for (const ScriptedPrompt::Call& call : shown) {
        EXPECT_EQ(call.caption, QStringLiteral("ERROR!"));
        EXPECT_EQ(call.icon, Prompt::Icon::Error);
    }
    EXPECT_EQ(dialog.rows().size(), 1);
    // None of the failed ADDs changed the file.
    EXPECT_EQ(readFileBytes(list()), before);
}

TEST_F(CWatchListTest, DeleteRemovesOnlyTheFirstSelectedRow)
{
    const std::string a = doc("a.doc");
    // b begins with a's full path, so deleting a must match whole paths, not prefixes.
    const std::string b = doc("a.doc.bak");
    const std::string c = doc("c.doc");
    ASSERT_TRUE(writeFileBytes(list(), a + "|1\r\n" + b + "|2\r\n" + c + "|3\r\n"));
    CWatchList dialog{Home(home.path())};

    // With nothing selected, OnDelete returns 1 and removes nothing.
    EXPECT_EQ(dialog.OnDelete(), 1);   // nothing selected
    EXPECT_EQ(dialog.rows().size(), 3);

    // Row 2 is selected before row 0. Row 0 is removed and row 2 stays, so "first" means topmost,
    // not first selected.
    dialog.list()->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 0), true);
    dialog.list()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
    dialog.deleteButton()->click();
    EXPECT_EQ(dialog.rows(), (QStringList{QString::fromStdString(b), QString::fromStdString(c)}));
    // The remaining lines keep their own numbers.
    EXPECT_EQ(readFileBytes(list()), b + "|2\r\n" + c + "|3\r\n");
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(CWatchListTest, ANameThatIsNotUtf8IsShownDecodedAndRemovedByItsBytes)
{
    // "café.txt" and "cafè.txt" in Latin-1: both decode to the same text with a replacement mark,
    // and no text encodes back to either.
    const std::string eAcute = doc("caf\xe9.txt");
    const std::string eGrave = doc("caf\xe8.txt");
    ASSERT_TRUE(writeFileBytes(list(), eAcute + "|1\r\n" + eGrave + "|2\r\n"));
    CWatchList dialog{Home(home.path())};
    // Both Latin-1 names decode to the same text, so the two rows look equal.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(eAcute));
    EXPECT_EQ(dialog.rows(), (QStringList{shown, shown}));

    // Deleting row 0 removes exactly eAcute's line. The match is made on the row's original bytes,
    // since its text fits both names.
    dialog.list()->selectRow(0);
    dialog.deleteButton()->click();
    EXPECT_EQ(readFileBytes(list()), eGrave + "|2\r\n");
    EXPECT_EQ(dialog.rows(), QStringList{shown});
    EXPECT_TRUE(prompt.messages().isEmpty());

    dialog.list()->selectRow(0);
    // 0 means the line was removed.
    EXPECT_EQ(dialog.OnDelete(), 0);
    // Removing the last line leaves an empty file rather than deleting it.
    EXPECT_EQ(readFileBytes(list()), "");
    EXPECT_TRUE(dialog.rows().isEmpty());
}

TEST_F(CWatchListTest, ADeleteThatTakesNoLineOffIsShownAndTheRowStays)
{
    struct Case {
        const char* what;
        // Runs after the dialog has read the list, so the dialog's rows no longer match the file.
        std::function<void(const std::string& list)> meanwhile;   // after the dialog read the list
        const char* message;
    } cases[] = {
        // The list is rewritten through a work file and a lock file next to it; a folder in the
        // work file's place makes the rewrite fail.
        {"the list cannot be rewritten",
         [](const std::string& list) {
             // A folder holding a file sits in the work file's place.
             ASSERT_EQ(::mkdir((list + ".tmp").c_str(), 0777), 0);
             ASSERT_TRUE(writeFileBytes(list + ".tmp/keep", "x"));
         },
         WatchRemoveFailedMessage},
        {"another program took the line off",
         [](const std::string& list) { ASSERT_TRUE(writeFileBytes(list, "/x/b.doc|2\r\n")); },
         WatchRemoveNotListedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh home, since the first case leaves its folder behind.
        TempDir caseHome;
        ASSERT_EQ(::mkdir(caseHome.file("conf").c_str(), 0777), 0);
        const std::string list = caseHome.file("conf/watch.list");
        ASSERT_TRUE(writeFileBytes(list, "/x/a.doc|1\r\n"));
        CWatchList dialog{Home(caseHome.path())};
        c.meanwhile(list);
        const std::string before = readFileBytes(list);
        // Messages from earlier cases are dropped so that exactly one can be counted.
        prompt.clear();

        dialog.list()->selectRow(0);
        // -1 reports a delete that removed no line; the row is kept.
        EXPECT_EQ(dialog.OnDelete(), -1);
        EXPECT_EQ(dialog.rows(), QStringList{"/x/a.doc"});
        ASSERT_EQ(prompt.messageTexts().size(), 1);
        const QString shown = prompt.messageTexts().front();
        // c.message holds one of the two constants, so comparing pointers tells the cases apart.
        if (c.message == WatchRemoveFailedMessage) {
            // The failure is followed by what failed and why.
            EXPECT_TRUE(shown.startsWith(QString::fromStdString(std::string(c.message) + "\n" + list + ": "))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, QString::fromLatin1(c.message));
        }
        // The file is as it was after the meanwhile step.
        EXPECT_EQ(readFileBytes(list), before);
    }
}

TEST_F(CWatchListTest, OkClosesTheDialog)
{
    CWatchList dialog{Home(home.path())};
    // The dialog is shown first, so the OK click can hide it.
    dialog.show();
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}
