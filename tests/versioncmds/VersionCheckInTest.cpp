// Tests of checking a file into the open repository: refusals, the append, the counter, the watch list.
#include "VersionCheckIn.h"

#include "BaselineFiles.h"
#include "RepositoryHome.h"
#include "WatchList.h"
#include "utf8_cut.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path of exactly `length` characters to a file that exists, built from long folder names.
std::string pathOfLength(const RepositoryHome& h, size_t length, const std::string& bytes = "x")
{
    // The last character of h.doc("") is dropped before names are appended, each with its own
    // slash.
    std::string path = h.doc("");
    path.pop_back();
    // Folders of 200 characters are added while more than 210 characters remain, then one file
    // name fills the rest. With a 40-character base and length 900, four folders bring the path to
    // 844 and the file name takes 55 characters after its slash. The 901 call walks through the
    // same folders and ends with a 56-character name.
    while (length - path.size() > 210) {
        path += "/" + std::string(200, 'd');
        ::mkdir(path.c_str(), 0755);
    }
    path += "/" + std::string(length - path.size() - 1, 'f');
    EXPECT_TRUE(writeFileBytes(path, bytes));
    // The length is checked in bytes, which equals characters here when the base is ASCII, since
    // every added name is.
    EXPECT_EQ(path.size(), length);
    return path;
}

// Reads r.len bytes starting at r.start through the open store.
std::string dataOf(OpenRepository& repo, const dbm_entry& r)
{
    std::vector<char> out;
    EXPECT_EQ(repo.store->getdata(out, r.start, r.len), DBM_OK);
    return std::string(out.begin(), out.end());
}

class VersionCheckInTest : public ::testing::Test {
protected:
    RepositoryHome h;
};

}  // namespace

// With the counter at 41, the new version takes revision 41, and both the result and the counter
// move on to 42. Passing true for the watch box adds a watch line for the checked-in path, stamped
// with a time.
TEST_F(VersionCheckInTest, AddsOneFileWithMemoRevisionAndWatchLine)
{
    OpenRepository& repo = h.open("docs");
    h.setCounter(41);
    const std::string path = h.document("report.doc", "first draft");

    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(path), AddStatus::Ok);
    EXPECT_EQ(checkIn.fileName(), "report.doc");
    const AddResult result = checkIn.commit("why it changed", true);
    ASSERT_TRUE(result.ok());

    // fname holds only the file name, and len counts the 11 bytes of first draft.
    EXPECT_STREQ(result.record.fname, "report.doc");
    EXPECT_STREQ(result.record.memo, "why it changed");
    EXPECT_EQ(result.record.len, 11);
    EXPECT_EQ(result.record.revision_id, 41);
    EXPECT_EQ(result.nextRevision, 42);
    EXPECT_EQ(h.counter(), 42);
    EXPECT_EQ(result.watch, WatchUpkeep::Added);

    // The records are those fetched after the append, the same as the store holds.
    ASSERT_EQ(repo.records.size(), 1u);
    EXPECT_EQ(repo.records[0].id, result.record.id);
    EXPECT_EQ(h.stored().size(), 1u);
    EXPECT_EQ(dataOf(repo, repo.records[0]), "first draft");

    const std::vector<WatchEntry> watched = read_watch_list(h.watchList());
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].path, path);
    EXPECT_TRUE(watched[0].has_time);
}

// The same path checked in twice gives a second version, with id and revision each one higher, not
// a refusal.
TEST_F(VersionCheckInTest, SameFileTwiceInVersionRepositoryGetsNewIdsAndRevisions)
{
    OpenRepository& repo = h.open("docs");
    const std::string path = h.document("a.txt", "one");
    for (int i = 0; i < 2; ++i) {
        VersionCheckIn checkIn(h.home(), repo);
        ASSERT_EQ(checkIn.prepare(path), AddStatus::Ok);
        ASSERT_TRUE(checkIn.commit("", false).ok());
    }
    ASSERT_EQ(repo.records.size(), 2u);
    EXPECT_EQ(repo.records[1].id, repo.records[0].id + 1);
    EXPECT_EQ(repo.records[1].revision_id, repo.records[0].revision_id + 1);
    // The box was clear and no list existed: none is made.
    EXPECT_FALSE(fileExists(h.watchList()));
}

