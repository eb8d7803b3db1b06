// Tests of the record store: file layout, appends, deletes, memos, revisions, extract and move.
#include "FileSizeLimit.h"
#include "ScopedUmask.h"
#include "StoreFiles.h"
#include "TempDir.h"
#include "durable_file.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A store in a temporary folder holding "hello" (id 1) and "abc" (id 2).
class RecordStoreFixture : public ::testing::Test {
protected:
    // Each test starts from a fresh store. The counter starts at 7 and each append stores it and
    // then advances it, so first gets revision 7, second gets 8 and revision ends at 9.
    void SetUp() override
    {
        base = dir.file("repo");
        store = std::make_unique<mylib_dbm>(base.c_str());
        ASSERT_TRUE(store->is_open());
        ASSERT_EQ(DBM_OK, store->appendrecord("hello", 5, "a.txt", "first", &first, revision));
        ASSERT_EQ(DBM_OK, store->appendrecord("abc", 3, "b.doc", "second", &second, revision));
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::vector<dbm_record> fetch()
    {
        std::vector<dbm_record> records;
        EXPECT_EQ(DBM_OK, store->fetchrecord(records));
        return records;
    }

    TempDir dir;
    std::string base;
    std::unique_ptr<mylib_dbm> store;
    int32_t revision = 7;
    dbm_record first;
    dbm_record second;
};

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(RecordStoreLayout, NewStoreIsAZeroHeaderAndAnEmptyDataFileAndReopeningChangesNothing)
{
    TempDir dir;
    const std::string base = dir.file("new");
    {
        mylib_dbm store(base.c_str());
        EXPECT_TRUE(store.is_open());
        EXPECT_EQ(DBM_OK, store.open_status());
    }
    // A blank index with no records: only the header.
    EXPECT_EQ(StoreFiles::blankIndex(0), readFileBytes(base + ".cir"));
    EXPECT_TRUE(fileExists(base + ".cag"));
    EXPECT_EQ("", readFileBytes(base + ".cag"));

    {
        mylib_dbm store(base.c_str());
        int32_t revision = 1;
        ASSERT_EQ(DBM_OK, store.appendrecord("xy", 2, "f", "m", nullptr, revision));
    }
    // The snapshot after one append. Opening and closing again with no changes must leave both
    // files byte-identical.
    StoreFiles before(base);
    mylib_dbm again(base.c_str());
    ASSERT_TRUE(again.is_open());
    again.close();
    StoreFiles after(base);
    EXPECT_EQ(before.cir, after.cir);
    EXPECT_EQ(before.cag, after.cag);
}

TEST_F(RecordStoreFixture, AppendsOfFiveAndThreeBytesAreLaidOutByteForByte)
{
    StoreFiles f(base);
    // The index holds exactly the header plus two records.
    ASSERT_EQ(StoreFiles::recordOffset(2), f.cir.size());
    // The data file is the appended bytes in order: "hello", then "abc".
    EXPECT_EQ("helloabc", f.cag);
    EXPECT_EQ(2u, f.count());
    EXPECT_EQ(2, f.lastId());
    // The data size is 8 = 5 + 3.
    EXPECT_EQ(8, f.dataSize());
    EXPECT_EQ(std::string(StoreFiles::kHeaderReserved, '\0'), f.cir.substr(DBM_HDR_RESERVED, StoreFiles::kHeaderReserved));

    struct Expected {
        int32_t id, start, len, revision;
        const char* fname;
        const char* memo;
    } expected[] = {{1, 0, 5, 7, "a.txt", "first"}, {2, 5, 3, 8, "b.doc", "second"}};
    for (size_t k = 0; k < 2; ++k) {
        const Expected& e = expected[k];
        // Every byte of the record other than the fields set is zero.
        std::string record(DBM_RECORD_SIZE, '\0');
        StoreFiles::putI32(record, DBM_REC_ID, e.id);
        StoreFiles::putI32(record, DBM_REC_VALID, 1);
        StoreFiles::putText(record, DBM_REC_FNAME, e.fname);
        // The time is copied from the file, since it depends on the clock.
        StoreFiles::putText(record, DBM_REC_TIME, f.time(k));
        StoreFiles::putI32(record, DBM_REC_START, e.start);
        StoreFiles::putI32(record, DBM_REC_LEN, e.len);
        StoreFiles::putI32(record, DBM_REC_REVISION, e.revision);
        StoreFiles::putText(record, DBM_REC_MEMO, e.memo);
        EXPECT_EQ(record, f.cir.substr(f.recordOffset(k), DBM_RECORD_SIZE)) << "record " << k;
    }
    // The counter advanced twice from 7.
    EXPECT_EQ(9, revision);
    EXPECT_EQ(2, second.id);
    EXPECT_EQ(5, second.start);
    EXPECT_EQ(3, second.len);
    EXPECT_EQ(8, second.revision_id);
    EXPECT_STREQ("b.doc", second.fname);
    EXPECT_STREQ(f.time(1).c_str(), second.check_in_time);
    EXPECT_EQ("", f.problems());
}

// Checks the format MM-DD-YYYY HH:MM:SS. Only month and year are compared with the clock, and the
// hour is only bounded, since day and time may move on between the append and the check.
TEST_F(RecordStoreFixture, CheckInTimeIsMonthDayYearInLocalTime)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::smatch m;
    const std::string text = second.check_in_time;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\d\d)-(\d\d)-(\d{4}) (\d\d):(\d\d):(\d\d))")))
        << text;
    EXPECT_EQ(local.tm_mon + 1, std::stoi(m[1]));
    EXPECT_EQ(local.tm_year + 1900, std::stoi(m[3]));
    EXPECT_LT(std::stoi(m[4]), 24);
}

