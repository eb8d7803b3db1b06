// Tests of View File, Add Memo, Find and Move as the main window runs them, with scripted dialogs.
#include "VersionViewCommands.h"

#include "BaselineFiles.h"
#include "CInputMemo.h"
#include "CReportView.h"
#include "DesktopOpener.h"
#include "FakeDesktopOpener.h"
#include "ScriptedPrompt.h"
#include "RepositoryHome.h"
#include "UnusableCounters.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

// SetUp stores b.doc, c.doc and a.doc in docs as ids 1, 2 and 3, plus one version in archive. It
// fills the report, then swaps the opener and the memo dialog for lambdas that record their calls.
class VersionViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored in this order; the report shows them by file name, descending.
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "b.doc", "bee", "plan one");
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "c.doc", "sea", "nothing here");
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "a.doc", "ay", "plan two");
        t.addVersion(t.data(), RepositoryKind::Version, "archive", "old.doc", "old", "");
        reload();

        // Reads the file's bytes when it is opened, so a test sees what the file held at that
        // moment.
        commands.setOpener([this](const QString& path) {
            opened << path;
            openedBytes = readFileBytes(path.toStdString());
            return true;
        });
        // Records the text the dialog was given. It returns typedMemo, or the unchanged initial
        // text when typedMemo is empty, which stands for Esc.
        commands.setMemoDialog([this](QWidget*, const QString& initial) {
            memoDialogInitial << initial;
            return typedMemo ? *typedMemo : initial;
        });
    }

    // Reopens docs and refills the report; a version added after SetUp is only listed once this
    // runs.
    void reload()
    {
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
        report.setEntries(t.repository().records);
    }
    // File names in report row order, which is the shown order and not the storage order.
    std::vector<std::string> fileNamesInReport() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < report.reportModel()->rowCount(); ++row)
            out.push_back(report.reportModel()->rowAt(row)->fileName.toStdString());
        return out;
    }

    // The frame's side: the open repository, the report, the memo and the status panes.
    CommandHost host()
    {
        CommandHost host;
        // The repository is read through a lambda on every call, so a reopened repository is seen.
        host.repository = [this] { return &t.repository(); };
        host.report = &report;
        host.home = t.home();
        host.setMemo = [this](const QString& memo) { shownMemo = memo; };
        host.setStatus = [this](StatusField field, const QString& value) {
            // Panes are keyed by the field's number and hold status_text's result; for example,
            // key 2 becomes "Files Count:4" after the memo test's rebuild.
            panes[static_cast<int>(field)] = status_text(field, value);
        };
        return host;
    }

    // t and report are declared before commands, whose initializer calls host() and so uses report
    // and t.home().
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    CReportView report;
    VersionViewCommands commands{host()};
    ScriptedPrompt prompt;
    QStringList opened;
    std::string openedBytes;
    QString shownMemo = "untouched";
    std::map<int, QString> panes;
    std::optional<QString> typedMemo;   // nullopt: the memo dialog is closed with Esc
    QStringList memoDialogInitial;
};

}  // namespace

TEST_F(VersionViewCommandsTest, ViewFileOpensTheFreshFileOnce)
{
    // With no row focused, View File ends with NoVersion and opens nothing.
    EXPECT_EQ(commands.viewFile().extract.status, VersionViewer::Status::NoVersion);   // no focused row
    EXPECT_TRUE(opened.isEmpty());

    // Record 2 is c.doc: it is written to temp/c.doc with its bytes "sea" and opened exactly once,
    // with no message.
    ASSERT_TRUE(report.focusRecord(2));
    const VersionViewCommands::ViewOutcome outcome = commands.viewFile();
    EXPECT_EQ(outcome.extract.status, VersionViewer::Status::Ok);
    EXPECT_TRUE(outcome.opened);
    ASSERT_EQ(opened, QStringList{QString::fromStdString(t.home().temp() + "/c.doc")});
    EXPECT_EQ(openedBytes, "sea");
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionViewCommandsTest, ViewFileNeverOpensAStaleOrRefusedFile)
{
    // A version named ".." is stored as record 4. It is refused with BadName and one error that
    // quotes the name, and nothing is opened.
    t.addVersion(t.data(), RepositoryKind::Version, "docs", "..", "x", "");
    reload();
    ASSERT_TRUE(report.focusRecord(4));
    EXPECT_EQ(commands.viewFile().extract.status, VersionViewer::Status::BadName);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, "The file name \"..\" cannot be used to view the file!");

    // The desktop could not open it: said so.
    prompt.clear();
    // The opener reports failure, so opened is false and one message names the temp path.
    commands.setOpener([](const QString&) { return false; });
    ASSERT_TRUE(report.focusRecord(1));
    EXPECT_FALSE(commands.viewFile().opened);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text.toStdString(), "The file " + t.home().temp() + "/b.doc cannot be opened!");

    // An earlier file of the same name stays unopened when the version cannot be written.
    prompt.clear();
    opened.clear();
    commands.setOpener([this](const QString& path) { opened << path; return true; });
    // An older c.doc is already in temp, and the store's bytes are cut to 4.
    writeFileBytes(t.home().temp() + "/c.doc", "stale");
    ASSERT_EQ(::truncate((t.data() + "/docs.cag").c_str(), 4), 0);   // c.doc's bytes are cut short
    ASSERT_TRUE(report.focusRecord(2));
    EXPECT_EQ(commands.viewFile().extract.status, VersionViewer::Status::ExtractFailed);
    EXPECT_TRUE(opened.isEmpty());
    // The failed extraction neither opens nor overwrites the old file, and shows one error.
    EXPECT_EQ(readFileBytes(t.home().temp() + "/c.doc"), "stale");
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
}

