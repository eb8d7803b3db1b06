// Tests of the check-in core on a temporary home: store bytes, refusals, the counter and the watch list.
#include "CheckinCore.h"
#include "StoreFiles.h"
#include "TempHome.h"

#include "BaselineFiles.h"
#include "RevisionCounter.h"
#include "WatchList.h"
#include "utf8_cut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the check-in core against a temporary home that starts without a counter.
class StowletCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As when the dialog opens: a missing counter is created.
        ASSERT_EQ(core.prepareRevisionCounter().error, 0);
    }

    // Builds a request against the default database folder; the memo defaults to empty and the
    // watch box to unticked.
    CheckinRequest request(RepositoryKind kind, const std::string& repo, const std::string& file,
                           const std::string& memo = std::string(), bool watch = false) const
    {
        CheckinRequest r;
        r.dataBaseFolder = home.data();
        r.kind = kind;
        r.repository = repo;
        r.filePath = file;
        r.memo = memo;
        r.addToWatchList = watch;
        return r;
    }

    TempHome home{{.counter = false}};   // the check-in program creates globalid itself
    // Built on the temporary home, so the core reads its configuration and counter from there.
    CheckinCore core{home.home()};
};

TEST_F(StowletCore, NewStoreAndEmptyFileHaveTheStoreLayout)
{
    // prepareRevisionCounter in SetUp created the counter; its bytes are compared raw.
    EXPECT_EQ(readFileBytes(home.conf("globalid")), std::string("\x01\x00\x00\x00", 4));
    const std::string doc = home.document("my report.doc", "hello");
    const CheckinResult first = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "first memo"));
    ASSERT_TRUE(first.ok()) << first.message;
    // The first version of a new store gets id 1 and the counter's first number, revision 1.
    EXPECT_EQ(first.record.id, 1);
    EXPECT_EQ(first.record.revision_id, 1);
    EXPECT_STREQ(first.record.fname, "my report.doc");

    const std::string base = home.data() + "/alpha";
    std::string cir = readFileBytes(base + ".cir");
    // A new store's index is its header plus one record.
    ASSERT_EQ(cir.size(), StoreFiles::recordOffset(1));
    EXPECT_EQ(le32(cir, DBM_HDR_COUNT), 1);
    EXPECT_EQ(le32(cir, DBM_HDR_LAST_ID), 1);
    // The data size is the five bytes of "hello".
    EXPECT_EQ(le32(cir, DBM_HDR_DATA_SIZE), 5);
    EXPECT_EQ(cir.substr(DBM_HDR_RESERVED, StoreFiles::kHeaderReserved), std::string(StoreFiles::kHeaderReserved, '\0'));
    const std::string rec = cir.substr(StoreFiles::recordOffset(0), DBM_RECORD_SIZE);
    EXPECT_EQ(le32(rec, DBM_REC_ID), 1);
    EXPECT_EQ(le32(rec, DBM_REC_VALID), 1);
    // The name is copied into its fixed field and the rest is filled with NULs; 13 is the length
    // of "my report.doc".
    EXPECT_EQ(rec.substr(DBM_REC_FNAME, DBM_FNAME_SIZE), std::string("my report.doc") + std::string(DBM_FNAME_SIZE - 13, '\0'));
    const std::string time = rec.substr(DBM_REC_TIME, DBM_TIME_SIZE);
    // The time field holds 19 characters of day, month, four-digit year and time, then NULs.
    EXPECT_TRUE(std::regex_match(time.substr(0, 19), std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)"))) << time;
    EXPECT_EQ(time.substr(19), std::string(DBM_TIME_SIZE - 19, '\0'));
    // The first version starts at offset 0 of the data file and spans the file's five bytes.
    EXPECT_EQ(le32(rec, DBM_REC_START), 0);
    EXPECT_EQ(le32(rec, DBM_REC_LEN), 5);
    EXPECT_EQ(le32(rec, DBM_REC_REVISION), 1);
    EXPECT_EQ(rec.substr(DBM_REC_RESERVED, StoreFiles::kRecordReserved), std::string(StoreFiles::kRecordReserved, '\0'));
    EXPECT_EQ(rec.substr(DBM_REC_MEMO), std::string("first memo") + std::string(DBM_MEMO_SIZE - 10, '\0'));
    EXPECT_EQ(readFileBytes(base + ".cag"), "hello");
    // The check-in took revision 1 and moved the counter on to 2.
    EXPECT_EQ(home.counter(), 2);

    // An empty file is a version of length 0 at the end of the data, which stays as it was.
    const CheckinResult empty = core.checkIn(request(RepositoryKind::Version, "alpha", home.document("empty.txt", "")));
    ASSERT_TRUE(empty.ok()) << empty.message;
    cir = readFileBytes(base + ".cir");
    // There are two records now; the data size stays 5 because no bytes were added.
    ASSERT_EQ(cir.size(), StoreFiles::recordOffset(2));
    EXPECT_EQ(le32(cir, DBM_HDR_COUNT), 2);
    EXPECT_EQ(le32(cir, DBM_HDR_LAST_ID), 2);
    EXPECT_EQ(le32(cir, DBM_HDR_DATA_SIZE), 5);
    EXPECT_EQ(le32(cir, StoreFiles::recordOffset(1, DBM_REC_ID)), 2);
    // The empty version starts at 5, the data size before it, and has length 0.
    EXPECT_EQ(le32(cir, StoreFiles::recordOffset(1, DBM_REC_START)), 5);
    EXPECT_EQ(le32(cir, StoreFiles::recordOffset(1, DBM_REC_LEN)), 0);
    // Each check-in takes the next revision: 2 here, which leaves the counter at 3.
    EXPECT_EQ(le32(cir, StoreFiles::recordOffset(1, DBM_REC_REVISION)), 2);
    EXPECT_EQ(readFileBytes(base + ".cag"), "hello");
    EXPECT_EQ(home.counter(), 3);
}

