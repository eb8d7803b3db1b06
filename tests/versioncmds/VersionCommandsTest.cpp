// Tests of the version commands' flows over a temporary home, with scripted boxes and dialogs.
#include "VersionCommands.h"

#include "BaselineFiles.h"
#include "CInputMemo.h"
#include "CReportView.h"
#include "FileDialogs.h"
#include "RevisionCounter.h"
#include "ScriptedPrompt.h"
#include "VersionActions.h"
#include "RepositoryHome.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UnusableCounters.h"
#include "WatchList.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// ScriptedDialogs replaces the memo and change-log dialogs for the fixture. inputMemo hands out
// queued answers in order and counts its calls. showChangeLog keeps every text it is given. Tests
// can then check whether a command reached the memo step and what log text it built.
class ScriptedDialogs : public VersionDialogs {
public:
    MemoAnswer inputMemo(QWidget*) override
    {
        ++memoCalls;
        // With nothing queued, a value-initialized MemoAnswer is returned, so a command that asks
        // for more memos than were queued still goes on.
        if (memos.empty())
            return {};
        MemoAnswer a = memos.front();
        memos.pop_front();
        return a;
    }
    void showChangeLog(QWidget*, const QString& text) override { logs.append(text); }

    std::deque<MemoAnswer> memos;
    // Calls served from an empty queue are counted too, so a count of zero proves the memo step
    // was never reached.
    int memoCalls = 0;
    QStringList logs;
};

// Converts test paths to QString for the scripted prompt answers and for comparing message texts.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

class VersionCommandsTest : public ::testing::Test {
protected:
    // VersionCommands takes ownership of the scripted dialogs. The fixture keeps only a raw
    // pointer for queueing memos and reading logs, and that pointer is valid only while commands
    // holds the dialogs.
    VersionCommandsTest()
    {
        FileDialogs::forgetAll();   // each test starts with dialogs that remember no folder
        auto dialogs = std::make_unique<ScriptedDialogs>();
        scripted = dialogs.get();
        commands = std::make_unique<VersionCommands>(host(), std::move(dialogs));
    }

    // Each callback writes into a fixture field, so tests read panes, memo and counter directly
    // instead of looking at a window.
    CommandHost host()
    {
        CommandHost host;
        host.home = h.home();
        // The repository is looked up on every call rather than captured once. Before open, and
        // whenever the home's repository has no store, commands get null and treat nothing as
        // open.
        host.repository = [this]() -> OpenRepository* { return h.repository().store ? &h.repository() : nullptr; };
        host.report = &report;
        // The StatusField value is used directly as the index into panes and paneWrites, so it
        // must be 0, 1 or 2. Counting writes lets a test tell an untouched pane from one rewritten
        // with the same text.
        host.setStatus = [this](StatusField field, const QString& value) {
            const int pane = static_cast<int>(field);
            panes[pane] = status_text(field, value);
            ++paneWrites[pane];
        };
        host.setMemo = [this](const QString& text) { memo = text; };
        // Holds the last next-revision value the commands reported. h.counter() reads the counter
        // file instead, and tests compare the two.
        host.revisionCounterChanged = [this](int32_t next) { counter = next; };
        return host;
    }

    // Opens a repository and shows its rows, as a load does.
    OpenRepository& open(const std::string& name, RepositoryKind kind = RepositoryKind::Version)
    {
        // Filling the report from the fetched records is what lets rowCount and focusFirstOf see
        // the rows that a load would show.
        OpenRepository& repo = h.open(name, kind);
        report.setEntries(repo.records);
        return repo;
    }

    // Adds a version through Add File with a scripted file and memo.
    void addFile(const std::string& path, const QString& memoText = {}, bool watch = false)
    {
        prompt.answerFile(q(path));
        scripted->memos.push_back({memoText, watch});
        commands->addFile();
    }

    int rowCount() const { return report.reportModel()->rowCount(); }
    // Searches the in-memory records of the open repository in their stored order and focuses the
    // first one whose fname matches. It returns that record's id. With no match it adds a failure
    // and returns 0.
    int focusFirstOf(const std::string& fileName)
    {
        for (const dbm_entry& r : h.repository().records)
            if (fileName == r.fname) {
                EXPECT_TRUE(report.focusRecord(r.id));
                return r.id;
            }
        ADD_FAILURE() << fileName;
        return 0;
    }

