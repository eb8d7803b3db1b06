// Tests of the check-in dialog, driven offscreen through its controls.
#include "CStowletDlg.h"
#include "StoreFiles.h"
#include "TempHome.h"

#include "BaselineFiles.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Finds a child widget by type and object name. A missing control fails the test with its name but
// still returns null, so the tests assert the pointers before using them.
template <class T>
T* control(QWidget& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Item texts in display order, so a whole list can be compared at once.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Builds a home with two databases. The default one holds version stores Alpha and zeta and
// baseline base. Docs, named in database.list, holds version store notes and baselines release and
// draft, of which only release lists plan.txt.
class StowletDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs = home.outside("Docs");
        fs::create_directories(docs + "/baseline");
        // A database line is the name, '|', the folder, '|' and CRLF.
        writeFileBytes(home.conf("database.list"), "Docs|" + docs + "|\r\n");
        for (const char* f : {"zeta.cag", "Alpha.cag", "baseline/base.cag"})
            writeFileBytes(home.data() + "/" + f, "");
        for (const char* f : {"notes.cag", "baseline/release.cag", "baseline/draft.cag"})
            writeFileBytes(docs + "/" + f, "");
        // Makes release the one baseline that a check-in of plan.txt can pass.
        ASSERT_EQ(AppendToBaselineList(baseline_list_path(docs, "release"), "plan.txt"), 0);
        // The file checked in by the tests, holding "the plan".
        file = home.document("plan.txt", "the plan");
    }

    TempHome home{{.counter = false}};   // the check-in program creates globalid itself
    std::string docs;
    std::string file;
    // Collects the prompts the dialog raises; the tests read them back in order through
    // messages().
    ScriptedPrompt prompt;
};

TEST_F(StowletDialog, OpensWithTheDefaultsAndChecksInTheChosenRepository)
{
    CStowletDlg dialog(home.home(), file);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Check File into Tessaly");
    // Opening the dialog creates the missing counter file, compared here as raw bytes.
    EXPECT_EQ(readFileBytes(home.conf("globalid")), std::string("\x01\x00\x00\x00", 4));

    auto* path = control<QLabel>(dialog, "IDC_FILE_NAME");
    auto* dataBases = control<QComboBox>(dialog, "IDC_DATABASE_LIST");
    auto* version = control<QRadioButton>(dialog, "IDC_VERSION_REPOSITORY");
    auto* baseline = control<QRadioButton>(dialog, "IDC_BASELINE_REPOSITORY");
    auto* repositories = control<QComboBox>(dialog, "IDC_REPOSITORY_LIST");
    auto* memo = control<QPlainTextEdit>(dialog, "IDC_MEMO");
    auto* watch = control<QCheckBox>(dialog, "IDC_ADD_TO_WATCH_LIST");
    auto* ok = control<QPushButton>(dialog, "IDOK");
    ASSERT_TRUE(path && dataBases && version && baseline && repositories && memo && watch && ok);

    EXPECT_EQ(path->text().toStdString(), file);
    // The default database comes first, then the list's entries in order.
    EXPECT_EQ(items(dataBases), (QStringList{"Default DataBase", "Docs"}));
    EXPECT_EQ(dataBases->currentText(), "Default DataBase");
    EXPECT_TRUE(version->isChecked());
    // Only the default database's version stores are offered; base sits under baseline and is not
    // shown here.
    EXPECT_EQ(items(repositories), (QStringList{"Alpha", "zeta"}));
    EXPECT_EQ(repositories->currentText(), "Alpha");
    EXPECT_TRUE(watch->isChecked());
    EXPECT_TRUE(ok->isDefault());

    // Changing the database reloads the repository list from that database.
    dataBases->setCurrentIndex(dataBases->findText("Docs"));
    EXPECT_EQ(items(repositories), QStringList{"notes"});
    // Choosing baseline reloads the list with the baselines of Docs.
    QTest::mouseClick(baseline, Qt::LeftButton);
    EXPECT_EQ(items(repositories), (QStringList{"draft", "release"}));

    // A file outside the baseline's list is refused and the dialog stays open.
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Error);
    EXPECT_EQ(prompt.messages()[0].text, "The file is not in this baseline's pre-defined files list!");
    EXPECT_TRUE(dialog.isVisible());
    // The refused check-in left draft's data file empty.
    EXPECT_EQ(readFileBytes(docs + "/baseline/draft.cag"), "");

    // release lists plan.txt, so this check-in passes the baseline check.
    repositories->setCurrentIndex(repositories->findText("release"));
    memo->setFocus();
    QTest::keyClicks(memo, "first plan");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Still one prompt: the accepted check-in raised no new one, and the dialog closed.
    EXPECT_EQ(prompt.messages().size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    EXPECT_EQ(readFileBytes(docs + "/baseline/release.cag"), "the plan");
    const std::string cir = readFileBytes(docs + "/baseline/release.cir");
    // The index is the header plus exactly one record.
    ASSERT_EQ(cir.size(), StoreFiles::recordOffset(1));
    // Nine bytes: the eight of the name and the NUL after it. The memo below is likewise its ten
    // bytes and a NUL.
    EXPECT_EQ(cir.substr(StoreFiles::recordOffset(0, DBM_REC_FNAME), 9), std::string("plan.txt", 9));
    // The new counter hands out 1 to this check-in and then stands at 2.
    EXPECT_EQ(le32(cir, StoreFiles::recordOffset(0, DBM_REC_REVISION)), 1);
    EXPECT_EQ(cir.substr(StoreFiles::recordOffset(0, DBM_REC_MEMO), 11), std::string("first plan", 11));
    EXPECT_EQ(home.counter(), 2);
    // The watch box is ticked by default, so a line beginning with the path and '|' was written.
    EXPECT_NE(readFileBytes(home.conf("watch.list")).find(file + "|"), std::string::npos);
}