TEST_F(StowletCore, RevisionIsTakenWhenTheVersionIsAppended)
{
    // Another program handed out numbers while the dialog was open.
    ASSERT_EQ(WriteGlobalId(home.conf("globalid"), 41), 0);
    // The core reads the counter at the append rather than keeping what SetUp found, so it takes
    // 41 and leaves 42.
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", home.document("a.txt", "abc")));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.record.revision_id, 41);
    EXPECT_EQ(le32(readFileBytes(home.data() + "/alpha.cir"), StoreFiles::recordOffset(0, DBM_REC_REVISION)), 41);
    EXPECT_EQ(home.counter(), 42);
}

TEST_F(StowletCore, MemoIsCutToTheRecordAtACharacterBoundary)
{
    const std::string memo = std::string(2046, 'a') + "\xC3\xA9" + "zz";   // the e-acute straddles byte 2047
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", home.document("a.txt", "x"), memo));
    ASSERT_TRUE(r.ok()) << r.message;
    const std::string cir = readFileBytes(home.data() + "/alpha.cir");
    // The e-acute and the trailing zz are dropped, so the 2046 letters are followed by NULs to the
    // end of the field.
    EXPECT_EQ(cir.substr(StoreFiles::recordOffset(0, DBM_REC_MEMO), DBM_MEMO_SIZE), std::string(2046, 'a') + std::string(2, '\0'));

    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    };
    // Each case gives a text, a byte limit and the expected cut. The cut keeps at most max bytes
    // and never ends inside a character, so it can come out shorter than max: "a" and the e-acute
    // cut at 2 leave only "a".
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"a\xC3\xA9", 2, "a"},
        {"\xC3\xA9\xE2\x82\xAC", 5, "\xC3\xA9\xE2\x82\xAC"},
        {"\xC3\xA9\xE2\x82\xAC", 4, "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8_cut(c.text, c.max), c.cut) << c.text << " / " << c.max;
}