TEST(RecordStoreLayout, StoreWrittenElsewhereOpensAndKeepsItsReservedBytes)
{
    TempDir dir;
    const std::string base = dir.file("foreign");
    std::string cir = StoreFiles::blankIndex(1);
    StoreFiles::putI32(cir, DBM_HDR_COUNT, 1);
    StoreFiles::putI32(cir, DBM_HDR_LAST_ID, 1);
    StoreFiles::putI32(cir, DBM_HDR_DATA_SIZE, 3);
    // The reserved header bytes get non-zero values, so any rewrite that zeroes them would show.
    for (size_t i = DBM_HDR_RESERVED; i < DBM_HEADER_SIZE; ++i)
        cir[i] = char(0xA0 + i);
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_ID), 1);
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_VALID), 1);
    StoreFiles::putText(cir, StoreFiles::recordOffset(0, DBM_REC_FNAME), "report.xls");
    StoreFiles::putText(cir, StoreFiles::recordOffset(0, DBM_REC_TIME), "10-17-2008 14:05:09");
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_START), 0);
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_LEN), 3);
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_REVISION), 41);
    // The record's reserved area is filled with 0xCD for the same reason.
    StoreFiles::putText(cir, StoreFiles::recordOffset(0, DBM_REC_RESERVED), std::string(StoreFiles::kRecordReserved, '\xCD'));
    StoreFiles::putText(cir, StoreFiles::recordOffset(0, DBM_REC_MEMO), "old memo");
    ASSERT_TRUE(writeFileBytes(base + ".cir", cir));
    ASSERT_TRUE(writeFileBytes(base + ".cag", "xyz"));

    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    std::vector<dbm_record> records;
    ASSERT_EQ(DBM_OK, store.fetchrecord(records));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(1, records[0].id);
    EXPECT_STREQ("report.xls", records[0].fname);
    EXPECT_STREQ("10-17-2008 14:05:09", records[0].check_in_time);
    EXPECT_EQ(3, records[0].len);
    EXPECT_EQ(41, records[0].revision_id);
    EXPECT_EQ(0xCD, records[0].reserved[0]);
    EXPECT_STREQ("old memo", records[0].memo);
    unsigned char encoded[DBM_RECORD_SIZE];
    // Encoding the fetched record gives back the original bytes, reserved area included.
    dbm_encode_record(records[0], encoded);
    EXPECT_EQ(cir.substr(DBM_HEADER_SIZE, DBM_RECORD_SIZE), std::string(reinterpret_cast<char*>(encoded), DBM_RECORD_SIZE));

    int32_t revision = 50;
    dbm_record added;
    ASSERT_EQ(DBM_OK, store.appendrecord("new", 3, "n", "", &added, revision));
    EXPECT_EQ(2, added.id);
    // The new version starts at 3, the data size the header recorded.
    EXPECT_EQ(3, added.start);
    StoreFiles f(base);
    // The append rewrote the header but kept the reserved bytes.
    EXPECT_EQ(cir.substr(DBM_HDR_RESERVED, StoreFiles::kHeaderReserved), f.cir.substr(DBM_HDR_RESERVED, StoreFiles::kHeaderReserved))
        << "reserved header bytes carried";
    EXPECT_EQ(cir.substr(DBM_HEADER_SIZE, DBM_RECORD_SIZE), f.cir.substr(DBM_HEADER_SIZE, DBM_RECORD_SIZE));
    EXPECT_EQ("xyznew", f.cag);
    EXPECT_EQ("", f.problems());
}

