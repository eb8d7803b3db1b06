// View File, Add Memo, Find, Find Next and Move inside the main frame: a document checked in three
// times, its second version opened, found by its memo, given a new memo and moved to another database.
#include "AppTestSupport.h"
#include "CInputMemo.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CMoveFile.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CSearch.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "RevisionCounter.h"
#include "ScriptedPrompt.h"
#include "StatusPane.h"
#include "VersionViewCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class VersionViewFrameTest : public FrameTest {
protected:
    // Built while the fixture is constructed, before SetUp runs, so SetUp can already write this
    // folder into database.list.
    std::string projects = home.makeFolder("projects");
    ScriptedPrompt prompt;

    // Each test starts with a second database named Projects and three empty Version repositories:
    // docs and notes in the default data folder, inbox in the projects folder.
    void SetUp() override
    {
        home.writeConf("database.list", "Projects|" + projects + "|\r\n");
        for (const auto& [db, name] : {std::pair{home.path("data"), "docs"}, std::pair{home.path("data"), "notes"},
                                       std::pair{projects, "inbox"}}) {
            std::filesystem::create_directories(db + "/baseline");
            // The store lives only for one pass of the loop, so each repository is opened, checked
            // and closed again before any frame is built.
            mylib_dbm store(repository_base_path(db, RepositoryKind::Version, name).c_str());
            ASSERT_TRUE(store.is_open());
        }
    }

    // Refreshes the command states before each command, so the actions follow the selection and
    // report focus set just before; the `::` prefix reaches the global helper that this static
    // member would otherwise hide.
    static void trigger(CMainFrame& frame, int id)
    {
        frame.updateCommandStates();
        ::trigger(frame, id);
    }
    // Reads a repository's records straight from its folder on disk, so a test can check what a
    // command stored without going through the frame.
    static std::vector<dbm_record> stored(const std::string& db, const std::string& name)
    {
        return TempHome::records(db, RepositoryKind::Version, name);
    }
    // An ASSERT failing here returns only from this helper, not from the test, so the steps after
    // it fail on their own.
    static void select(CMainFrame& frame, int db, const QString& name)
    {
        CVersionTreeView* tree = frame.dataBasePage(db)->versionTree();
        tree->setFocus();
        QTreeWidgetItem* item = findItem(tree, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        tree->setCurrentItem(item);
    }
    // Only queues the answer for the next CSearch dialog, so it must be called before the command
    // that shows that dialog.
    static void search(const QString& keyword)
    {
        whenShown<CSearch>([keyword](CSearch* d) {
            d->keywordEdit()->setText(keyword);
            d->okButton()->click();
        });
    }
};

}  // namespace