// Every refusal shows its text and leaves the home and the documents as they were.
TEST_F(StowletCore, RefusalsWriteNothing)
{
    // Setup shared by the cases: base lists listed.doc, and alpha already holds a version, so the
    // refusals meet an existing store.
    const std::string db = home.data();
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(db, "base"), "listed.doc"), 0);
    const std::string listed = home.document("listed.doc", "baseline bytes");
    const std::string other = home.document("other.doc", "other");
    ASSERT_TRUE(core.checkIn(request(RepositoryKind::Version, "alpha", other)).ok());

    struct Case {
        const char* what;
        std::function<CheckinRequest()> prepare;
        std::string message;
    };
    // The cases run in order, each with its setup inside prepare. Some prepares write: the first
    // baseline check-in, the pipe and the counter changes.
    const Case cases[] = {
        {"locked baseline",
         [&] {
             // Only this case locks base; the loop unlocks it before every case.
             EXPECT_EQ(LockBaseline(db, "base"), 0);
             return request(RepositoryKind::Baseline, "base", listed);
         },
         "The baseline repository base has been locked!"},
        {"not in the list", [&] { return request(RepositoryKind::Baseline, "base", other); },
         "The file is not in this baseline's pre-defined files list!"},
        {"list cannot be opened",
         [&] {
             // A folder at the list's path makes the list impossible to open.
             fs::create_directories(baseline_list_path(db, "broken"));
             return request(RepositoryKind::Baseline, "broken", listed);
         },
         "The baseline's pre-defined files list cannot be opened!"},
        {"already in the baseline",
         [&] {
             // A first check-in of listed.doc into base succeeds, so the second one is refused as
             // a duplicate.
             CheckinResult first = core.checkIn(request(RepositoryKind::Baseline, "base", listed));
             EXPECT_TRUE(first.ok()) << first.message;
             return request(RepositoryKind::Baseline, "base", listed);
         },
         "The file is already in this baseline repository!"},
        {"no database",
         [&] {
             CheckinRequest r = request(RepositoryKind::Version, "alpha", other);
             // An empty folder is read as no database selected.
             r.dataBaseFolder.clear();
             return r;
         },
         "No database is selected!"},
        {"no repository", [&] { return request(RepositoryKind::Version, "", other); }, "No repository is selected!"},
        {"missing file", [&] { return request(RepositoryKind::Version, "alpha", home.doc("gone.txt")); },
         "The file cannot be read!"},
        {"a folder", [&] { return request(RepositoryKind::Version, "alpha", home.outside("docs")); },
         "The file cannot be read!"},
        {"a pipe",
         [&] {
             // A named pipe is not a regular file and is refused like a missing file or a folder.
             const std::string fifo = home.doc("pipe");
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return request(RepositoryKind::Version, "alpha", fifo);
         },
         "The file cannot be read!"},
        {"missing database folder",
         [&] {
             CheckinRequest r = request(RepositoryKind::Version, "alpha", other);
             // A database folder that does not exist leaves the store impossible to open.
             r.dataBaseFolder = home.outside("gone");
             return r;
         },
         "The repository cannot be opened!"},
        {"a name that climbs out of the database",
         [&] { return request(RepositoryKind::Version, "../escaped", other); },
         "The repository name ../escaped is not valid!"},
        {"a name that is the parent folder", [&] { return request(RepositoryKind::Baseline, "..", other); },
         "The repository name .. is not valid!"},
        {"an absolute path as the name",
         [&] { return request(RepositoryKind::Version, home.outside("elsewhere"), other); },
         "The repository name " + home.outside("elsewhere is not valid!")},
        {"counter used up",
         [&] {
             // At its largest value the counter cannot hand out another number.
             home.setCounter(INT32_MAX);
             return request(RepositoryKind::Version, "alpha", other);
         },
         "The revision counter is used up: no more revision numbers can be handed out!"},
        {"counter damaged since the start",
         [&] {
             // Zero is a damaged counter. A check-in does not repair it and leaves that to a start
             // that reads every listed database.
             home.setCounter(0);
             return request(RepositoryKind::Version, "alpha", other);
         },
         "The revision counter is damaged: it is repaired at a start that can read every listed database!"},
        {"counter gone",
         [&] {
             // With the counter file removed, reading the counter fails.
             fs::remove(home.conf("globalid"));
             return request(RepositoryKind::Version, "alpha", other);
         },
         "The revision counter cannot be read!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlocking first keeps the lock from the first case out of the later ones.
        ASSERT_EQ(UnlockBaseline(db, "base"), 0);
        const CheckinRequest r = c.prepare();
        // The snapshot follows prepare, so what the case set up is the baseline and only writes by
        // checkIn would differ.
        const auto before = TempHome::snapshot(home.outside());
        const CheckinResult result = core.checkIn(r);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(TempHome::snapshot(home.outside()), before);
    }
}