TEST_F(StowletDialog, TickedWatchBoxOnAnUnlistablePathIsReportedAfterTheCheckIn)
{
    // A '|' in the path keeps it off the watch list, whose lines put '|' after the path.
    const std::string barred = home.document("a|b.txt", "bytes");
    CStowletDlg dialog(home.home(), barred);
    dialog.show();
    auto* watch = control<QCheckBox>(dialog, "IDC_ADD_TO_WATCH_LIST");
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->isChecked());
    // OK with the defaults checks into Alpha of the default database. The check-in succeeds, and
    // only the watch list is refused, in a prompt after it.
    QTest::mouseClick(control<QPushButton>(dialog, "IDOK"), Qt::LeftButton);
    EXPECT_EQ(prompt.messageTexts(),
              QStringList{"The file was checked in, but it was not put on the watch list: its path holds '|' or a line "
                          "end!"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(readFileBytes(home.data() + "/Alpha.cag"), "bytes");
    EXPECT_FALSE(fileExists(home.conf("watch.list")));
}

TEST_F(StowletDialog, MemoHoldsAtMostTheRecordsBytes)
{
    CStowletDlg dialog(home.home(), file);
    auto* memo = control<QPlainTextEdit>(dialog, "IDC_MEMO");
    ASSERT_TRUE(memo);
    // The two bytes of the e-acute would end past the room the memo has, so the limit drops them
    // and the trailing zz, leaving the 2046 letters.
    memo->setPlainText(QString(2046, QChar('a')) + QString::fromUtf8("\xC3\xA9zz"));
    EXPECT_EQ(memo->toPlainText(), QString(2046, QChar('a')));
}

TEST_F(StowletDialog, DamagedCounterGoesOnPastTheStoredRevisionsAndTheUserIsTold)
{
    // Versions up to revision 250, the highest in a baseline of a listed database.
    home.setCounter(250);
    // With 17 in the default database and 250 in Docs, only a search of the listed database finds
    // the highest number, so the repair starts at 251.
    home.addVersion(docs, RepositoryKind::Baseline, "draft", "old.txt", "old");
    home.setCounter(17);
    home.addVersion(home.data(), RepositoryKind::Version, "zeta", "z.txt", "z");

    // Each pass checks a version into Alpha at the repaired number, which then becomes the highest
    // stored. The next damaged counter is therefore repaired one higher: 251, then 252, then 253.
    int32_t next = 251;
    // Zero and negative values are the damaged forms tried.
    for (const int32_t damaged : {0, INT32_MIN, -1}) {
        SCOPED_TRACE(damaged);
        home.setCounter(damaged);
        // Clearing leaves only this pass's prompts, so index 0 is the warning from opening the
        // dialog.
        prompt.clear();
        CStowletDlg dialog(home.home(), file);
        // The warning comes while the dialog is built, before it is shown.
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages()[0].caption, "WARNING!");
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Warning);
        EXPECT_EQ(prompt.messages()[0].text.toStdString(),
                  "The revision counter was damaged: it now goes on at " + std::to_string(next) +
                      ", after the highest revision number stored.");
        // The counter is already rewritten by the time the warning appears.
        EXPECT_EQ(home.counter(), next);

        // The version checked in takes that number, and the next one is past it.
        dialog.show();
        QTest::mouseClick(control<QPushButton>(dialog, "IDOK"), Qt::LeftButton);
        // No prompt beyond the warning: the check-in itself raised none.
        EXPECT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const std::vector<dbm_record> stored = TempHome::records(home.data(), RepositoryKind::Version, "Alpha");
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back().revision_id, next);
        EXPECT_EQ(home.counter(), next + 1);
        ++next;
    }
}