    RepositoryHome h;
    CReportView report;
    ScriptedPrompt prompt;
    ScriptedDialogs* scripted = nullptr;
    std::unique_ptr<VersionCommands> commands;
    QString panes[3];
    int paneWrites[3] = {0, 0, 0};
    // Starts as "unchanged" so that a command that never calls setMemo can be told apart from one
    // that sets the memo to empty.
    QString memo = "unchanged";
    int32_t counter = 0;
};

}  // namespace

TEST_F(VersionCommandsTest, AddFileStoresTheVersionWithMemoAndWatchLine)
{
    open("docs");
    // With the counter at 7, the add stores revision 7, writes 8 back to the counter file and
    // reports 8 through revisionCounterChanged.
    h.setCounter(7);
    const std::string path = h.document("report.doc", "draft");
    addFile(path, "the first draft", true);

    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messageTexts().join("|").toStdString();
    EXPECT_EQ(scripted->memoCalls, 1);
    const std::vector<dbm_record> stored = h.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0].memo, "the first draft");
    EXPECT_EQ(stored[0].revision_id, 7);
    EXPECT_EQ(h.counter(), 8);
    EXPECT_EQ(counter, 8);
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(report.reportModel()->rowAt(0)->fileName, "report.doc");
    EXPECT_EQ(report.reportModel()->rowAt(0)->revision, 7);
    EXPECT_EQ(panes[2], "Files Count:1");
    // Adding a file leaves the memo pane untouched.
    EXPECT_EQ(memo, "unchanged");
    const std::vector<WatchEntry> watched = read_watch_list(h.watchList());
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].path, path);
}

TEST_F(VersionCommandsTest, AddFileWithTheWatchBoxOnAnUnlistablePathSaysSoAfterStoringIt)
{
    open("docs");
    // Each name holds a character the watch list can't carry. Both watch settings are run, so the
    // message must appear only when the box was checked.
    for (const char* name : {"a|b.doc", "two\nlines.doc"}) {
        for (bool watch : {true, false}) {
            SCOPED_TRACE(std::string(name) + (watch ? " watched" : " not watched"));
            // The prompt is cleared each round, so messageTexts holds only the messages of this
            // add.
            prompt.clear();
            const size_t before = h.stored().size();
            addFile(h.document(name, "draft"), "memo", watch);
            EXPECT_EQ(h.stored().size(), before + 1);
            EXPECT_STREQ(h.stored().back().fname, name);
            EXPECT_EQ(prompt.messageTexts(),
                      watch ? QStringList{"The file was checked in, but it was not put on the watch list: its path "
                                          "holds '|' or a line end!"}
                            : QStringList{});
            // After all four adds, the watch list file has still never been created, even though
            // each file was stored.
            EXPECT_FALSE(fileExists(h.watchList()));
        }
    }
}

TEST_F(VersionCommandsTest, AddFileThroughTheRealMemoDialogClosedWithEsc)
{
    open("docs");
    // This VersionCommands is built without a dialogs object and shows the real CInputMemo. The
    // fixture's commands object is not used here.
    VersionCommands real(host());
    prompt.answerFile(q(h.document("a.txt", "abc")));
    // A zero-delay timer fires inside the modal dialog's event loop, so the dialog is the active
    // modal widget by then. A failed ASSERT inside the lambda only leaves the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CInputMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->memoEdit()->setPlainText("typed, then Esc");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    real.addFile();
    const std::vector<dbm_record> stored = h.stored();
    ASSERT_EQ(stored.size(), 1u);
    // The text typed before Esc is still stored as the memo.
    EXPECT_STREQ(stored[0].memo, "typed, then Esc");
    // The box was left checked.
    EXPECT_EQ(read_watch_list(h.watchList()).size(), 1u);
}