TEST_F(StowletCore, FileLargerThanTheStoreCanHoldIsRefusedBeforeWriting)
{
    // alpha holds 5 bytes before the cases run.
    ASSERT_TRUE(core.checkIn(request(RepositoryKind::Version, "alpha", home.document("small.txt", "12345"))).ok());
    // Each case names a store and the size of the file checked into it.
    struct Case {
        const char* repo;
        int64_t size;
    };
    // Sparse files: nothing is read before the refusal.
    const Case cases[] = {
        {"fresh", int64_t(1) << 31},              // one byte past what any store holds
        {"alpha", DBM_MAX_DATA_SIZE - 4},         // fits alone, not after the 5 bytes already stored
    };
    // For alpha, DBM_MAX_DATA_SIZE - 4 plus the 5 stored bytes comes to DBM_MAX_DATA_SIZE + 1, so
    // the refusal turns on the bytes already stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repo);
        const std::string big = home.doc("big.bin");
        // home.document creates big.bin empty, and truncate extends it to the case's size; big
        // names the same path.
        ASSERT_EQ(::truncate(home.document("big.bin", "").c_str(), c.size), 0);
        // The snapshot is taken after the sparse file exists, so that file counts as part of the
        // state that must stay untouched.
        const auto before = TempHome::snapshot(home.root());
        const CheckinResult r = core.checkIn(request(RepositoryKind::Version, c.repo, big));
        EXPECT_EQ(r.status, CheckinStatus::FileTooLarge);
        EXPECT_EQ(r.message, "The file is too large for this repository!");
        auto after = TempHome::snapshot(home.root());
        // A new store may be opened (empty) before the size is known; it holds no version.
        if (std::string(c.repo) == "fresh") {
            EXPECT_EQ(after["data/fresh.cag"], "");
            EXPECT_EQ(le32(after["data/fresh.cir"], DBM_HDR_COUNT), 0);
            // The new empty store files are dropped from the comparison, so everything else must
            // match exactly.
            after.erase("data/fresh.cag");
            after.erase("data/fresh.cir");
        }
        EXPECT_EQ(after, before);
    }
}

// A data file that its index does not describe never takes a version at the wrong offset: the
// store settles what an interrupted append left, and anything else is refused untouched.
TEST_F(StowletCore, DamagedStoreIsSettledOrRefused)
{
    const std::string doc = home.document("a.txt", "abc");
    // lagging gets a real store holding 5 bytes.
    ASSERT_TRUE(core.checkIn(request(RepositoryKind::Version, "lagging", home.document("b.txt", "12345"))).ok());
    writeFileBytes(home.data() + "/lagging.cag", "12345XYZ");   // bytes written, header not
    writeFileBytes(home.data() + "/orphan.cag", "0123456789");  // versions without their index

    // Each settled case gives the store, the offset the new version must take and the whole data
    // file after the check-in.
    struct Settled {
        const char* repo;
        int32_t start;
        std::string data;
    };
    // For lagging, the 3 bytes past the header's size are dropped and abc lands at 5, giving 8
    // bytes. For orphan, with no index, the 10 bytes stay and abc lands at 10.
    for (const Settled& c : {Settled{"lagging", 5, "12345abc"}, Settled{"orphan", 10, "0123456789abc"}}) {
        SCOPED_TRACE(c.repo);
        const CheckinResult r = core.checkIn(request(RepositoryKind::Version, c.repo, doc));
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.record.start, c.start);
        EXPECT_EQ(r.record.len, 3);
        const std::string base = home.data() + "/" + c.repo;
        EXPECT_EQ(readFileBytes(base + ".cag"), c.data);
        // Afterwards the header's data size matches the data file's length.
        EXPECT_EQ(le32(readFileBytes(base + ".cir"), DBM_HDR_DATA_SIZE), static_cast<int32_t>(c.data.size()));
    }

    // A header that claims more data than the data file holds cannot be explained.
    std::string cir = readFileBytes(home.data() + "/lagging.cir");
    // Overwrites the low byte of the data size, so the header claims 100 bytes against the 8 that
    // lagging.cag holds.
    cir[DBM_HDR_DATA_SIZE] = 100;
    writeFileBytes(home.data() + "/lagging.cir", cir);
    const auto before = TempHome::snapshot(home.root());
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "lagging", doc));
    EXPECT_EQ(r.status, CheckinStatus::StoreDamaged);
    EXPECT_EQ(r.message, "The repository is damaged: its versions can be read, but nothing can be changed.");
    // The refusal leaves every file as it was.
    EXPECT_EQ(TempHome::snapshot(home.root()), before);
}