// A first version is stored so the data size is measured after real data. The empty file then adds
// a record but no data bytes.
TEST_F(VersionCheckInTest, EmptyFileIsStoredWithoutDataBytes)
{
    OpenRepository& repo = h.open("docs");
    VersionCheckIn first(h.home(), repo);
    ASSERT_EQ(first.prepare(h.document("a.txt", "abc")), AddStatus::Ok);
    ASSERT_TRUE(first.commit("", false).ok());
    const long long before = h.dataSize();

    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(h.document("empty.txt", "")), AddStatus::Ok);
    const AddResult result = checkIn.commit("", false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.record.len, 0);
    EXPECT_EQ(h.dataSize(), before);
    EXPECT_EQ(h.stored().size(), 2u);
}

// 900 characters is the longest accepted path; one more is refused before anything is stored. The
// message names the path only when its third argument is true.
TEST_F(VersionCheckInTest, PathOf900CharactersIsTakenAnd901Refused)
{
    OpenRepository& repo = h.open("docs");
    VersionCheckIn accepted(h.home(), repo);
    ASSERT_EQ(accepted.prepare(pathOfLength(h, 900)), AddStatus::Ok);
    EXPECT_TRUE(accepted.commit("", false).ok());

    VersionCheckIn refused(h.home(), repo);
    const std::string longer = pathOfLength(h, 901);
    EXPECT_EQ(refused.prepare(longer), AddStatus::PathTooLong);
    EXPECT_EQ(VersionCheckIn::message(AddStatus::PathTooLong, longer, false, "docs"),
              "The length of checking file's path can't be larger than 900 characters!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::PathTooLong, longer, true, "docs"),
              "The length of checking file " + longer + " path can't be larger than 900 characters!");
    EXPECT_EQ(h.stored().size(), 1u);
}

// /tmp/ is five characters, and each é is two bytes but one character, so the ten bytes count as
// eight.
TEST_F(VersionCheckInTest, PathLimitCountsCharactersNotBytes)
{
    EXPECT_EQ(utf8_length("/tmp/\xC3\xA9t\xC3\xA9"), 8u);
    EXPECT_EQ(utf8_length(""), 0u);
}

// prepare makes these checks before commit is given a memo. A missing file, a folder and a named
// pipe are all FileUnreadable. An empty path is EmptyPath, whose message is empty.
TEST_F(VersionCheckInTest, RefusesUnreadableFilesBeforeTheMemo)
{
    OpenRepository& repo = h.open("docs");
    const std::string fifo = h.doc("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = h.doc("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);

    struct Case {
        const char* what;
        std::string path;
        AddStatus expected;
    } cases[] = {
        {"missing", h.doc("missing.txt"), AddStatus::FileUnreadable},
        {"folder", folder, AddStatus::FileUnreadable},
        {"pipe", fifo, AddStatus::FileUnreadable},
        {"nothing chosen", "", AddStatus::EmptyPath},
    };
    for (const Case& c : cases) {
        VersionCheckIn checkIn(h.home(), repo);
        EXPECT_EQ(checkIn.prepare(c.path), c.expected) << c.what;
    }
    EXPECT_EQ(VersionCheckIn::message(AddStatus::FileUnreadable, fifo, false, "docs"), "The file cannot be read!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::FileUnreadable, fifo, true, "docs"),
              "The file " + fifo + " cannot be read!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::EmptyPath, "", false, "docs"), "");
    EXPECT_TRUE(h.stored().empty());
}

TEST_F(VersionCheckInTest, RefusesAFileTheStoreCannotHold)
{
    OpenRepository& repo = h.open("docs");
    VersionCheckIn small(h.home(), repo);
    ASSERT_EQ(small.prepare(h.document("a.txt", "abc")), AddStatus::Ok);
    ASSERT_TRUE(small.commit("", false).ok());

    // A sparse file that fits alone but not after the three bytes already stored.
    const std::string big = h.doc("big.bin");
    // ftruncate sets the size without writing data, giving a file of DBM_MAX_DATA_SIZE - 2 bytes.
    // With the 3 bytes already stored, the total would be one byte over the limit.
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, DBM_MAX_DATA_SIZE - 2), 0);
    ::close(fd);

    VersionCheckIn checkIn(h.home(), repo);
    EXPECT_EQ(checkIn.prepare(big), AddStatus::FileTooLarge);
    EXPECT_EQ(VersionCheckIn::message(AddStatus::FileTooLarge, big, false, "docs"),
              "The file is too large for this repository!");
    EXPECT_EQ(h.stored().size(), 1u);
}