TEST_F(VersionCommandsTest, AddFileRefusalsComeBeforeTheMemoDialog)
{
    open("docs");
    // The padding is 901 minus the length h.doc gives for an empty name. With a 40-character
    // prefix, for example, 861 'p's make a 901-character path, one past the 900 limit.
    const std::string longer = h.doc(std::string(901 - h.doc("").size(), 'p'));
    struct Case {
        std::string path;
        QString message;   // empty: nothing shown
    } cases[] = {
        {longer, "The length of checking file's path can't be larger than 900 characters!"},
        {h.doc("missing.txt"), "The file cannot be read!"},
        {h.doc(""), "The file cannot be read!"},
    };
    // Each case must show exactly one error box. memoCalls staying at zero below shows that none
    // of them reached the memo dialog.
    for (const Case& c : cases) {
        prompt.clear();
        prompt.answerFile(q(c.path));
        commands->addFile();
        ASSERT_EQ(prompt.messages().size(), 1) << c.path;
        EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Error);
        EXPECT_EQ(prompt.messages()[0].text, c.message);
    }
    // A cancelled file dialog ends the command quietly.
    prompt.clear();
    // No file answer is queued, so the file dialog comes back cancelled.
    commands->addFile();
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_EQ(scripted->memoCalls, 0);
    EXPECT_TRUE(h.stored().empty());
    // Neither the refusals nor the cancel refreshed the files-count pane.
    EXPECT_EQ(paneWrites[2], 0);
}

TEST_F(VersionCommandsTest, FailedAppendShowsErrorAndLeavesTheReport)
{
    open("docs");
    addFile(h.document("a.txt", "abc"));
    ASSERT_EQ(rowCount(), 1);
    const int writes = paneWrites[2];

    prompt.answerFile(q(h.document("b.txt", "def")));
    scripted->memos.push_back({"memo", true});
    // Removing the counter file makes the add fail after a file and memo were given. No record,
    // row, count refresh or watch line follows, even though watch was asked for.
    ASSERT_EQ(::unlink(h.globalId().c_str()), 0);
    commands->addFile();
    EXPECT_EQ(prompt.messageTexts(), QStringList{"The revision counter cannot be read!"});
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(h.repository().records.size(), 1u);
    EXPECT_EQ(h.stored().size(), 1u);
    EXPECT_EQ(paneWrites[2], writes);
    EXPECT_FALSE(fileExists(h.watchList()));
}

TEST_F(VersionCommandsTest, ACounterThatHandsOutNoNumberIsNamedAndNothingIsStored)
{
    open("docs");
    addFile(h.document("a.txt", "abc"));
    ASSERT_EQ(rowCount(), 1);
    // Each unusable counter value is written before both commands run. The counter file must still
    // hold that value afterwards, because no number was handed out.
    for (const UnusableCounter& c : kUnusableCounters) {
        SCOPED_TRACE(c.counter);
        h.setCounter(c.counter);
        prompt.clear();
        addFile(h.document("b.txt", "def"), "memo");
        // Add Multiple File tells it once for the whole selection.
        prompt.answerFiles({q(h.document("c.txt", "c")), q(h.document("d.txt", "d"))});
        commands->addMultipleFile();
        // Two messages in total: one from Add File and one for the two-file selection.
        EXPECT_EQ(prompt.messageTexts(), (QStringList{QString::fromLatin1(c.message), QString::fromLatin1(c.message)}));
        EXPECT_EQ(h.stored().size(), 1u);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_EQ(h.counter(), c.counter);
    }
}