TEST_F(RecordStoreFixture, DeleteMarksTheRecordAndKeepsIdsLengthAndBytes)
{
    // Deleting only clears the valid flag. The record, its id and the data bytes all stay.
    ASSERT_EQ(DBM_OK, store->deleterecord(1));
    StoreFiles f(base);
    EXPECT_EQ(StoreFiles::recordOffset(2), f.cir.size());
    EXPECT_EQ(0, f.valid(0));
    EXPECT_EQ(1, f.valid(1));
    EXPECT_EQ(1u, f.count());
    EXPECT_EQ(2, f.lastId());
    EXPECT_EQ("helloabc", f.cag);

    // Deleting again changes nothing; the count must not wrap below zero later either.
    ASSERT_EQ(DBM_OK, store->deleterecord(1));
    EXPECT_EQ(f.cir, StoreFiles(base).cir);
    // An unknown id gives NOT_FOUND and leaves the index unchanged.
    EXPECT_EQ(DBM_ERR_NOT_FOUND, store->deleterecord(99));
    EXPECT_EQ(f.cir, StoreFiles(base).cir);

    dbm_record third;
    ASSERT_EQ(DBM_OK, store->appendrecord("z", 1, "c", "", &third, revision));
    EXPECT_EQ(3, third.id);
    // The new data starts at 8, because deleted bytes are never reclaimed.
    EXPECT_EQ(8, third.start);
    ASSERT_EQ(DBM_OK, store->deleterecord(2));
    ASSERT_EQ(DBM_OK, store->deleterecord(3));
    // Deleting an already deleted record does not lower the count again, so the count ends at 0.
    ASSERT_EQ(DBM_OK, store->deleterecord(3));
    StoreFiles g(base);
    EXPECT_EQ(0u, g.count());
    EXPECT_EQ("", g.problems());
    EXPECT_TRUE(fetch().empty());
}

// Live records here are ids 1 and 3. Before each fetch the header count on disk is overwritten,
// and the result must not change, so fetch goes by the valid flags.
TEST_F(RecordStoreFixture, FetchReturnsTheLiveRecordsWhateverTheHeaderCountSays)
{
    dbm_record third;
    ASSERT_EQ(DBM_OK, store->appendrecord("zz", 2, "c.txt", "", &third, revision));
    ASSERT_EQ(DBM_OK, store->deleterecord(2));

    for (uint32_t count : {2u, 0u, 1u, 3u, 10u, 0xFFFFFFFFu}) {
        StoreFiles f(base);
        StoreFiles::putI32(f.cir, DBM_HDR_COUNT, int32_t(count));
        ASSERT_TRUE(writeFileBytes(base + ".cir", f.cir));
        std::vector<dbm_record> records = fetch();
        ASSERT_EQ(2u, records.size()) << "header count " << count;
        EXPECT_EQ(1, records[0].id);
        EXPECT_EQ(3, records[1].id);
        EXPECT_STREQ("c.txt", records[1].fname);
    }
}

// After deleting id 2, ids 1 and 3 are live; whole is the reference for the lighter listings.
TEST_F(RecordStoreFixture, ListingWithoutMemosAndRecordsPastAnIdMatchTheWholeFetch)
{
    dbm_record third;
    ASSERT_EQ(DBM_OK, store->appendrecord("WXYZ", 4, "c.txt", "third", &third, revision));
    ASSERT_EQ(DBM_OK, store->deleterecord(2));
    const std::vector<dbm_record> whole = fetch();
    ASSERT_EQ(2u, whole.size());

    std::vector<dbm_entry> entries;
    ASSERT_EQ(DBM_OK, store->fetchlist(entries));
    ASSERT_EQ(whole.size(), entries.size());
    for (size_t k = 0; k < whole.size(); ++k) {
        EXPECT_EQ(whole[k].id, entries[k].id);
        EXPECT_EQ(whole[k].start, entries[k].start);
        EXPECT_EQ(whole[k].len, entries[k].len);
        EXPECT_EQ(whole[k].revision_id, entries[k].revision_id);
        EXPECT_STREQ(whole[k].fname, entries[k].fname);
        EXPECT_STREQ(whole[k].check_in_time, entries[k].check_in_time);
        std::string memo;
        ASSERT_EQ(DBM_OK, store->readmemo(entries[k].id, memo));
        EXPECT_EQ(std::string(whole[k].memo), memo);
    }
    std::string memo;
    // The memo of an id not in the store gives NOT_FOUND.
    EXPECT_EQ(DBM_ERR_NOT_FOUND, store->readmemo(9, memo));

    // Only what lies past the id given is read and added; deleted records stay out.
    struct Case {
        int32_t after;
        std::vector<int32_t> added;
    } cases[] = {{0, {1, 3}}, {1, {3}}, {2, {3}}, {3, {}}, {9, {}}};
    for (const Case& c : cases) {
        // One record is already there before the call, so the check starts at index 1 and also
        // shows the earlier contents were kept.
        std::vector<dbm_record> records(1);   // what the caller holds already stays
        ASSERT_EQ(DBM_OK, store->fetchrecordsafter(c.after, records)) << c.after;
        std::vector<int32_t> ids;
        for (size_t k = 1; k < records.size(); ++k)
            ids.push_back(records[k].id);
        EXPECT_EQ(c.added, ids) << c.after;

        std::vector<dbm_entry> listed(1);
        ASSERT_EQ(DBM_OK, store->fetchlistafter(c.after, listed)) << c.after;
        std::vector<int32_t> listedIds;
        for (size_t k = 1; k < listed.size(); ++k)
            listedIds.push_back(listed[k].id);
        EXPECT_EQ(c.added, listedIds) << c.after;
    }

    // The memos of the listing in one pass: from the entry asked for, by listing index, until
    // the visitor stops.
    struct MemoCase {
        size_t first;
        size_t stopAfter;
        std::vector<std::pair<size_t, std::string>> seen;
    } memoCases[] = {
        {0, 9, {{0, whole[0].memo}, {1, whole[1].memo}}},
        {1, 9, {{1, whole[1].memo}}},
        {0, 1, {{0, whole[0].memo}}},
        {2, 9, {}},
    };
    // stopAfter 1 stops after the first memo because the visitor returns false. first 1 starts at
    // whole[1], which is id 3. first 2 is past the end and visits nothing.
    for (const MemoCase& c : memoCases) {
        std::vector<std::pair<size_t, std::string>> seen;
        ASSERT_EQ(DBM_OK, store->eachmemo(c.first, [&](size_t index, int32_t id, std::string_view memo) {
            EXPECT_EQ(whole[index].id, id);
            seen.emplace_back(index, std::string(memo));
            return seen.size() < c.stopAfter;
        }));
        EXPECT_EQ(c.seen, seen) << c.first << " " << c.stopAfter;
    }
}