TEST_F(VersionViewFrameTest, CheckInThreeTimesThenViewFindAnnotateAndMoveTheSecond)
{
    CMainFrame frame{Home(home.root()), 1};
    QStringList opened;
    QByteArray openedBytes;
    // Stands in for the desktop opener: it records each path and reads the file's bytes at the
    // moment it is handed over, and returning true reports the opening as done.
    frame.versionViewCommands()->setOpener([&](const QString& path) {
        opened << path;
        openedBytes = QByteArray::fromStdString(readFileBytes(path.toStdString()));
        return true;
    });
    select(frame, 0, "docs");

    // Three check-ins of one document, each with its memo.
    const std::string document = home.makeFolder("work") + "/budget.xls";
    const char* const memos[] = {"first outline", "second draft with travel costs", "final numbers"};
    // One path checked in three times with new bytes each time, "budget version 1" to "budget
    // version 3"; the records get ids 1 to 3 in that order.
    for (int i = 0; i < 3; ++i) {
        writeFileBytes(document, "budget version " + std::to_string(i + 1));
        prompt.answerFile(QString::fromStdString(document));
        const QString memo = QString::fromLatin1(memos[i]);
        whenShown<CInputMemo>([memo](CInputMemo* d) {
            d->memoEdit()->setPlainText(memo);
            d->okButton()->click();
        });
        trigger(frame, cmd::AddFile);
    }
    ASSERT_EQ(stored(home.path("data"), "docs").size(), 3u);
    ASSERT_EQ(frame.reportView()->reportModel()->rowCount(), 3);

    // Find it by a word of its memo: the second version gets the focus.
    search(QStringLiteral("travel"));
    // "travel" occurs only in the second memo, so record 2 takes the focus, and the memo view and
    // the Current File pane follow it.
    trigger(frame, cmd::Find);
    ASSERT_EQ(frame.reportView()->focusedRecordId(), 2);
    EXPECT_EQ(frame.memoView()->memo(), "second draft with travel costs");
    EXPECT_EQ(frame.statusPane(1)->text(), "Current File:budget.xls");
    trigger(frame, cmd::FindNext);   // no later match: the focus stays
    EXPECT_EQ(frame.reportView()->focusedRecordId(), 2);

    // Open it: the fresh file, handed to the desktop once.
    trigger(frame, cmd::ViewFile);
    // Exactly one opening, of a copy under the home's temp folder that keeps the stored name and
    // holds the second version's bytes rather than the working file's third.
    ASSERT_EQ(opened, QStringList{QString::fromStdString(home.path("temp/budget.xls"))});
    EXPECT_EQ(openedBytes, "budget version 2");

    // A new memo, shown at once.
    whenShown<CInputMemo>([](CInputMemo* d) {
        // The memo dialog opens filled with the focused record's present memo.
        EXPECT_EQ(d->memoEdit()->toPlainText(), "second draft with travel costs");
        d->memoEdit()->setPlainText("second draft with travel costs, approved");
        d->okButton()->click();
    });
    trigger(frame, cmd::AddMemo);
    EXPECT_EQ(frame.memoView()->memo(), "second draft with travel costs, approved");
    // Index 1 on disk is the second version, so the new memo was written to that record.
    EXPECT_STREQ(stored(home.path("data"), "docs")[1].memo, "second draft with travel costs, approved");
    EXPECT_EQ(frame.reportView()->focusedRecordId(), 2);

    // Move it to the other database.
    const int32_t counterBefore = frame.globalId();
    whenShown<CMoveFile>([](CMoveFile* d) {
        EXPECT_EQ(d->repositoryCombo()->currentText(), "default");   // the first in order; "docs" is left out
        EXPECT_EQ(d->repositoryCombo()->count(), 2);
        // Choosing Projects refills the repository list with that database's repositories, here
        // only inbox.
        d->dataBaseCombo()->setCurrentIndex(d->dataBaseCombo()->findText("Projects"));
        EXPECT_EQ(d->repositoryCombo()->currentText(), "inbox");
        d->okButton()->click();
    });
    trigger(frame, cmd::MoveFile);
    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messageTexts().join("|").toStdString();
    // The moved record keeps its memo and takes the global counter read just before the move as
    // its revision id, and the counter then grows by one; the source repository, report, panes and
    // memo view lose it, and with nothing focused Move is disabled.
    const std::vector<dbm_record> moved = stored(projects, "inbox");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_STREQ(moved[0].memo, "second draft with travel costs, approved");
    EXPECT_EQ(moved[0].revision_id, counterBefore);
    EXPECT_EQ(frame.globalId(), counterBefore + 1);
    EXPECT_EQ(stored(home.path("data"), "docs").size(), 2u);
    EXPECT_EQ(frame.reportView()->reportModel()->rowCount(), 2);
    EXPECT_EQ(frame.statusPane(2)->text(), "Files Count:2");
    EXPECT_EQ(frame.statusPane(1)->text(), "Current File:");
    EXPECT_EQ(frame.memoView()->memo(), "");
    EXPECT_FALSE(frame.commands()->action(cmd::MoveFile)->isEnabled());
}

TEST_F(VersionViewFrameTest, ALoadStartsTheSearchAfreshAndADoubleClickViewsTheRow)
{
    {
        // Two records written with the store before the frame starts; both memos contain "plan",
        // so they get ids 1 and 2 and both match the search.
        mylib_dbm store(repository_base_path(home.path("data"), RepositoryKind::Version, "docs").c_str());
        int32_t revision = 1;
        ASSERT_EQ(store.appendrecord("a", 1, "a.txt", "plan a", nullptr, revision), DBM_OK);
        ASSERT_EQ(store.appendrecord("b", 1, "b.txt", "plan b", nullptr, revision), DBM_OK);
    }
    CMainFrame frame{Home(home.root()), 1};
    int openedCount = 0;
    // Counts each opening; the comma expression returns true after the count grows.
    frame.versionViewCommands()->setOpener([&](const QString&) { return ++openedCount, true; });
    select(frame, 0, "docs");

    search(QStringLiteral("plan"));
    trigger(frame, cmd::Find);
    EXPECT_EQ(frame.reportView()->focusedRecordId(), 1);
    trigger(frame, cmd::FindNext);
    EXPECT_EQ(frame.reportView()->focusedRecordId(), 2);

    // Loading again clears this kind's search: Find Next asks for a keyword once more.
    select(frame, 0, "notes");
    select(frame, 0, "docs");
    EXPECT_EQ(frame.versionViewCommands()->findStates().of(RepositoryKind::Version).keyword, "");
    search(QStringLiteral("plan b"));
    trigger(frame, cmd::FindNext);
    EXPECT_EQ(frame.reportView()->focusedRecordId(), 2);

    // A double click on the current row opens that row's file exactly once.
    emit frame.reportView()->doubleClicked(frame.reportView()->currentIndex());
    EXPECT_EQ(openedCount, 1);
}