TEST_F(VersionCommandsTest, AddMultipleFileInABaselineWithOneFileOutsideTheList)
{
    open("release", RepositoryKind::Baseline);
    for (const char* name : {"a.doc", "b.doc", "d.doc"})
        ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), name), 0);
    const std::string a = h.document("a.doc", "A");
    const std::string c = h.document("c.doc", "C");
    const std::string b = h.document("b.doc", "");
    const std::string d = h.document("d.doc", "D");
    const std::string longer = h.doc(std::string(901 - h.doc("").size(), 'p'));
    // Only the accepted files take numbers: a gets 30, b gets 31 and d gets 32. The refused c and
    // the overlong path take none.
    h.setCounter(30);

    // The selection mixes refusals between accepted files. Each refusal gets its own message, and
    // the rest are still stored in selection order with consecutive ids.
    prompt.answerFiles({q(a), q(c), q(b), q(longer), q(d)});
    commands->addMultipleFile();

    EXPECT_EQ(prompt.messageTexts(),
              (QStringList{"The file " + q(c) + " is not in this baseline's pre-defined files list!",
                           "The length of checking file " + q(longer) + " path can't be larger than 900 characters!"}));
    const std::vector<dbm_record> stored = h.stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_STREQ(stored[0].fname, "a.doc");
    EXPECT_STREQ(stored[1].fname, "b.doc");
    EXPECT_STREQ(stored[2].fname, "d.doc");
    // b.doc was written with no bytes, so it is stored with length 0.
    EXPECT_EQ(stored[1].len, 0);
    EXPECT_EQ(stored[1].id, stored[0].id + 1);
    EXPECT_EQ(stored[2].id, stored[1].id + 1);
    EXPECT_EQ(stored[0].revision_id, 30);
    EXPECT_EQ(stored[2].revision_id, 32);
    for (const dbm_record& r : stored)
        EXPECT_STREQ(r.memo, "");
    // Add Multiple File never asks for a memo, so every memo is empty and no watch line is
    // written.
    EXPECT_EQ(scripted->memoCalls, 0);
    EXPECT_FALSE(fileExists(h.watchList()));
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(panes[2], "Files Count:3");
    // The count pane is written once for the whole selection, not once per file.
    EXPECT_EQ(paneWrites[2], 1);

    // Adding them again: each one is already there.
    prompt.clear();
    prompt.answerFiles({q(a)});
    commands->addMultipleFile();
    EXPECT_EQ(prompt.messageTexts(), QStringList{"The file " + q(a) + " is already in this baseline repository!"});
    EXPECT_EQ(h.stored().size(), 3u);
}

TEST_F(VersionCommandsTest, CancelledAddMultipleFileStillRefreshesTheCount)
{
    open("docs");
    {
        // A second store handle appends a record that the open repository's record list doesn't
        // hold. It sits in its own scope so the handle is closed before the command runs.
        mylib_dbm other(h.repository().basePath().c_str());
        int32_t revision = 5;
        ASSERT_EQ(other.appendrecord("x", 1, "stowed.txt", "", nullptr, revision), DBM_OK);
    }
    // With no files queued the dialog is cancelled, yet the rows and the count are reread, and the
    // stowed record shows up.
    commands->addMultipleFile();
    EXPECT_EQ(panes[2], "Files Count:1");
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionCommandsTest, AddToALockedBaselineIsRefusedAtOnce)
{
    open("release", RepositoryKind::Baseline);
    ASSERT_EQ(LockBaseline(h.data(), "release"), 0);
    commands->addFile();
    commands->addMultipleFile();
    EXPECT_EQ(prompt.messageTexts(), (QStringList{"The baseline repository release has been locked!",
                                                  "The baseline repository release has been locked!"}));
    // Only messages appear, so the lock is checked before any file dialog is shown.
    for (const ScriptedPrompt::Call& call : prompt.calls())
        EXPECT_EQ(call.kind, "message");
}

TEST_F(VersionCommandsTest, DeleteAsksThenRemovesTheRow)
{
    open("docs");
    addFile(h.document("a.txt", "abc"));
    addFile(h.document("b.txt", "def"));
    const int id = focusFirstOf("a.txt");
    // Seeding the memo and the current-file pane lets the test see the delete clear them.
    memo = "memo of a";
    panes[1] = "Current File:a.txt";

    prompt.clear();
    // Answering Cancel to the question must leave both the store and the rows as they were.
    prompt.answer(Prompt::Answer::Cancel);
    commands->deleteFile();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "WARNING!");
    EXPECT_EQ(prompt.messages()[0].text, "Do you sure delete a.txt in repository docs? ");
    EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Question);
    EXPECT_EQ(prompt.messages()[0].buttons, Prompt::Buttons::OkCancel);
    EXPECT_EQ(h.stored().size(), 2u);
    EXPECT_EQ(rowCount(), 2);

    prompt.answer(Prompt::Answer::Ok);
    commands->deleteFile();
    const std::vector<dbm_record> stored = h.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].id, id);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(panes[2], "Files Count:1");
    EXPECT_EQ(panes[1], "Current File:");
    EXPECT_EQ(memo, "");

    // Deleting the last row takes the count down to 0.
    focusFirstOf("b.txt");
    commands->deleteFile();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(panes[2], "Files Count:0");
}

