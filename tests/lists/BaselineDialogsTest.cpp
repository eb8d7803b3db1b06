// Offscreen tests of Edit BaseLine File List, Input File Name, Lock and UnLock with scripted answers.
#include "BaselineCommands.h"
#include "BaselineFiles.h"
#include "CBaseLineFile.h"
#include "CInputFileName.h"
#include "CMyTabCtrl.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Answers the name dialog from a queue; an empty optional cancels it.
struct NameScript {
    // Answers are used front first. An empty optional stands for Cancel and an empty QString for
    // OK with nothing typed. There must be one entry for each time the dialog asks.
    std::deque<std::optional<QString>> answers;
    // Counts the questions, so a test can check that cancelled or empty answers were still asked
    // for.
    int asked = 0;
    // The returned lambda captures this, so the NameScript must outlive the dialog that holds the
    // asker.
    CBaseLineFile::NameAsker asker()
    {
        return [this](QWidget*) {
            ++asked;
            std::optional<QString> next = answers.front();
            answers.pop_front();
            return next;
        };
    }
};

// Before each test, SetUp creates the baseline folder inside the temporary database. base() is the
// store of baseline "release", and the tests read back from prompt every message a dialog showed.
class BaselineDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ::mkdir(baseline_folder(db.path()).c_str(), 0777); }

    std::string base() const { return baseline_folder(db.path()) + "/release"; }
    // Appends one record with file name fname to the release baseline store and returns the id it
    // was given; the other arguments are fixed.
    int32_t addVersion(const char* fname)
    {
        mylib_dbm store(base().c_str());
        int32_t revision = 1;
        dbm_record out;
        EXPECT_EQ(DBM_OK, store.appendrecord("x", 1, fname, "", &out, revision));
        return out.id;
    }
    // Counts the records fetchrecord returns, so a test can see whether a deletion removed exactly
    // one.
    size_t liveVersions()
    {
        mylib_dbm store(base().c_str());
        std::vector<dbm_record> records;
        store.fetchrecord(records);
        return records.size();
    }
    static void selectRow(QTableWidget* list, int row) { list->selectRow(row); }

    TempDir db;
    ScriptedPrompt prompt;
    NameScript script;
};

// OK accepts and keeps the typed text. Cancel rejects and drops the text even though something was
// typed.
TEST(InputFileName, OkKeepsTheTypedTextAndCancelDropsIt)
{
    CInputFileName dialog;
    EXPECT_EQ(QStringLiteral("Input File Name"), dialog.windowTitle());
    dialog.nameEdit()->setText(QStringLiteral("report.doc"));
    dialog.okButton()->click();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(QStringLiteral("report.doc"), dialog.inputName());

    CInputFileName cancelled;
    cancelled.nameEdit()->setText(QStringLiteral("notes.txt"));
    cancelled.cancelButton()->click();
    EXPECT_EQ(QDialog::Rejected, cancelled.result());
    EXPECT_TRUE(cancelled.inputName().isEmpty());
}

// Rows show stems without line ends, and the list file ends each stem with "\r\r\n". Of the four
// adds, only the one with the same stem shows a message, while Cancel and an empty name add
// nothing silently.
TEST_F(BaselineDialogTest, AddDeleteRoundTripKeepsFileRowsAndStoreInStep)
{
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "release"), "old\r\r\n"));
    // This is the version the deletion of row "report" should remove; its id must come back in
    // versionDeleted.
    const int32_t reportId = addVersion("report.doc");
    // The stem "rep" is a prefix of "report", so this version checks that deletion matches stems
    // exactly.
    addVersion("rep.doc");

    CBaseLineFile dialog(db.path(), QStringLiteral("release"));
    dialog.setNameAsker(script.asker());
    EXPECT_EQ(QStringLiteral("Edit BaseLine File List"), dialog.windowTitle());
    EXPECT_EQ(QStringList{QStringLiteral("old")}, dialog.rows());   // no line end in the row

    script.answers = {QStringLiteral("report.doc"), QStringLiteral("report.txt"), std::nullopt, QString()};
    dialog.addButton()->click();
    EXPECT_EQ((QStringList{QStringLiteral("old"), QStringLiteral("report")}), dialog.rows());
    dialog.addButton()->click();   // same stem
    dialog.addButton()->click();   // cancelled
    dialog.addButton()->click();   // nothing typed
    EXPECT_EQ(4, script.asked);
    ASSERT_EQ(1, prompt.messages().size());
    EXPECT_EQ(QStringLiteral("ERROR!"), prompt.messages()[0].caption);
    EXPECT_EQ(QStringLiteral("The file is already in baseline file list!"), prompt.messages()[0].text);
    EXPECT_EQ(Prompt::Icon::Error, prompt.messages()[0].icon);
    EXPECT_EQ((QStringList{QStringLiteral("old"), QStringLiteral("report")}), dialog.rows());
    EXPECT_EQ("old\r\r\nreport\r\r\n", readFileBytes(dialog.listPath()));

    // Delete with nothing selected does nothing.
    QSignalSpy deleted(&dialog, &CBaseLineFile::versionDeleted);
    // With no row selected, Delete must change neither the rows nor the file.
    dialog.list()->clearSelection();
    dialog.deleteButton()->click();
    EXPECT_EQ(2, dialog.list()->rowCount());

    selectRow(dialog.list(), 1);
    dialog.deleteButton()->click();
    EXPECT_EQ(QStringList{QStringLiteral("old")}, dialog.rows());
    EXPECT_EQ("old\r\r\n", readFileBytes(dialog.listPath()));
    // One deletion emits one signal carrying the database path, the baseline name and the deleted
    // record's id.
    ASSERT_EQ(1, deleted.count());
    EXPECT_EQ(QString::fromStdString(db.path()), deleted[0][0].toString());
    EXPECT_EQ(QStringLiteral("release"), deleted[0][1].toString());
    EXPECT_EQ(reportId, deleted[0][2].value<qint32>());
    EXPECT_EQ(1u, liveVersions());   // rep.doc stays

    // A row that was read at opening is removed just the same, exactly.
    selectRow(dialog.list(), 0);
    dialog.deleteButton()->click();
    EXPECT_TRUE(dialog.rows().isEmpty());
    EXPECT_EQ("", readFileBytes(dialog.listPath()));
    EXPECT_EQ(1, deleted.count());
    EXPECT_EQ(1, prompt.messages().size());

    // Reopened, the dialog shows what was written.
    script.answers = {QStringLiteral("plan.v2.xls")};
    dialog.addButton()->click();
    CBaseLineFile reopened(db.path(), QStringLiteral("release"));
    EXPECT_EQ(QStringList{QStringLiteral("plan.v2")}, reopened.rows());
}