TEST_F(StowletCore, EmptiedIndexBesideVersionsIsDamagedAndKeepsThem)
{
    ASSERT_TRUE(core.checkIn(request(RepositoryKind::Version, "alpha", home.document("a.txt", "abc"))).ok());
    // An emptied index is refused even though the data file holds versions, unlike the missing
    // index of orphan above.
    ASSERT_TRUE(writeFileBytes(home.data() + "/alpha.cir", ""));
    const auto before = TempHome::snapshot(home.root());
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", home.document("b.txt", "12345")));
    EXPECT_EQ(r.status, CheckinStatus::StoreDamaged);
    EXPECT_EQ(r.message, "The repository is damaged: its versions can be read, but nothing can be changed.");
    EXPECT_EQ(TempHome::snapshot(home.root()), before);
}

TEST_F(StowletCore, StoreWriteThatFailsGivesTheSystemsReasonAndLeavesTheStore)
{
    ASSERT_TRUE(core.checkIn(request(RepositoryKind::Version, "alpha", home.document("a.txt", "abc"))).ok());
    // 64 KiB is four times the 16 KiB limit set below, so the append must fail.
    const std::string big = home.document("big.bin", std::string(64 * 1024, 'b'));
    const auto before = TempHome::snapshot(home.root());
    CheckinResult r;
    {
        // As a full disk would: no file of this process may grow past 16 KiB.
        rlimit saved{};
        // The old limit is saved so that it can be restored right after the check-in.
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of ending the
        // process.
        auto* handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        r = core.checkIn(request(RepositoryKind::Version, "alpha", big));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    // The failure is reported as a failed append, with the system's text for EFBIG.
    EXPECT_EQ(r.status, CheckinStatus::AppendFailed);
    EXPECT_EQ(r.message, std::string("The file cannot be checked in! ") + std::strerror(EFBIG) + ".");
    // The store is left as it was before the failed append.
    EXPECT_EQ(TempHome::snapshot(home.root()), before);
}

// Adds the watch-list path and a file's modification time in seconds, the value a list line
// records after '|'.
class StowletWatchList : public StowletCore {
protected:
    std::string list() const { return home.conf("watch.list"); }
    int64_t mtime(const std::string& path) const
    {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mtime;
    }
};

TEST_F(StowletWatchList, OlderLineOfTheExactPathIsRefreshed)
{
    const std::string doc = home.document("report.doc", "v2");
    // Of the three lines, only the middle one is exactly the document's path; the .bak line shares
    // that path as a prefix.
    const std::string lines = doc + ".bak|100\r\n" + doc + "|100\r\n/elsewhere/other.doc|100\r\n";
    writeFileBytes(list(), lines);
    // The box is unticked, yet a path already on the list is still refreshed.
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", false));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.watch, WatchOutcome::Refreshed);
    // The old line is removed and a fresh one with the current time is appended at the end; the
    // other lines keep their order.
    EXPECT_EQ(readFileBytes(list()), doc + ".bak|100\r\n/elsewhere/other.doc|100\r\n" + doc + "|" +
                                         std::to_string(mtime(doc)) + "\r\n");
}

TEST_F(StowletWatchList, CurrentLineIsLeftAlone)
{
    const std::string doc = home.document("report.doc", "v2");
    // The line already carries the file's current time.
    const std::string lines = "/elsewhere/other.doc|100\r\n" + doc + "|" + std::to_string(mtime(doc)) + "\r\n";
    writeFileBytes(list(), lines);
    for (bool box : {false, true}) {
        const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", box));
        ASSERT_TRUE(r.ok()) << r.message;
        // Ticked reports AlreadyListed and unticked reports Untouched; the list bytes stay the
        // same either way.
        EXPECT_EQ(r.watch, box ? WatchOutcome::AlreadyListed : WatchOutcome::Untouched);
        EXPECT_EQ(readFileBytes(list()), lines);
    }
}

TEST_F(StowletWatchList, BoxAddsTheFileEvenWithoutAList)
{
    const std::string doc = home.document("report.doc", "v1");
    const CheckinResult clear = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", false));
    ASSERT_TRUE(clear.ok());
    // Unticked, with no list present, nothing is created.
    EXPECT_EQ(clear.watch, WatchOutcome::Untouched);
    EXPECT_FALSE(fileExists(list()));

    const CheckinResult set = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", true));
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set.watch, WatchOutcome::Added);
    // Ticked, the list is created with one line: the path, '|', the time and CRLF.
    EXPECT_EQ(readFileBytes(list()), doc + "|" + std::to_string(mtime(doc)) + "\r\n");
}