// Unlike fetchrecordsafter, fetchrecord replaces what the vector held, so three default records
// become none.
TEST(RecordStoreOps, FetchOfAStoreWithoutLiveRecordsIsEmpty)
{
    TempDir dir;
    mylib_dbm store(dir.file("empty").c_str());
    std::vector<dbm_record> records(3);
    EXPECT_EQ(DBM_OK, store.fetchrecord(records));
    EXPECT_TRUE(records.empty());
}

// The new memo and its terminator are written over the old memo's first bytes, and nothing else
// changes.
TEST_F(RecordStoreFixture, ModifyMemoOverwritesTheStartAndLeavesTheOldTail)
{
    StoreFiles before(base);
    ASSERT_EQ(DBM_OK, store->modifymemo(2, "sh"));
    StoreFiles f(base);
    const size_t memo = f.recordOffset(1, DBM_REC_MEMO);
    // From "second", the bytes "ond" and its NUL remain after "sh" and its NUL.
    EXPECT_EQ(std::string("sh\0ond\0", 7), f.cir.substr(memo, 7));
    EXPECT_EQ(before.cir.substr(0, DBM_HEADER_SIZE), f.cir.substr(0, DBM_HEADER_SIZE));
    EXPECT_EQ(before.cir.substr(0, memo), f.cir.substr(0, memo));
    EXPECT_STREQ("sh", fetch()[1].memo);
    // An unknown id leaves the index untouched.
    EXPECT_EQ(DBM_ERR_NOT_FOUND, store->modifymemo(42, "x"));
    EXPECT_EQ(f.cir, StoreFiles(base).cir);
}

// The counter's current value is stored and then advanced: 100 is stored and the counter becomes
// 101. A failed match leaves the counter alone.
TEST_F(RecordStoreFixture, SetRevisionStoresTheCounterAndAdvancesItOnlyOnAMatch)
{
    int32_t counter = 100;
    ASSERT_EQ(DBM_OK, store->setrevision(1, counter));
    EXPECT_EQ(101, counter);
    EXPECT_EQ(100, StoreFiles(base).revision(0));
    EXPECT_EQ(DBM_ERR_NOT_FOUND, store->setrevision(5, counter));
    EXPECT_EQ(101, counter);
}

// Null data with length 0 is accepted. The record starts at the end of the data, 8, and adds no
// bytes.
TEST_F(RecordStoreFixture, EmptyVersionAddsARecordAndNoDataAndExtractsAsAnEmptyFile)
{
    dbm_record empty;
    ASSERT_EQ(DBM_OK, store->appendrecord(nullptr, 0, "empty.txt", "", &empty, revision));
    StoreFiles f(base);
    EXPECT_EQ(3, empty.id);
    EXPECT_EQ(8, f.start(2));
    EXPECT_EQ(0, f.len(2));
    EXPECT_EQ(3u, f.count());
    EXPECT_EQ(3, f.lastId());
    EXPECT_EQ("helloabc", f.cag);
    EXPECT_EQ("", f.problems());

    const std::string target = dir.file("out.txt");
    // Old content is there so the check shows extract truncates it to an empty file.
    ASSERT_TRUE(writeFileBytes(target, "previous content"));
    ASSERT_EQ(DBM_OK, store->extract(target.c_str(), empty.start, empty.len));
    EXPECT_TRUE(fileExists(target));
    EXPECT_EQ("", readFileBytes(target));
}