TEST_F(VersionViewCommandsTest, DefaultOpenerIsTheDesktopOpener)
{
    // plain has no opener set, so it uses the installed DesktopOpener.
    VersionViewCommands plain(host());
    QStringList targets;
    int result = DesktopOpener::Opened;
    // The installed launcher captures result by reference, so changing result changes what the
    // next call sees.
    DesktopOpener::install([&](const QString& target) { targets << target; return result; });
    ASSERT_TRUE(report.focusRecord(1));
    EXPECT_TRUE(plain.viewFile().opened);
    EXPECT_EQ(targets, QStringList{QString::fromStdString(t.home().temp() + "/b.doc")});

    // A failure to start the opener is a failure to view, shown with its cause.
    result = DesktopOpener::CannotStart;
    EXPECT_FALSE(plain.viewFile().opened);
    // The launcher is reset right after the failing view, and before the message is checked.
    DesktopOpener::install({});
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text.toStdString(),
              "The file " + t.home().temp() + "/b.doc cannot be opened: the desktop opener xdg-open cannot be started!");
}

TEST_F(VersionViewCommandsTest, DesktopOpenerEndingWithAFailureIsShownWhenItEnds)
{
    VersionViewCommands plain(host());
    // A desktop opener that starts but ends in failure with the given output.
    FakeDesktopOpener opener(3, "xdg-open: no method available for opening it");
    ASSERT_TRUE(report.focusRecord(1));
    const std::string path = t.home().temp() + "/b.doc";
    // The view counts as opened because the opener started. The failure only shows up as a message
    // later, so QTRY waits up to 10000 ms for it.
    EXPECT_TRUE(plain.viewFile().opened);
    QTRY_COMPARE_WITH_TIMEOUT(prompt.messages().size(), 1, 10000);
    EXPECT_EQ(opener.target(), path);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text.toStdString(),
              "The file " + path +
                  " cannot be opened: no program to open it was found (xdg-open: no method available for opening it)!");
}

TEST_F(VersionViewCommandsTest, AddMemoStoresTheTextAndRebuildsTheReport)
{
    // d.doc is stored without calling reload. After Add Memo rebuilds the report from the store,
    // it appears first in descending name order.
    t.addVersion(t.data(), RepositoryKind::Version, "docs", "d.doc", "dee", "added by the check-in program");
    ASSERT_TRUE(report.focusRecord(3));
    typedMemo = QStringLiteral("plan three, reviewed");
    // Record 3 is a.doc: the dialog is shown its old memo, the new text is stored at index 2 and
    // shown, and the focus stays on id 3.
    EXPECT_EQ(commands.addMemo(), VersionMemo::Status::Ok);
    EXPECT_EQ(memoDialogInitial, QStringList{"plan two"});
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs")[2].memo,
                 "plan three, reviewed");
    EXPECT_EQ(shownMemo, "plan three, reviewed");
    EXPECT_EQ(fileNamesInReport(), (std::vector<std::string>{"d.doc", "c.doc", "b.doc", "a.doc"}));
    EXPECT_EQ(report.focusedRecordId(), 3);
    EXPECT_EQ(panes[2], "Files Count:4");

    // Esc keeps the memo: the same text is written again.
    typedMemo.reset();
    EXPECT_EQ(commands.addMemo(), VersionMemo::Status::Ok);
    EXPECT_EQ(memoDialogInitial.last(), "plan three, reviewed");
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs")[2].memo,
                 "plan three, reviewed");
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionViewCommandsTest, AddMemoInALockedBaselineAsksNothing)
{
    t.addVersion(t.data(), RepositoryKind::Baseline, "release", "r.doc", "r", "as released");
    t.open("Default DataBase", t.data(), RepositoryKind::Baseline, "release");
    report.setEntries(t.repository().records);
    ASSERT_EQ(LockBaseline(t.data(), "release"), 0);
    ASSERT_TRUE(report.focusRecord(1));
    typedMemo = QStringLiteral("changed");
    // The lock is checked before the dialog opens: the dialog is never shown, one message is
    // raised and the memo is unchanged.
    EXPECT_EQ(commands.addMemo(), VersionMemo::Status::Locked);
    EXPECT_TRUE(memoDialogInitial.isEmpty());
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, "The baseline repository release has been locked!");
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Baseline, "release")[0].memo, "as released");
}

