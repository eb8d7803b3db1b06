// Tests of the record store against interrupted appends, lost index files and corrupt input.
#include "StoreFiles.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The two files of a store as they were at one moment.
struct Snapshot {
    // Whole bytes of the base + ".cir" file: a header of DBM_HEADER_SIZE bytes followed by records
    // of DBM_RECORD_SIZE each, as the offsets used below assume.
    std::string cir;
    // Whole bytes of the base + ".cag" file, the version data that records point into by start and
    // length; after "hello" and "abc" it reads "helloabc".
    std::string cag;
};

// Overwrites both files with the snapshot and hands it back; EXPECT rather than ASSERT lets a test
// that calls it from a loop go on after a failed write.
Snapshot writeStore(const std::string& base, const Snapshot& s)
{
    EXPECT_TRUE(writeFileBytes(base + ".cir", s.cir));
    EXPECT_TRUE(writeFileBytes(base + ".cag", s.cag));
    return s;
}

// A sound store with "hello" (id 1) and "abc" (id 2), and the files after a third append of
// "WXYZ".
struct TwoVersions {
    Snapshot before;
    Snapshot after;
};

// The inner scope destroys the store before the snapshots are returned, so the tests open the
// files with no other handle of this helper still on them.
TwoVersions makeTwoVersions(const std::string& base)
{
    TwoVersions v;
    {
        mylib_dbm store(base.c_str());
        int32_t revision = 1;
        EXPECT_EQ(DBM_OK, store.appendrecord("hello", 5, "a", "", nullptr, revision));
        EXPECT_EQ(DBM_OK, store.appendrecord("abc", 3, "b", "", nullptr, revision));
        StoreFiles f(base);
        // Taken while the store is still open, right after the second append returned, so before
        // is exactly the state that a crash during the third append must be rolled back to.
        v.before = {f.cir, f.cag};
        EXPECT_EQ(DBM_OK, store.appendrecord("WXYZ", 4, "c", "", nullptr, revision));
        f.reload();
        v.after = {f.cir, f.cag};
    }
    return v;
}

}  // namespace

TEST(RecordStoreRecovery, AppendInterruptedBeforeItsHeaderIsDroppedOnOpen)
{
    TempDir dir;
    const std::string base = dir.file("crash");
    const TwoVersions v = makeTwoVersions(base);
    const std::string oldHeader = v.before.cir.substr(0, DBM_HEADER_SIZE);
    // Everything the third append added to the index past the old length; the assert checks that
    // the append grew the index by exactly one record.
    const std::string newRecord = v.after.cir.substr(v.before.cir.size());
    ASSERT_EQ(DBM_RECORD_SIZE, newRecord.size());
    // A copy of that record claiming zero bytes of data; paired with the old data file it looks
    // like a record written for an empty version.
    std::string emptyRecord = newRecord;
    StoreFiles::putI32(emptyRecord, DBM_REC_LEN, 0);

    // The cases follow the order an append writes in: bytes into the data file first, then the
    // record into the index, the header last, since every case keeps the old header from
    // v.before.cir.
    struct Case {
        const char* state;
        Snapshot files;
    } cases[] = {
        {"part of the data written", {v.before.cir, v.before.cag + "WX"}},
        {"data written", {v.before.cir, v.after.cag}},
        {"data and part of the record written", {v.before.cir + newRecord.substr(0, 1000), v.after.cag}},
        {"data and a few record bytes written", {v.before.cir + newRecord.substr(0, 3), v.after.cag}},
        {"data and record written", {v.before.cir + newRecord, v.after.cag}},
        {"empty version's record written", {v.before.cir + emptyRecord, v.before.cag}},
    };
    for (const Case& c : cases) {
        writeStore(base, c.files);
        {
            mylib_dbm store(base.c_str());
            ASSERT_TRUE(store.is_open()) << c.state;
        }
        StoreFiles f(base);
        // Each half-done state must be cut back to v.before byte for byte, in both files.
        EXPECT_EQ(v.before.cir, f.cir) << c.state;
        EXPECT_EQ(v.before.cag, f.cag) << c.state;

        mylib_dbm store(base.c_str());
        int32_t revision = 1;
        dbm_record out;
        ASSERT_EQ(DBM_OK, store.appendrecord("next", 4, "d", "", &out, revision)) << c.state;
        // Id 3 shows the dropped append used up no id, and start 8 is the 5 + 3 bytes of "hello"
        // and "abc", so the new data lands where the dropped bytes were.
        EXPECT_EQ(3, out.id);
        EXPECT_EQ(8, out.start);
        f.reload();
        EXPECT_EQ("", f.problems()) << c.state;
        // versionBytes takes a zero-based record index, so 2 is the record with id 3.
        EXPECT_EQ("next", f.versionBytes(2));
    }
}