// The name link.doc is a symlink to a file in another folder. extract must replace the link itself
// with a regular file rather than write through it.
TEST_F(RecordStoreFixture, ExtractReplacesAnExistingFileAndAPlantedLinkAndLeavesNoTemporaryFile)
{
    TempDir outside;
    const std::string victim = outside.file("victim");
    ASSERT_TRUE(writeFileBytes(victim, "must stay"));
    const std::string link = dir.file("link.doc");
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    const std::string existing = dir.file("existing.txt");
    ASSERT_TRUE(writeFileBytes(existing, "a much longer previous content"));
    // The names taken after the setup. Equal names afterwards show no temporary file was left and
    // none added.
    const auto entries = folderEntries(dir.path());

    ASSERT_EQ(DBM_OK, store->extract(existing.c_str(), first.start, first.len));
    EXPECT_EQ("hello", readFileBytes(existing));

    ASSERT_EQ(DBM_OK, store->extract(link.c_str(), second.start, second.len));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ("abc", readFileBytes(link));
    EXPECT_EQ("must stay", readFileBytes(victim));
    EXPECT_EQ(entries, folderEntries(dir.path()));

    std::vector<char> bytes;
    // getdata reads the same range into memory.
    ASSERT_EQ(DBM_OK, store->getdata(bytes, second.start, second.len));
    EXPECT_EQ("abc", std::string(bytes.begin(), bytes.end()));
}

// A version checked out over a file the user keeps private stays as private as that file was;
// a new file gets what a plain create gives. A pipe at the name is no file to replace.
TEST_F(RecordStoreFixture, ExtractKeepsThePermissionBitsOfTheFileItReplaces)
{
    struct Case {
        const char* label;
        bool existing;
        mode_t mode;       // of the file there is
        mode_t umask;
        mode_t expected;   // of the version written
    } cases[] = {
        {"a private file", true, 0600, 022, 0600},
        {"a file of mode 640", true, 0640, 022, 0640},
        {"a file of mode 664 under a strict mask", true, 0664, 077, 0664},
        {"no file yet", false, 0, 027, 0640},
    };
    // Each case sets its own umask. With no file yet, 0666 & ~027 gives 0640. An existing file of
    // 0664 under 077 keeps 0664, so an existing mode is copied and not masked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScopedUmask mask(c.umask);
        const std::string target = dir.file("checked-out.txt");
        ::unlink(target.c_str());
        if (c.existing) {
            ASSERT_TRUE(writeFileBytes(target, "the user's previous content"));
            ASSERT_EQ(0, ::chmod(target.c_str(), c.mode));
        }
        const auto entries = folderEntries(dir.path());
        ASSERT_EQ(DBM_OK, store->extract(target.c_str(), first.start, first.len));
        EXPECT_EQ("hello", readFileBytes(target));
        struct stat st {};
        ASSERT_EQ(0, ::lstat(target.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(c.expected, st.st_mode & 07777);
        // Names are compared only when a file was replaced, since a new file adds one.
        if (c.existing) {
            EXPECT_EQ(entries, folderEntries(dir.path()));
        }
    }

    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    struct stat before {};
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &before));
    const auto entries = folderEntries(dir.path());
    // The FIFO is refused: the error is IO and last_errno is kNotRegularFile. The same inode
    // afterwards shows it was not replaced.
    EXPECT_EQ(DBM_ERR_IO, store->extract(pipe.c_str(), first.start, first.len));
    EXPECT_EQ(kNotRegularFile, store->last_errno());
    struct stat after {};
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &after));
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(entries, folderEntries(dir.path()));
}

// The data is 8 bytes. 0+9 and 8+1 run past it. INT32_MAX twice would overflow a 32-bit sum and
// must still count as corrupt. A negative start or length is an argument error. 8+0 is an empty
// range at the very end and is valid.
TEST_F(RecordStoreFixture, RangesOutsideTheDataFileAreErrorsAndTouchNothing)
{
    struct Case {
        int32_t start, len;
        int expected;
    } cases[] = {
        {0, 9, DBM_ERR_CORRUPT},        {8, 1, DBM_ERR_CORRUPT},
        {INT32_MAX, INT32_MAX, DBM_ERR_CORRUPT}, {-1, 2, DBM_ERR_ARGUMENT},
        {0, -1, DBM_ERR_ARGUMENT},      {8, 0, DBM_OK},
    };
    const std::string target = dir.file("target");
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFileBytes(target, "keep"));
        EXPECT_EQ(c.expected, store->extract(target.c_str(), c.start, c.len)) << c.start << "+" << c.len;
        // On error the target keeps "keep". The valid empty range leaves it empty.
        EXPECT_EQ(c.expected == DBM_OK ? "" : "keep", readFileBytes(target));
        std::vector<char> bytes;
        EXPECT_EQ(c.expected, store->getdata(bytes, c.start, c.len));
    }
    // A missing parent folder gives IO and is not created.
    EXPECT_EQ(DBM_ERR_IO, store->extract(dir.file("missing/out").c_str(), 0, 5));
    EXPECT_FALSE(fileExists(dir.file("missing")));
}