TEST_F(VersionCommandsTest, DeleteWithoutAFocusedRowOrInALockedBaselineDoesNothing)
{
    open("release", RepositoryKind::Baseline);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), "a.txt"), 0);
    addFile(h.document("a.txt", "abc"));
    // No row is focused yet, so delete returns without any prompt.
    commands->deleteFile();
    EXPECT_TRUE(prompt.messages().isEmpty());

    focusFirstOf("a.txt");
    // The lock is set after focusing the row, so the refusal comes from the lock check and the
    // record stays.
    ASSERT_EQ(LockBaseline(h.data(), "release"), 0);
    commands->deleteFile();
    EXPECT_EQ(prompt.messageTexts(), QStringList{"The baseline repository release has been locked!"});
    EXPECT_EQ(h.stored().size(), 1u);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(VersionCommandsTest, CheckOutWithAndWithoutTheExtensionRule)
{
    open("docs");
    addFile(h.document("report.doc", "version one"));
    addFile(h.document("report.doc", "version two"));
    // The first record is version one, so every checkout below writes "version one".
    focusFirstOf("report.doc");

    // The dialog offers the name in the user's documents folder first, then in the folder
    // last chosen in it; never in the working folder, which holds the programs.
    TempDir user;
    const std::string documents = user.path() + "/Documents";
    std::filesystem::create_directories(documents);
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the documents folder and any
    // remembered folder come from there and not from the real user.
    const ScopedEnv userHome("HOME", user.path());
    const ScopedEnv userConfig("XDG_CONFIG_HOME", user.path() + "/.config");
    FileDialogs::forgetAll();
    const std::string chosenFolder = std::filesystem::path(h.doc("copy")).parent_path().string();
    struct Case {
        std::string chosen;
        std::string written;
        std::string offered;
    } cases[] = {
        {h.doc("copy"), h.doc("copy.doc"), documents + "/report.doc"},
        {h.doc("copy.txt"), h.doc("copy.txt"), chosenFolder + "/report.doc"},
    };
    for (const Case& c : cases) {
        prompt.clear();
        prompt.answerFile(q(c.chosen));
        commands->checkOut();
        ASSERT_EQ(prompt.calls().size(), 1);
        EXPECT_EQ(prompt.calls()[0].kind, "saveFile");
        EXPECT_EQ(prompt.calls()[0].text, q(c.offered));
        EXPECT_EQ(readFileBytes(c.written), "version one") << c.written;
    }
    FileDialogs::forgetAll();
    // No file was written under the bare name "copy".
    EXPECT_FALSE(fileExists(h.doc("copy")));

    // The name that gained an extension already exists: replacing it is asked about.
    prompt.clear();
    // Choosing "copy" again maps to copy.doc, which now exists. Answering No to the replace
    // question leaves its bytes alone.
    prompt.answerFile(q(h.doc("copy")));
    prompt.answer(Prompt::Answer::No);
    commands->checkOut();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].text, q(h.doc("copy.doc")) + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(readFileBytes(h.doc("copy.doc")), "version one");
}

