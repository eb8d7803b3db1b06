// The version commands inside the main frame: Add File, Add Multiple File, View Change Log, Check Out,
// Get Latest Version and Delete through the frame's actions, on the repository selected in a tree.
#include "AppTestSupport.h"
#include "CChangeLog.h"
#include "CInputMemo.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "RevisionCounter.h"
#include "ScriptedPrompt.h"
#include "StatusPane.h"
#include "WatchList.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class VersionCommandsFrameTest : public FrameTest {
protected:
    ScriptedPrompt prompt;

    std::vector<dbm_record> stored(const std::string& name) const
    {
        return TempHome::records(data(), RepositoryKind::Version, name);
    }
};

}  // namespace

TEST_F(VersionCommandsFrameTest, DailyVersionWorkThroughTheFrameActions)
{
    {
        std::filesystem::create_directories(data() + "/baseline");
        mylib_dbm store(repository_base_path(data(), RepositoryKind::Version, "docs").c_str());
        ASSERT_TRUE(store.is_open());
    }
    CMainFrame frame{Home(home.root()), 1};
    CVersionTreeView* tree = frame.dataBasePage(0)->versionTree();
    QTreeWidgetItem* docs = nullptr;
    for (QTreeWidgetItem* item : tree->findItems("docs", Qt::MatchExactly | Qt::MatchRecursive))
        docs = item;
    ASSERT_NE(docs, nullptr);
    tree->setCurrentItem(docs);
    frame.updateCommandStates();
    EXPECT_FALSE(frame.commands()->action(cmd::CheckOut)->isEnabled());

    // Add File twice, with memos typed into the real memo dialog; the second clears the watch box.
    const std::string report = home.path("report.doc");
    writeFileBytes(report, "first");
    prompt.answerFile(QString::fromStdString(report));
    whenShown<CInputMemo>([](CInputMemo* d) {
        d->memoEdit()->setPlainText("first draft");
        d->okButton()->click();
    });
    trigger(frame, cmd::AddFile);
    writeFileBytes(report, "second, longer");
    prompt.answerFile(QString::fromStdString(report));
    whenShown<CInputMemo>([](CInputMemo* d) {
        d->watchBox()->click();
        d->memoEdit()->setPlainText("reviewed");
        d->okButton()->click();
    });
    trigger(frame, cmd::AddFile);

    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messageTexts().join("|").toStdString();
    const std::vector<dbm_record> versions = stored("docs");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_STREQ(versions[0].memo, "first draft");
    EXPECT_STREQ(versions[1].memo, "reviewed");
    EXPECT_EQ(versions[1].revision_id, versions[0].revision_id + 1);
    int32_t counter = 0;
    ReadGlobalId(home.path("conf/globalid"), counter);
    EXPECT_EQ(counter, versions[1].revision_id + 1);
    EXPECT_EQ(frame.globalId(), counter);
    EXPECT_EQ(frame.reportView()->reportModel()->rowCount(), 2);
    EXPECT_EQ(frame.statusPane(2)->text(), "Files Count:2");
    EXPECT_EQ(read_watch_list(home.path("conf/watch.list")).size(), 1u);

    // The focused row enables the report commands; the change log lists both versions.
    ASSERT_TRUE(frame.reportView()->focusRecord(versions[0].id));
    frame.updateCommandStates();
    QString shown;
    whenShown<CChangeLog>([&shown](CChangeLog* d) {
        shown = d->text();
        d->okButton()->click();
    });
    trigger(frame, cmd::ViewChangeLog);
    EXPECT_TRUE(shown.startsWith("report.doc\r\n" + QString(52, QChar('-')) + "\r\nid:1\r\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("memo:\r\nreviewed\r\n\r\n"));

    // Check Out writes the focused version; Get Latest Version the newest one.
    prompt.answerFile(QString::fromStdString(home.path("copy")));
    trigger(frame, cmd::CheckOut);
    EXPECT_EQ(readFileBytes(home.path("copy.doc")), "first");
    prompt.answerFile(QString::fromStdString(home.path("latest.doc")));
    trigger(frame, cmd::GetLatestVersion);
    EXPECT_EQ(readFileBytes(home.path("latest.doc")), "second, longer");

    // Delete after the question: the row, the current file and the memo go.
    prompt.answer(Prompt::Answer::Ok);
    trigger(frame, cmd::DeleteFile);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, "Do you sure delete report.doc in repository docs? ");
    EXPECT_EQ(stored("docs").size(), 1u);
    EXPECT_EQ(frame.reportView()->reportModel()->rowCount(), 1);
    EXPECT_EQ(frame.statusPane(2)->text(), "Files Count:1");
    EXPECT_EQ(frame.statusPane(1)->text(), "Current File:");
    EXPECT_EQ(frame.memoView()->memo(), "");
    EXPECT_FALSE(frame.commands()->action(cmd::DeleteFile)->isEnabled());

    // Add Multiple File: the versions the selection names, without memo, counted once.
    const std::string a = home.path("a.txt");
    const std::string b = home.path("b.txt");
    writeFileBytes(a, "a");
    writeFileBytes(b, "");
    prompt.answerFiles({QString::fromStdString(a), QString::fromStdString(b)});
    trigger(frame, cmd::AddMultipleFile);
    EXPECT_EQ(stored("docs").size(), 3u);
    EXPECT_EQ(frame.reportView()->reportModel()->rowCount(), 3);
    EXPECT_EQ(frame.statusPane(2)->text(), "Files Count:3");
}