// The pre-defined list holds design.doc and plan.doc, and design.doc is checked in once before the
// cases run.
TEST_F(VersionCheckInTest, BaselineRules)
{
    OpenRepository& repo = h.open("release", RepositoryKind::Baseline);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), "design.doc"), 0);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), "plan.doc"), 0);
    {
        VersionCheckIn checkIn(h.home(), repo);
        ASSERT_EQ(checkIn.prepare(h.document("design.doc", "s")), AddStatus::Ok);
        ASSERT_TRUE(checkIn.commit("", false).ok());
    }

    struct Case {
        const char* file;
        AddStatus expected;
    } cases[] = {
        {"design.doc", AddStatus::AlreadyInBaseline},
        {"Design.doc", AddStatus::NotInBaselineList},   // the list compares stems exactly
        {"design.txt", AddStatus::Ok},                  // same stem, another name: not a second version
        {"other.doc", AddStatus::NotInBaselineList},
    };
    // Each case uses a fresh VersionCheckIn and stops at prepare, so none adds a version.
    for (const Case& c : cases) {
        VersionCheckIn checkIn(h.home(), repo);
        EXPECT_EQ(checkIn.prepare(h.document(c.file, "x")), c.expected) << c.file;
    }
    EXPECT_EQ(VersionCheckIn::message(AddStatus::NotInBaselineList, "/w/o.doc", false, "release"),
              "The file is not in this baseline's pre-defined files list!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::NotInBaselineList, "/w/o.doc", true, "release"),
              "The file /w/o.doc is not in this baseline's pre-defined files list!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::AlreadyInBaseline, "/w/s.doc", false, "release"),
              "The file is already in this baseline repository!");
    EXPECT_EQ(VersionCheckIn::message(AddStatus::AlreadyInBaseline, "/w/s.doc", true, "release"),
              "The file /w/s.doc is already in this baseline repository!");

    // A lock taken meanwhile is seen by the command itself.
    ASSERT_EQ(LockBaseline(h.data(), "release"), 0);
    // prepare sees the lock although it was taken after the repository was opened.
    VersionCheckIn locked(h.home(), repo);
    EXPECT_EQ(locked.prepare(h.document("plan.doc", "p")), AddStatus::BaselineLocked);
    EXPECT_EQ(VersionCheckIn::message(AddStatus::BaselineLocked, "", false, "release"),
              "The baseline repository release has been locked!");
    EXPECT_EQ(h.stored().size(), 1u);
}

// Both spellings are in the list. After a.txt is stored, A.txt is still accepted as another file
// rather than a second version.
TEST_F(VersionCheckInTest, CaseDifferentNameIsAnotherFileInABaseline)
{
    OpenRepository& repo = h.open("release", RepositoryKind::Baseline);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), "a.txt"), 0);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(h.data(), "release"), "A.txt"), 0);
    VersionCheckIn lower(h.home(), repo);
    ASSERT_EQ(lower.prepare(h.document("a.txt", "x")), AddStatus::Ok);
    ASSERT_TRUE(lower.commit("", false).ok());
    VersionCheckIn upper(h.home(), repo);
    EXPECT_EQ(upper.prepare(h.document("A.txt", "y")), AddStatus::Ok);
}

TEST_F(VersionCheckInTest, MemoIsCutAtACharacterWithin2047Bytes)
{
    OpenRepository& repo = h.open("docs");
    // The memo is 2046 bytes of m, then é as two bytes, then tail. é would end at byte 2048, past
    // the 2047 limit, so the cut falls before it and tail goes too; the stored record holds the
    // same cut memo. A 2045-byte run before é ends exactly at 2047 and is kept whole.
    const std::string memo = std::string(2046, 'm') + "\xC3\xA9" + "tail";
    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(h.document("a.txt", "x")), AddStatus::Ok);
    const AddResult result = checkIn.commit(memo, false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(std::string(result.record.memo), std::string(2046, 'm'));
    EXPECT_EQ(std::string(h.stored()[0].memo), std::string(2046, 'm'));
    EXPECT_EQ(utf8_cut(std::string(2045, 'm') + "\xC3\xA9", 2047), std::string(2045, 'm') + "\xC3\xA9");
}