TEST_F(VersionCommandsTest, CheckOutRefusesAFileOfTheOpenStore)
{
    open("docs");
    addFile(h.document("a.txt", "abc"));
    focusFirstOf("a.txt");
    // The open store's data file is its base path plus ".cag". Choosing it as the target is
    // refused, and its bytes stay the same.
    const std::string data = h.repository().basePath() + ".cag";
    const std::string before = readFileBytes(data);
    prompt.answerFile(q(data));
    commands->checkOut();
    EXPECT_EQ(prompt.messageTexts(),
              QStringList{"The file " + q(data) + " belongs to the open repository and cannot be replaced!"});
    EXPECT_EQ(readFileBytes(data), before);

    // A cancelled dialog writes nothing.
    prompt.clear();
    commands->checkOut();
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionCommandsTest, GetLatestVersionWalksBackFromTheNewest)
{
    open("docs");
    addFile(h.document("a.txt", "one"));
    addFile(h.document("b.txt", "other"));
    addFile(h.document("a.txt", "four"));
    addFile(h.document("a.txt", "seven"));
    // focusFirstOf picks the oldest a.txt, yet the command starts from the newest version of that
    // name and skips b.txt.
    focusFirstOf("a.txt");   // the oldest version's row

    // OK at once: the newest.
    prompt.answerFile(q(h.doc("latest.txt")));
    commands->getLatestVersion();
    EXPECT_EQ(readFileBytes(h.doc("latest.txt")), "seven");

    // Cancel once: the next older one is offered and written.
    prompt.clear();
    // An empty file answer counts as a cancelled save dialog, which moves the offer to the next
    // older version.
    prompt.answerFile(QString());
    prompt.answerFile(q(h.doc("second.txt")));
    commands->getLatestVersion();
    EXPECT_EQ(prompt.calls().size(), 2);
    EXPECT_EQ(readFileBytes(h.doc("second.txt")), "four");

    // Cancel at every one: three offers, nothing written, each in the folder chosen last.
    prompt.clear();
    commands->getLatestVersion();
    // Three versions of a.txt mean three offers before the command gives up.
    EXPECT_EQ(prompt.calls().size(), 3);
    // Every offer uses the name a.txt in the folder of second.txt, the folder chosen last.
    const QString offered = q(std::filesystem::path(h.doc("second.txt")).parent_path().string() + "/a.txt");
    for (const ScriptedPrompt::Call& call : prompt.calls()) {
        EXPECT_EQ(call.kind, "saveFile");
        EXPECT_EQ(call.text, offered);
    }
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(VersionCommandsTest, ViewChangeLogShowsTheFileHistory)
{
    open("docs");
    addFile(h.document("a.txt", "12"), "first\nsecond");
    addFile(h.document("b.txt", "x"), "not shown");
    addFile(h.document("a.txt", "12345"), "later");
    focusFirstOf("a.txt");
    commands->viewChangeLog();
    ASSERT_EQ(scripted->logs.size(), 1);
    const std::vector<dbm_entry>& r = h.repository().records;
    const std::string rule(52, '-');
    // The log is the file name and a 52-dash rule, then one block per version of a.txt in id order
    // (ids 1 and 3, with b.txt's id 2 left out): id, time, size, memo and a blank line, closed by
    // the rule. Lines are joined with CRLF, but a memo's own "\n" is kept as it is.
    const std::string expected = "a.txt\r\n" + rule + "\r\n" + "id:1\r\ncheck in time:" + r[0].check_in_time +
                                 "\r\nsize(bytes):2\r\nmemo:\r\nfirst\nsecond\r\n\r\n" +
                                 "id:3\r\ncheck in time:" + r[2].check_in_time +
                                 "\r\nsize(bytes):5\r\nmemo:\r\nlater\r\n\r\n" + rule + "\r\n";
    EXPECT_EQ(scripted->logs[0].toStdString(), expected);
}

TEST_F(VersionCommandsTest, NothingOpenOrNoRowMeansNothingHappens)
{
    // With nothing open, none of the commands opens any prompt.
    commands->addFile();
    commands->addMultipleFile();
    commands->deleteFile();
    commands->checkOut();
    commands->getLatestVersion();
    commands->viewChangeLog();
    EXPECT_TRUE(prompt.calls().isEmpty());

    open("docs");
    // With a repository open but no row focused, the row commands also do nothing.
    commands->checkOut();
    commands->getLatestVersion();
    commands->viewChangeLog();
    EXPECT_TRUE(prompt.calls().isEmpty());
    EXPECT_TRUE(scripted->logs.isEmpty());
}