// An 8-byte field holds at most 7 text bytes plus a NUL, and bytes after the NUL stay as they were
// ('Z'). A multi-byte UTF-8 character that does not fit whole is dropped whole. A null text writes
// only the NUL.
TEST(RecordStoreText, CopyCutsAtACharacterBoundaryAndKeepsTheRestOfTheField)
{
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"abc", std::string("abc\0ZZZZ", 8)},
        {"abcdefg", std::string("abcdefg\0", 8)},
        {"abcdefgh", std::string("abcdefg\0", 8)},
        {"abcdef\xC3\xA9", std::string("abcdef\0Z", 8)},   // two-byte character cut off
        {"abcde\xE2\x82\xAC", std::string("abcde\0ZZ", 8)},  // three-byte character cut off
        {"abcd\xE2\x82\xAC", std::string("abcd\xE2\x82\xAC\0", 8)},
        {nullptr, std::string("\0ZZZZZZZ", 8)},
    };
    for (const Case& c : cases) {
        char field[8];
        std::memset(field, 'Z', sizeof field);
        dbm_copy_text(field, sizeof field, c.text);
        EXPECT_EQ(c.expected, std::string(field, sizeof field)) << (c.text ? c.text : "(null)");
    }
}

// 254 'n' plus a two-byte character is 256 bytes. The 256-byte field holds 255 plus the NUL, so
// the character is dropped and 254 'n' remain. The memo is cut to 2047 and the 300-character name
// to 255. The time is always 19 characters.
TEST(RecordStoreText, OverlongNameAndMemoAreCutInsideTheirFields)
{
    TempDir dir;
    const std::string base = dir.file("long");
    mylib_dbm store(base.c_str());
    int32_t revision = 1;
    const std::string name(254, 'n');
    ASSERT_EQ(DBM_OK, store.appendrecord("1", 1, (name + "\xC3\xA9").c_str(), std::string(3000, 'm').c_str(),
                                         nullptr, revision));
    ASSERT_EQ(DBM_OK, store.appendrecord("2", 1, std::string(300, 'x').c_str(), "", nullptr, revision));
    StoreFiles f(base);
    EXPECT_EQ(name, f.fname(0));
    EXPECT_EQ(std::string(2047, 'm'), f.memo(0));
    EXPECT_EQ(std::string(255, 'x'), f.fname(1));
    EXPECT_EQ(19u, f.time(1).size());
    EXPECT_EQ("", f.problems());

    std::vector<dbm_record> records;
    ASSERT_EQ(DBM_OK, store.fetchrecord(records));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(2047u, std::strlen(records[0].memo));
    ASSERT_EQ(DBM_OK, store.modifymemo(2, std::string(5000, 'q').c_str()));
    StoreFiles g(base);
    EXPECT_EQ(std::string(2047, 'q'), g.memo(1));
    // A longer memo never grows the index.
    EXPECT_EQ(f.cir.size(), g.cir.size());
}

// The path that fits is 251 characters, prefix included, and the refused one is 252. The fitting
// one with ".cir" added is 255.
TEST(RecordStoreText, BasePathOver251CharactersIsRefusedAndCreatesNothing)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/";
    const std::string fits = prefix + std::string(251 - prefix.size(), 'b');
    const std::string tooLong = prefix + std::string(252 - prefix.size(), 'c');
    mylib_dbm refused(tooLong.c_str());
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(DBM_ERR_ARGUMENT, refused.open_status());
    EXPECT_FALSE(fileExists(tooLong + ".cir"));
    mylib_dbm opened(fits.c_str());
    EXPECT_TRUE(opened.is_open());
    EXPECT_TRUE(fileExists(fits + ".cir"));
}

// Two ways of not being open: opening failed (missing folder, ENOENT), or close() was called.
TEST(RecordStoreOps, StoreThatDidNotOpenFailsEveryOperationCleanly)
{
    TempDir dir;
    mylib_dbm missing(dir.file("no/such/folder/repo").c_str());
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(DBM_ERR_IO, missing.open_status());
    EXPECT_EQ(ENOENT, missing.last_errno());

    mylib_dbm closed(dir.file("closed").c_str());
    ASSERT_TRUE(closed.is_open());
    closed.close();
    EXPECT_FALSE(closed.is_open());

    for (mylib_dbm* store : {&missing, &closed}) {
        int32_t revision = 3;
        dbm_record out;
        std::vector<dbm_record> records;
        std::vector<char> bytes;
        dbm_header header;
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->appendrecord("x", 1, "f", "m", &out, revision));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->fetchrecord(records));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->readheader(header));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->extract(dir.file("t").c_str(), 0, 0));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->getdata(bytes, 0, 0));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->deleterecord(1));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->move(1, dir.file("other").c_str(), revision));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->modifymemo(1, "m"));
        EXPECT_EQ(DBM_ERR_NOT_OPEN, store->setrevision(1, revision));
        // No failing call touches the revision counter.
        EXPECT_EQ(3, revision);
    }
    // Neither extract nor move created a file.
    EXPECT_FALSE(fileExists(dir.file("t")));
    EXPECT_FALSE(fileExists(dir.file("other.cir")));
}