// The watch line exists beforehand so the list can be compared byte for byte afterwards.
TEST_F(VersionCheckInTest, FailedAppendLeavesRecordsCounterAndWatchListAsTheyWere)
{
    OpenRepository& repo = h.open("docs");
    const std::string path = h.document("a.txt", "abc");
    ASSERT_EQ(add_to_watch_list(h.watchList(), path), WatchListAdd::Added);
    const std::string list = readFileBytes(h.watchList());

    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(path), AddStatus::Ok);
    ASSERT_EQ(::unlink(h.globalId().c_str()), 0);   // the counter is gone while the memo is typed
    // The counter file goes away after prepare succeeded, so the failure comes from commit. It
    // appends nothing, leaving no record, no data bytes and the watch list untouched although the
    // box was set.
    const AddResult result = checkIn.commit("memo", true);
    EXPECT_EQ(result.status, AddStatus::CounterUnreadable);
    EXPECT_EQ(VersionCheckIn::message(result.status, path, false, "docs"), "The revision counter cannot be read!");
    EXPECT_TRUE(repo.records.empty());
    EXPECT_TRUE(h.stored().empty());
    EXPECT_EQ(h.dataSize(), 0);
    EXPECT_EQ(readFileBytes(h.watchList()), list);
}

TEST_F(VersionCheckInTest, ClosedStoreIsRefused)
{
    OpenRepository& repo = h.open("docs");
    repo.store->close();
    VersionCheckIn checkIn(h.home(), repo);
    EXPECT_EQ(checkIn.prepare(h.document("a.txt", "x")), AddStatus::StoreNotOpen);
    EXPECT_EQ(VersionCheckIn::message(AddStatus::StoreNotOpen, "", false, "docs"), "The repository cannot be opened!");

    // A default OpenRepository has no repository at all, which checkRepository reports as
    // NoRepository rather than StoreNotOpen.
    OpenRepository none;
    EXPECT_EQ(VersionCheckIn::checkRepository(none), AddStatus::NoRepository);
}

TEST_F(VersionCheckInTest, OlderWatchLineIsRenewedEvenWithTheBoxClear)
{
    OpenRepository& repo = h.open("docs");
    const std::string path = h.document("a.txt", "abc");
    // The list already holds the path with time 5, after another file's line.
    ASSERT_TRUE(writeFileBytes(h.watchList(), "/elsewhere/b.txt|5\r\n" + path + "|5\r\n"));

    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(path), AddStatus::Ok);
    // With the box clear, the existing line is still renewed: the other line keeps its place, the
    // time moves past 5 and the entry no longer reads as modified.
    const AddResult result = checkIn.commit("", false);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.watch, WatchUpkeep::Refreshed);

    const std::vector<WatchEntry> watched = read_watch_list(h.watchList());
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0].path, "/elsewhere/b.txt");
    EXPECT_EQ(watched[1].path, path);
    EXPECT_GT(watched[1].time, 5);
    EXPECT_FALSE(watch_entry_modified(watched[1]));
}

// Another handle on the same base path appends a version after the repository was loaded.
// repo.records stays empty until the commit fetches the records again, which then show both
// versions in append order.
TEST_F(VersionCheckInTest, RecordsAreFetchedAgainSoOtherCheckInsShow)
{
    OpenRepository& repo = h.open("docs");
    {
        // The check-in program appends through its own handle after the repository was loaded.
        mylib_dbm other(repo.basePath().c_str());
        int32_t revision = 90;
        ASSERT_EQ(other.appendrecord("zz", 2, "other.txt", "", nullptr, revision), DBM_OK);
    }
    EXPECT_TRUE(repo.records.empty());
    VersionCheckIn checkIn(h.home(), repo);
    ASSERT_EQ(checkIn.prepare(h.document("a.txt", "x")), AddStatus::Ok);
    ASSERT_TRUE(checkIn.commit("", false).ok());
    ASSERT_EQ(repo.records.size(), 2u);
    EXPECT_STREQ(repo.records[0].fname, "other.txt");
    EXPECT_STREQ(repo.records[1].fname, "a.txt");
}