TEST_F(StowletWatchList, PathWithABarIsCheckedInButNotWatched)
{
    const std::string doc = home.document("a|b.txt", "bar");
    const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", true));
    ASSERT_TRUE(r.ok()) << r.message;
    // The stored name keeps the bar; only the watch list refuses it.
    EXPECT_STREQ(r.record.fname, "a|b.txt");
    EXPECT_EQ(r.watch, WatchOutcome::NotListable);
    EXPECT_FALSE(fileExists(list()));
}

TEST_F(StowletWatchList, UnlistablePathIsReportedOnlyWhenTheBoxAskedForTheList)
{
    const std::string notListed =
        "The file was checked in, but it was not put on the watch list: its path holds '|' or a line end!";
    // A bar, a line feed and a carriage return each make a path unlistable.
    for (const char* name : {"a|b.txt", "line\nend.txt", "carriage\rreturn.txt"}) {
        const std::string doc = home.document(name, "bytes");
        for (bool box : {true, false}) {
            SCOPED_TRACE(std::string(name) + (box ? " with the box" : " without the box"));
            const CheckinResult r = core.checkIn(request(RepositoryKind::Version, "alpha", doc, "", box));
            ASSERT_TRUE(r.ok()) << r.message;
            EXPECT_STREQ(r.record.fname, name);
            EXPECT_EQ(r.watch, box ? WatchOutcome::NotListable : WatchOutcome::Untouched);
            // The warning appears only when the box asked for the list; unticked, the path is left
            // off without a word.
            EXPECT_EQ(r.warning, box ? notListed : std::string());
            EXPECT_FALSE(fileExists(list()));
        }
    }
}

TEST_F(StowletCore, DataBasesFollowShowDefaultAndTheList)
{
    const std::string docs = home.outside("Docs");
    fs::create_directories(docs);
    struct Case {
        const char* config;   // null: no config.ini
        bool withList;
        std::vector<std::string> names;
    };
    // With no config.ini, or with show_default_database=1, the default database is shown, and 0
    // hides it; listed databases follow the default one.
    const Case cases[] = {
        {nullptr, false, {"Default DataBase"}},
        {"[Global]\r\nshow_default_database=1\r\n", false, {"Default DataBase"}},
        {"[Global]\r\nshow_default_database=0\r\n", false, {}},
        {nullptr, true, {"Default DataBase", "Docs"}},
        {"[Global]\r\nshow_default_database=0\r\n", true, {"Docs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config ? c.config : "no config") + (c.withList ? " with list" : ""));
        // Both files are removed before each case, so no case sees the previous case's files.
        fs::remove(home.conf("config.ini"));
        fs::remove(home.conf("database.list"));
        if (c.config)
            writeFileBytes(home.conf("config.ini"), c.config);
        // Gone's folder is never created, and Gone appears in no case's expected names.
        if (c.withList)
            writeFileBytes(home.conf("database.list"), "Docs|" + docs + "|\r\nGone|" + home.outside("gone|\r\n"));
        const std::vector<DataBaseEntry> dbs = core.dataBases();
        std::vector<std::string> names;
        for (const DataBaseEntry& e : dbs)
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
        // The default database lives in the home's data folder; Docs keeps the folder given in the
        // list.
        if (!dbs.empty() && dbs[0].name == "Default DataBase") {
            EXPECT_EQ(dbs[0].location, home.data());
        }
        if (!dbs.empty() && dbs.back().name == "Docs") {
            EXPECT_EQ(dbs.back().location, docs);
        }
    }
}

TEST_F(StowletCore, RepositoriesAreTheDataFilesOfOneKind)
{
    // Only a.cag and b.cag are regular .cag files directly in the folder. The .cir files,
    // x.cag.bak and the folder folder.cag are not repositories, and base counts only as a
    // baseline.
    for (const char* f : {"b.cag", "a.cag", "a.cir", "c.cir", "x.cag.bak", "baseline/base.cag"})
        writeFileBytes(home.data() + "/" + f, "");
    fs::create_directories(home.data() + "/folder.cag");
    // Names come without the extension and in sorted order.
    EXPECT_EQ(core.repositories(home.data(), RepositoryKind::Version), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(core.repositories(home.data(), RepositoryKind::Baseline), std::vector<std::string>{"base"});
    const std::string bare = home.outside("bare");
    fs::create_directories(bare);
    // A folder with no baseline subfolder, or an empty database path, yields no repositories.
    EXPECT_TRUE(core.repositories(bare, RepositoryKind::Baseline).empty());
    EXPECT_TRUE(core.repositories("", RepositoryKind::Version).empty());
}

} // namespace