TEST(RecordStoreRecovery, AppendRepairsAStoreThatWasInterruptedAfterItWasOpened)
{
    TempDir dir;
    const std::string base = dir.file("late");
    const TwoVersions v = makeTwoVersions(base);
    // The store opens on the sound two-version files and the partial append appears under it
    // afterwards, so the repair has to happen at append time, not only at open.
    writeStore(base, v.before);
    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    // Another program dies half-way through its append while this store is open.
    writeStore(base, {v.before.cir + v.after.cir.substr(v.before.cir.size(), 2000), v.after.cag});

    std::vector<dbm_record> records;
    ASSERT_EQ(DBM_OK, store.fetchrecord(records));
    // The half-written record beyond the header's count is not returned.
    EXPECT_EQ(2u, records.size());
    int32_t revision = 1;
    dbm_record out;
    ASSERT_EQ(DBM_OK, store.appendrecord("late", 4, "d", "", &out, revision));
    EXPECT_EQ(3, out.id);
    EXPECT_EQ(8, out.start);
    StoreFiles f(base);
    EXPECT_EQ("", f.problems());
    // The dead append's "WXYZ" is gone: "late" starts at byte 8.
    EXPECT_EQ("helloabclate", f.cag);
}

TEST(RecordStoreRecovery, LostIndexStartsNewVersionsAfterTheExistingData)
{
    TempDir dir;
    const std::string base = dir.file("lost-index");
    ASSERT_TRUE(writeFileBytes(base + ".cag", "old bytes"));
    // Only a data file exists; opening builds an index whose header counts its 9 bytes as data and
    // has handed out no id, and the store is writable.
    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    EXPECT_EQ(DBM_OK, store.write_status());
    dbm_header header;
    ASSERT_EQ(DBM_OK, store.readheader(header));
    EXPECT_EQ(9, header.data_size);
    EXPECT_EQ(0, header.last_id);

    int32_t revision = 1;
    dbm_record out;
    ASSERT_EQ(DBM_OK, store.appendrecord("new", 3, "n", "", &out, revision));
    EXPECT_EQ(1, out.id);
    // The first new version starts at byte 9, after "old bytes", which are kept, and takes id 1.
    EXPECT_EQ(9, out.start);
    StoreFiles f(base);
    EXPECT_EQ("old bytesnew", f.cag);
    EXPECT_EQ("new", f.versionBytes(0));
}

// Each case is an index that no interrupted append can produce; the store then refuses appends
// with DBM_ERR_DAMAGED and leaves both files byte for byte as found.
TEST(RecordStoreRecovery, IndexFilesThatNoInterruptionExplainsAreDamagedAndLeftUntouched)
{
    TempDir dir;
    const std::string base = dir.file("bad");
    const TwoVersions v = makeTwoVersions(base);
    const Snapshot good = v.before;
    // Copy of the sound snapshot with one 32-bit field overwritten at offset.
    auto withField = [&](size_t offset, int32_t value) {
        Snapshot s = good;
        StoreFiles::putI32(s.cir, offset, value);
        return s;
    };
    // The after files with the header rolled back to two ids and 8 data bytes would be an ordinary
    // interrupted third append; setting the trailing record's id to 77 instead of 3 makes it one
    // no append wrote.
    Snapshot strayRecord = {v.after.cir, v.after.cag};
    StoreFiles::putI32(strayRecord.cir, DBM_HDR_LAST_ID, 2);
    StoreFiles::putI32(strayRecord.cir, DBM_HDR_DATA_SIZE, 8);
    // The record past last_id is not the next one.
    StoreFiles::putI32(strayRecord.cir, StoreFiles::recordOffset(2, DBM_REC_ID), 77);
    // The header says 6 data bytes while the last record ends at 8, and four more bytes follow in
    // the data file.
    Snapshot wrongDataSize = withField(DBM_HDR_DATA_SIZE, 6);
    wrongDataSize.cag += "more";

    struct Case {
        const char* what;
        Snapshot files;
    } cases[] = {
        {"index shorter than a header", {good.cir.substr(0, 20), good.cag}},
        {"index of one byte", {good.cir.substr(0, 1), good.cag}},
        {"garbage header", {std::string(DBM_HEADER_SIZE, '\xFF') + good.cir.substr(DBM_HEADER_SIZE), good.cag}},
        {"negative last id", withField(DBM_HDR_LAST_ID, -1)},
        {"negative data size", withField(DBM_HDR_DATA_SIZE, -5)},
        {"last id past the records", withField(DBM_HDR_LAST_ID, 5)},
        {"data size past the data file", withField(DBM_HDR_DATA_SIZE, 100)},
        {"two records past last id", withField(DBM_HDR_LAST_ID, 0)},
        {"stray record past last id", strayRecord},
        {"data past a header that disagrees with the last record", wrongDataSize},
    };
    for (const Case& c : cases) {
        writeStore(base, c.files);
        mylib_dbm store(base.c_str());
        // Such a store opens for reading only.
        EXPECT_TRUE(store.is_open()) << c.what;
        EXPECT_EQ(DBM_ERR_DAMAGED, store.write_status()) << c.what;
        int32_t revision = 1;
        EXPECT_EQ(DBM_ERR_DAMAGED, store.appendrecord("x", 1, "x", "", nullptr, revision)) << c.what;
        StoreFiles f(base);
        // Nothing is cut or rewritten when the files are damaged.
        EXPECT_EQ(c.files.cir, f.cir) << c.what;
        EXPECT_EQ(c.files.cag, f.cag) << c.what;
    }
}