// The first limit stops the data write and the second lets the data through but stops the record.
// Either way the counter, out and both files must stay as they were, so data already written is
// taken back.
TEST_F(RecordStoreFixture, FailedAppendReportsTheErrorAndLeavesTheStoreAsItWas)
{
    StoreFiles before(base);
    const std::string big(64 * 1024, 'B');
    struct Case {
        const char* what;
        rlim_t limit;
    } cases[] = {
        {"data write", 1000},                          // the data passes the limit
        {"record write", before.cir.size() + 100},     // the data fits, the record does not
    };
    for (const Case& c : cases) {
        int32_t counter = 20;
        dbm_record out;
        // A value no append sets, so any write to out on failure shows.
        out.id = -5;
        {
            FileSizeLimit limit(c.limit);
            EXPECT_EQ(DBM_ERR_IO, store->appendrecord(big.data(), 1000, "big", "", &out, counter)) << c.what;
        }
        EXPECT_EQ(20, counter) << c.what;
        EXPECT_EQ(-5, out.id) << c.what;
        StoreFiles after(base);
        EXPECT_EQ(before.cir, after.cir) << c.what;
        EXPECT_EQ(before.cag, after.cag) << c.what;
    }
    dbm_record third;
    // The next append gets id 3 at start 8, so no bytes of the failed appends remain counted.
    ASSERT_EQ(DBM_OK, store->appendrecord("ok", 2, "c", "", &third, revision));
    EXPECT_EQ(3, third.id);
    EXPECT_EQ(8, third.start);
    EXPECT_EQ("", StoreFiles(base).problems());
}