TEST_F(VersionViewCommandsTest, FindFollowsStoringOrderNotTheShownOrderAndKeepsKindsApart)
{
    // The keyword dialog answers "plan" once and returns nullopt after that.
    QStringList answers{"plan"};
    commands.setKeywordDialog([&](QWidget*) -> std::optional<QString> {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    });
    // Shown: c.doc, b.doc, a.doc. Stored: b.doc (1), c.doc (2), a.doc (3).
    EXPECT_EQ(commands.find(RepositoryKind::Version, false).id, 1);
    EXPECT_EQ(report.focusedRecordId(), 1);
    EXPECT_EQ(report.focusedFileName(), "b.doc");
    EXPECT_EQ(commands.find(RepositoryKind::Version, true).id, 3);
    EXPECT_EQ(report.focusedFileName(), "a.doc");   // the focus moved down past c.doc
    EXPECT_EQ(commands.find(RepositoryKind::Version, true).index, -1);
    EXPECT_EQ(report.focusedFileName(), "a.doc");

    // The other kind has its own state: Find Next there asks for a keyword (cancelled here).
    const MemoFinder::Outcome other = commands.find(RepositoryKind::Baseline, true);
    EXPECT_TRUE(other.asked);
    EXPECT_EQ(commands.findStates().of(RepositoryKind::Version).keyword, "plan");
    EXPECT_EQ(commands.findStates().of(RepositoryKind::Version).pos, 3);
    EXPECT_EQ(commands.findStates().of(RepositoryKind::Baseline).keyword, "");
}

TEST_F(VersionViewCommandsTest, MoveTakesTheVersionOutOfTheReport)
{
    const std::string projects = t.makeDatabase("projects");
    const std::vector<MoveDataBase> dataBases{{"Default DataBase", t.data(), true}, {"projects", projects, true}};
    CMoveFile::Request seen;
    // Records the request the dialog was given, and answers with archive in the same database.
    commands.setMoveDialog([&](QWidget*, const CMoveFile::Request& request) -> std::optional<MoveTarget> {
        seen = request;
        return MoveTarget{RepositoryKind::Version, "Default DataBase", t.data(), "archive"};
    });
    ASSERT_TRUE(report.focusRecord(2));
    EXPECT_EQ(commands.moveFile(dataBases), VersionMover::Status::Ok);
    EXPECT_EQ(seen.srcRepository, "docs");
    EXPECT_EQ(seen.versionName, "c.doc");
    EXPECT_EQ(seen.srcDataBase, "Default DataBase");
    EXPECT_EQ(seen.dataBases.size(), 2u);

    // The moved c.doc leaves the report. The count pane shows 2, the current-file pane is emptied
    // and the memo pane is cleared.
    EXPECT_EQ(fileNamesInReport(), (std::vector<std::string>{"b.doc", "a.doc"}));
    EXPECT_EQ(panes[2], "Files Count:2");
    EXPECT_EQ(panes[1], "Current File:");
    EXPECT_EQ(shownMemo, "");
    EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "archive").size(), 2u);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionViewCommandsTest, AFailedOrRefusedMoveLeavesEverythingAsItWas)
{
    const std::string gone = t.makeDatabase("gone");
    std::filesystem::remove_all(gone);
    // The vault baseline is locked without any versions in it.
    ASSERT_EQ(LockBaseline(t.data(), "vault"), 0);
    std::optional<MoveTarget> next;
    commands.setMoveDialog([&](QWidget*, const CMoveFile::Request&) { return next; });
    ASSERT_TRUE(report.focusRecord(2));

    // A failure, two refusals and a Cancel, each run with an empty database list.
    const std::pair<std::optional<MoveTarget>, VersionMover::Status> cases[] = {
        {MoveTarget{RepositoryKind::Version, "Gone", gone, "archive"}, VersionMover::Status::MoveFailed},
        {MoveTarget{RepositoryKind::Baseline, "Default DataBase", t.data(), "vault"},
         VersionMover::Status::TargetLocked},
        {MoveTarget{RepositoryKind::Baseline, "Default DataBase", t.data(), "unlisted"},
         VersionMover::Status::NotInList},
        {std::nullopt, VersionMover::Status::NoTarget},   // Cancel
    };
    for (const auto& [target, status] : cases) {
        prompt.clear();
        next = target;
        EXPECT_EQ(commands.moveFile({}), status);
        // The failure and each refusal raise one message, while Cancel raises none.
        EXPECT_EQ(prompt.messages().size(), target ? 1 : 0);
        // Each case leaves the report, the focus, the source store and the status panes unchanged;
        // setStatus is never called.
        EXPECT_EQ(fileNamesInReport(), (std::vector<std::string>{"c.doc", "b.doc", "a.doc"}));
        EXPECT_EQ(report.focusedRecordId(), 2);
        EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs").size(), 3u);
        EXPECT_TRUE(panes.empty());
    }
    // None of these cases uses prompt.calls().
    EXPECT_EQ(prompt.calls().size(), 0);
}