// A listed database on a disk that is not mounted may hold the highest revisions: the start says
// which database keeps the counter from being repaired and what to do, and the check-in is refused
// until a start can read it.
TEST_F(StowletDialog, ADamagedCounterBesideADatabaseOutOfReachIsNotRepaired)
{
    // Away is named in the list, but its folder is never created, so the repair cannot read it.
    const std::string away = home.outside("Away");
    writeFileBytes(home.conf("database.list"), "Docs|" + docs + "|\r\nAway|" + away + "|\r\n");
    home.setCounter(0);

    CStowletDlg dialog(home.home(), file);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    // The message names the database, its folder and the system's reason for the failed read.
    EXPECT_EQ(prompt.messages()[0].text.toStdString(),
              "The revision counter is damaged and cannot be repaired! The database Away in " + away +
                  " cannot be read: No such file or directory. Make it readable, or remove it from the database "
                  "list, then start again.");

    dialog.show();
    QTest::mouseClick(control<QPushButton>(dialog, "IDOK"), Qt::LeftButton);
    // The OK click adds a second prompt that refuses the check-in.
    ASSERT_EQ(prompt.messages().size(), 2);
    EXPECT_EQ(prompt.messages()[1].text,
              "The revision counter is damaged: it is repaired at a start that can read every listed database!");
    EXPECT_TRUE(dialog.isVisible());
    // The counter stays at the damaged value: nothing was repaired or handed out.
    EXPECT_EQ(home.counter(), 0);
}

TEST_F(StowletDialog, NoDataBaseIsRefused)
{
    // Hiding the default database and emptying the list leaves nothing to choose.
    writeFileBytes(home.conf("config.ini"), "[Global]\r\nshow_default_database=0\r\n");
    writeFileBytes(home.conf("database.list"), "");
    CStowletDlg dialog(home.home(), file);
    dialog.show();
    auto* dataBases = control<QComboBox>(dialog, "IDC_DATABASE_LIST");
    auto* repositories = control<QComboBox>(dialog, "IDC_REPOSITORY_LIST");
    ASSERT_TRUE(dataBases && repositories);
    EXPECT_EQ(dataBases->count(), 0);
    EXPECT_EQ(repositories->count(), 0);
    QTest::mouseClick(control<QPushButton>(dialog, "IDOK"), Qt::LeftButton);
    // The refusal is the only prompt, and the dialog stays open.
    EXPECT_EQ(prompt.messageTexts(), QStringList{"No database is selected!"});
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