// The file under the mapping has been emptied. appendrecord must report IO with EFAULT and leave
// both store files unchanged.
TEST_F(RecordStoreFixture, AppendFromAMappingWhoseFileShrankFailsWithoutASignal)
{
    const std::string source = dir.file("shrinking");
    const size_t size = 256 * 1024;
    ASSERT_TRUE(writeFileBytes(source, std::string(size, 'S')));
    int fd = open(source.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(MAP_FAILED, view);
    ASSERT_EQ(0, ftruncate(fd, 0));  // another program empties the file after it was mapped

    StoreFiles before(base);
    int32_t counter = 1;
    EXPECT_EQ(DBM_ERR_IO, store->appendrecord(view, int64_t(size), "shrinking", "", nullptr, counter));
    EXPECT_EQ(EFAULT, store->last_errno());
    StoreFiles after(base);
    EXPECT_EQ(before.cir, after.cir);
    EXPECT_EQ(before.cag, after.cag);
    munmap(view, size);
    close(fd);
}

TEST(RecordStoreOps, AppendThatWouldPassTheDataLimitIsRefused)
{
    TempDir dir;
    const std::string base = dir.file("full");
    // A sparse data file just below the limit, with a header that accounts for it.
    std::string cir = StoreFiles::blankIndex(0);
    // The header accounts for a data file 10 bytes short of the limit.
    StoreFiles::putI32(cir, DBM_HDR_DATA_SIZE, int32_t(DBM_MAX_DATA_SIZE - 10));
    ASSERT_TRUE(writeFileBytes(base + ".cir", cir));
    ASSERT_TRUE(writeFileBytes(base + ".cag", ""));
    // truncate extends the empty file to that size without writing its bytes.
    ASSERT_EQ(0, truncate((base + ".cag").c_str(), DBM_MAX_DATA_SIZE - 10));

    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    int32_t revision = 1;
    const std::string data(11, 'd');
    // 11 bytes pass the limit by one, and 1 << 32 exceeds the limit. A negative length is an
    // argument error. None of these move the counter or the index.
    EXPECT_EQ(DBM_ERR_TOO_LARGE, store.appendrecord(data.data(), 11, "f", "", nullptr, revision));
    EXPECT_EQ(DBM_ERR_TOO_LARGE, store.appendrecord(data.data(), int64_t(1) << 32, "f", "", nullptr, revision));
    EXPECT_EQ(DBM_ERR_ARGUMENT, store.appendrecord(data.data(), -1, "f", "", nullptr, revision));
    EXPECT_EQ(1, revision);
    EXPECT_EQ(cir, readFileBytes(base + ".cir"));
    dbm_record out;
    // Exactly 10 bytes fill the data up to the limit and are accepted.
    ASSERT_EQ(DBM_OK, store.appendrecord(data.data(), 10, "f", "", &out, revision));
    EXPECT_EQ(DBM_MAX_DATA_SIZE - 10, out.start);
    dbm_header header;
    ASSERT_EQ(DBM_OK, store.readheader(header));
    EXPECT_EQ(DBM_MAX_DATA_SIZE, header.data_size);
}

// The other store is created by the move. The version becomes id 1 there with the counter's 30,
// and the counter goes to 31. The source record is only marked deleted and its bytes stay.
TEST_F(RecordStoreFixture, MoveCopiesTheVersionThereAndBackAndMarksTheSourceDeleted)
{
    const std::string otherBase = dir.file("other");
    int32_t counter = 30;
    ASSERT_EQ(DBM_OK, store->move(1, otherBase.c_str(), counter));
    EXPECT_EQ(31, counter);
    StoreFiles source(base);
    StoreFiles target(otherBase);
    EXPECT_EQ(0, source.valid(0));
    EXPECT_EQ(1u, source.count());
    EXPECT_EQ("helloabc", source.cag);
    ASSERT_EQ(1u, target.records());
    EXPECT_EQ(1, target.id(0));
    EXPECT_EQ(30, target.revision(0));
    EXPECT_EQ("a.txt", target.fname(0));
    EXPECT_EQ("first", target.memo(0));
    EXPECT_EQ(19u, target.time(0).size());
    EXPECT_EQ("hello", target.versionBytes(0));
    EXPECT_EQ("", target.problems());

    mylib_dbm other(otherBase.c_str());
    // Moving back appends a third record to the source, and the data is appended again.
    ASSERT_EQ(DBM_OK, other.move(1, base.c_str(), counter));
    EXPECT_EQ(32, counter);
    source.reload();
    target.reload();
    EXPECT_EQ(0, target.valid(0));
    EXPECT_EQ(0u, target.count());
    ASSERT_EQ(3u, source.records());
    EXPECT_EQ(3, source.id(2));
    EXPECT_EQ("hello", source.versionBytes(2));
    EXPECT_EQ("helloabchello", source.cag);
    EXPECT_EQ("", source.problems());
    EXPECT_EQ("", target.problems());

    // Moving a version into its own store gives it a new record and keeps the store sound.
    ASSERT_EQ(DBM_OK, store->move(2, base.c_str(), counter));
    source.reload();
    ASSERT_EQ(4u, source.records());
    EXPECT_EQ(0, source.valid(1));
    EXPECT_EQ("abc", source.versionBytes(3));
    EXPECT_EQ(2u, source.count());
    EXPECT_EQ("", source.problems());
}

// An unknown id fails before any target file is created, and the counter stays at 30.
TEST_F(RecordStoreFixture, MoveOfAnAbsentIdChangesNeitherStore)
{
    StoreFiles before(base);
    int32_t counter = 30;
    EXPECT_EQ(DBM_ERR_NOT_FOUND, store->move(9, dir.file("other").c_str(), counter));
    EXPECT_EQ(30, counter);
    EXPECT_FALSE(fileExists(dir.file("other.cir")));
    EXPECT_EQ(before.cir, StoreFiles(base).cir);
}

// In every case the source index is byte-identical afterwards, so the version stays live, and the
// counter stays at 30.
TEST_F(RecordStoreFixture, MoveToATargetThatFailsLeavesTheSourceLive)
{
    StoreFiles before(base);
    const std::string fullBase = dir.file("full");
    struct Case {
        const char* what;
        std::string target;
        rlim_t limit;
        int expected;
    } cases[] = {
        {"missing folder", dir.file("no/such/repo"), RLIM_INFINITY, DBM_ERR_IO},
        {"path too long", dir.path() + "/" + std::string(260, 'p'), RLIM_INFINITY, DBM_ERR_ARGUMENT},
        {"full disk", fullBase, 3, DBM_ERR_IO},
    };
    for (const Case& c : cases) {
        int32_t counter = 30;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY) {
                // For the full-disk case the target store exists before the limit is set. Then the
                // 3-byte limit stops the 5 bytes of "hello".
                mylib_dbm create(c.target.c_str());  // the header fits; the version will not
                limit = std::make_unique<FileSizeLimit>(c.limit);
            }
            EXPECT_EQ(c.expected, store->move(1, c.target.c_str(), counter)) << c.what;
        }
        EXPECT_EQ(30, counter) << c.what;
        StoreFiles after(base);
        EXPECT_EQ(before.cir, after.cir) << c.what;
    }
    StoreFiles full(fullBase);
    // The target left by the failed move is still a blank index with an empty data file.
    EXPECT_EQ(StoreFiles::blankIndex(0), full.cir);
    EXPECT_EQ("", full.cag);
}