TEST_F(VersionViewCommandsTest, ACounterThatHandsOutNoNumberIsNamedAndNothingMoves)
{
    commands.setMoveDialog([&](QWidget*, const CMoveFile::Request&) -> std::optional<MoveTarget> {
        return MoveTarget{RepositoryKind::Version, "Default DataBase", t.data(), "archive"};
    });
    ASSERT_TRUE(report.focusRecord(2));
    // Each entry pairs a counter value with the message it must produce.
    for (const UnusableCounter& c : kUnusableCounters) {
        SCOPED_TRACE(c.counter);
        t.setCounter(c.counter);
        prompt.clear();
        // The move is refused with CounterUnreadable and exactly that message. Nothing moves, and
        // the counter is left as it was set.
        EXPECT_EQ(commands.moveFile({}), VersionMover::Status::CounterUnreadable);
        EXPECT_EQ(prompt.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(fileNamesInReport(), (std::vector<std::string>{"c.doc", "b.doc", "a.doc"}));
        EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs").size(), 3u);
        EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "archive").size(), 1u);
        EXPECT_EQ(t.counter(), c.counter);
    }
}

// The real dialog, driven while it runs modally: moving into another database.
TEST_F(VersionViewCommandsTest, MoveAcrossDatabasesThroughTheDialog)
{
    const std::string projects = t.makeDatabase("projects");
    // projects holds only the inbox repository, and that is where the version lands.
    t.addVersion(projects, RepositoryKind::Version, "inbox", "x.doc", "x", "");
    commands.setMoveDialog(&VersionViewCommands::runMoveDialog);
    ASSERT_TRUE(report.focusRecord(3));
    // The zero-delay timer is queued before moveFile and fires inside the modal dialog's event
    // loop, where it picks projects and clicks OK.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CMoveFile*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->dataBaseCombo()->setCurrentIndex(dialog->dataBaseCombo()->findText("projects"));
        dialog->okButton()->click();
    });
    EXPECT_EQ(commands.moveFile({{"Default DataBase", t.data(), true}, {"projects", projects, true}}),
              VersionMover::Status::Ok);
    const auto moved = RepositoryHome::records(projects, RepositoryKind::Version, "inbox");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_STREQ(moved[1].fname, "a.doc");
    EXPECT_STREQ(moved[1].memo, "plan two");
    // a.doc, with its memo, becomes the second record of inbox and leaves the report.
    EXPECT_EQ(fileNamesInReport(), (std::vector<std::string>{"c.doc", "b.doc"}));
}

// The real memo dialog: OK takes the typed text, Esc keeps the memo.
TEST_F(VersionViewCommandsTest, AddMemoThroughTheMemoDialog)
{
    commands.setMemoDialog(&VersionViewCommands::runMemoDialog);
    ASSERT_TRUE(report.focusRecord(1));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CInputMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The real dialog opens with the record's current memo, and OK stores the edited text.
        EXPECT_EQ(dialog->memoEdit()->toPlainText(), "plan one");
        dialog->memoEdit()->setPlainText(QStringLiteral("plan one, approved"));
        dialog->okButton()->click();
    });
    EXPECT_EQ(commands.addMemo(), VersionMemo::Status::Ok);
    EXPECT_EQ(t.repository().memo(1), "plan one, approved");

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CInputMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->memoEdit()->setPlainText(QStringLiteral("typed, then Esc"));
        // reject discards the typed text, so the stored and shown memo stay "plan one, approved".
        dialog->reject();
    });
    EXPECT_EQ(commands.addMemo(), VersionMemo::Status::Ok);
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs")[0].memo,
                 "plan one, approved");
    EXPECT_EQ(shownMemo, "plan one, approved");
}