TEST(RecordStoreRecovery, RecordWithoutTerminatorsIsReadBounded)
{
    TempDir dir;
    const std::string base = dir.file("unterminated");
    // A hand-built index of two records whose text fields, as the checks below show, hold only 'x'
    // with no terminator; just the numeric fields are set.
    std::string cir = StoreFiles::blankIndex(2, 'x');
    StoreFiles::putI32(cir, DBM_HDR_COUNT, 2);
    StoreFiles::putI32(cir, DBM_HDR_LAST_ID, 2);
    StoreFiles::putI32(cir, DBM_HDR_DATA_SIZE, 2);
    // Record k gets id k + 1, is marked valid and points at one byte at offset k, so id 1 holds
    // "A" and id 2 holds "B".
    for (size_t k = 0; k < 2; ++k) {
        StoreFiles::putI32(cir, StoreFiles::recordOffset(k, DBM_REC_ID), int32_t(k + 1));
        StoreFiles::putI32(cir, StoreFiles::recordOffset(k, DBM_REC_VALID), 1);
        StoreFiles::putI32(cir, StoreFiles::recordOffset(k, DBM_REC_START), int32_t(k));
        StoreFiles::putI32(cir, StoreFiles::recordOffset(k, DBM_REC_LEN), 1);
    }
    ASSERT_TRUE(writeFileBytes(base + ".cir", cir));
    ASSERT_TRUE(writeFileBytes(base + ".cag", "AB"));

    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    std::vector<dbm_record> records;
    ASSERT_EQ(DBM_OK, store.fetchrecord(records));
    ASSERT_EQ(2u, records.size());
    // Unterminated fields come back cut to 255, 255 and 2047 characters instead of running on into
    // the next field.
    EXPECT_EQ(std::string(255, 'x'), records[0].fname);
    EXPECT_EQ(std::string(255, 'x'), records[0].check_in_time);
    EXPECT_EQ(std::string(2047, 'x'), records[0].memo);
    const dbm_record decoded = dbm_decode_record(reinterpret_cast<const unsigned char*>(cir.data() + StoreFiles::recordOffset(0)));
    // Decoding the raw record directly gives the same 255-byte name.
    EXPECT_EQ(255u, strnlen(decoded.fname, sizeof decoded.fname));

    // Rewriting id 1's memo keeps the index size and leaves every byte of the second record as it
    // was.
    ASSERT_EQ(DBM_OK, store.modifymemo(1, "short"));
    StoreFiles f(base);
    EXPECT_EQ(cir.size(), f.cir.size());
    EXPECT_EQ(cir.substr(StoreFiles::recordOffset(1)), f.cir.substr(StoreFiles::recordOffset(1))) << "the next record is untouched";
    EXPECT_EQ("short", f.memo(0));
    std::vector<char> bytes;
    // The data of id 2 is read by its own start 1 and length 1.
    ASSERT_EQ(DBM_OK, store.getdata(bytes, records[1].start, records[1].len));
    EXPECT_EQ('B', bytes.at(0));
}