// The list was read when the dialog was built and is then turned into a folder. The failed rewrite
// must keep the row and the stored version and show one message.
TEST_F(BaselineDialogTest, ADeleteThatCannotRewriteTheListKeepsTheRow)
{
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "release"), "report\r\r\n"));
    addVersion("report.doc");
    CBaseLineFile dialog(db.path(), QStringLiteral("release"));
    // The list becomes a folder after it was read: it can no longer be rewritten.
    ASSERT_EQ(0, ::unlink(dialog.listPath().c_str()));
    ASSERT_EQ(0, ::mkdir(dialog.listPath().c_str(), 0777));

    selectRow(dialog.list(), 0);
    dialog.deleteButton()->click();
    EXPECT_EQ(QStringList{QStringLiteral("report")}, dialog.rows());
    EXPECT_EQ(1u, liveVersions());
    ASSERT_EQ(1, prompt.messages().size());
    EXPECT_EQ(QStringLiteral("The baseline file list can not be opened!"), prompt.messages()[0].text);
}

// Without setNameAsker, Add opens a real modal CInputFileName. The zero-time single shot runs
// inside that modal's event loop, fills it in and presses OK; if no modal is up, answered stays
// false.
TEST_F(BaselineDialogTest, AddAsksWithTheInputFileNameDialog)
{
    CBaseLineFile dialog(db.path(), QStringLiteral("release"));
    bool answered = false;
    QTimer::singleShot(0, [&answered] {
        auto* input = qobject_cast<CInputFileName*>(QApplication::activeModalWidget());
        if (!input)
            return;
        input->nameEdit()->setText(QStringLiteral("minutes.doc"));
        input->okButton()->click();
        answered = true;
    });
    dialog.addButton()->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ(QStringList{QStringLiteral("minutes")}, dialog.rows());
}

// selectedBaseline gives null with no current item and with the root item; only a child of the
// root counts. Locking creates the lock file and shows the Locked image, and unlocking shows Open
// or Closed depending on the open item.
TEST_F(BaselineDialogTest, LockAndUnLockShowTheLockFilesState)
{
    CMyTabCtrl page(1, QStringLiteral("Projects"), db.path());
    page.setCurrentIndex(1);
    CVersionTreeView* tree = page.baselineTree();
    tree->setRepositories({RepoNode{"release", {}}});
    EXPECT_EQ(nullptr, BaselineCommands::selectedBaseline(&page));
    tree->setCurrentItem(tree->rootItem());
    EXPECT_EQ(nullptr, BaselineCommands::selectedBaseline(&page));

    QTreeWidgetItem* item = tree->rootItem()->child(0);
    tree->setCurrentItem(item);
    ASSERT_EQ(item, BaselineCommands::selectedBaseline(&page));
    const std::string lockFile = baseline_lock_path(db.path(), "release");

    EXPECT_TRUE(BaselineCommands::setLocked(nullptr, tree, item, true).locked);
    EXPECT_TRUE(fileExists(lockFile));
    EXPECT_EQ(CVersionTreeView::Image::Locked, tree->imageOf(item));

    // UnLock of the open baseline shows it open again, as it is.
    tree->setOpenItem(item);
    EXPECT_FALSE(BaselineCommands::setLocked(nullptr, tree, item, false).locked);
    EXPECT_FALSE(fileExists(lockFile));
    EXPECT_EQ(CVersionTreeView::Image::Open, tree->imageOf(item));
    tree->setOpenItem(nullptr);
    EXPECT_EQ(CVersionTreeView::Image::Closed, tree->imageOf(item));
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// With the baseline folder removed, no lock file can be written. The result carries a nonzero
// error and locked false, the image stays Closed, and one message names the baseline.
TEST_F(BaselineDialogTest, AFailedLockIsShownAndTheImageStaysUnlocked)
{
    CMyTabCtrl page(1, QStringLiteral("Projects"), db.path());
    CVersionTreeView* tree = page.baselineTree();
    tree->setRepositories({RepoNode{"release", {}}});
    QTreeWidgetItem* item = tree->rootItem()->child(0);
    // rmdir succeeds only because no store was created in the folder by this test.
    ASSERT_EQ(0, ::rmdir(baseline_folder(db.path()).c_str()));

    const BaselineLockResult result = BaselineCommands::setLocked(nullptr, tree, item, true);
    EXPECT_NE(0, result.error);
    EXPECT_FALSE(result.locked);
    EXPECT_EQ(CVersionTreeView::Image::Closed, tree->imageOf(item));
    ASSERT_EQ(1, prompt.messages().size());
    EXPECT_EQ(QStringLiteral("Can not lock baseline release!"), prompt.messages()[0].text);
}

}  // namespace
