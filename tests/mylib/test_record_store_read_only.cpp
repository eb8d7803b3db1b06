// Tests of stores that open for reading only: damaged ones and ones whose files cannot be written.
#include "StoreFiles.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of one version the store must still offer.
struct Offered {
    int32_t id;
    std::string bytes;
};

struct ReadOnlyCase {
    const char* what;
    // The exact bytes of the index file, written before opening and expected byte for byte once
    // the store has been closed; cag plays the same part for the data file.
    std::string cir;
    std::string cag;
    int refusal;                     // DBM_ERR_DAMAGED or DBM_ERR_READ_ONLY
    std::vector<Offered> offered;    // the listing, in file order
    size_t unreadable = 0;           // live versions left out: their bytes are not all there
};

// Opens the store, lists and reads it, tries every change, and checks that the files stayed as
// they were. Returns what went wrong, empty when nothing did; usable in a child process.
std::string checkReadOnlyStore(const std::string& base, const std::string& elsewhere, const ReadOnlyCase& c)
{
    std::ostringstream out;
    {
        mylib_dbm store(base.c_str());
        if (!store.is_open())
            return "store did not open, status " + std::to_string(store.open_status());
        std::vector<dbm_record> records;
        // Starts at 99 so that a fetch which never sets the count fails the comparison, unless a
        // case expects 99.
        size_t unreadable = 99;
        if (int rc = store.fetchrecord(records, &unreadable); rc != DBM_OK)
            out << "fetch gave " << rc << "; ";
        if (unreadable != c.unreadable)
            out << "fetch left out " << unreadable << " versions, expected " << c.unreadable << "; ";
        if (store.write_status() != c.refusal)
            out << "write status " << store.write_status() << "; ";
        if (records.size() != c.offered.size())
            out << "listed " << records.size() << " versions, expected " << c.offered.size() << "; ";
        // Bounded by both sizes, so a length mismatch is reported once above and never indexes
        // past either vector.
        for (size_t k = 0; k < records.size() && k < c.offered.size(); ++k) {
            const dbm_record& r = records[k];
            if (r.id != c.offered[k].id)
                out << "version " << k << " has id " << r.id << "; ";
            // Each version is extracted to its own file in the other folder, so nothing is created
            // beside the store, whose folder may be unwritable.
            const std::string target = elsewhere + "/out" + std::to_string(k);
            if (store.extract(target.c_str(), r.start, r.len) != DBM_OK || readFileBytes(target) != c.offered[k].bytes)
                out << "version " << k << " did not check out; ";
            std::vector<char> bytes;
            if (store.getdata(bytes, r.start, r.len) != DBM_OK ||
                std::string(bytes.begin(), bytes.end()) != c.offered[k].bytes)
                out << "version " << k << " did not read; ";
        }

        // The compact listing, its memos in one pass and one memo by id show the same versions.
        std::vector<dbm_entry> entries;
        // Reset to the sentinel so that a count left over from fetchrecord cannot pass for the
        // listing's own.
        unreadable = 99;
        if (int rc = store.fetchlist(entries, &unreadable); rc != DBM_OK)
            out << "listing gave " << rc << "; ";
        if (unreadable != c.unreadable)
            out << "listing left out " << unreadable << " versions, expected " << c.unreadable << "; ";
        // Sized from the fetched records; the callback drops any index beyond that, so a pass that
        // reports more memos cannot write out of range.
        std::vector<std::string> memos(records.size());
        if (int rc = store.eachmemo(0, [&](size_t index, int32_t, std::string_view memo) {
                if (index < memos.size())
                    memos[index] = memo;
                return true;
            });
            rc != DBM_OK)
            out << "memo pass gave " << rc << "; ";
        if (entries.size() != records.size())
            out << "listing holds " << entries.size() << " versions; ";
        for (size_t k = 0; k < records.size() && k < entries.size(); ++k) {
            if (entries[k].id != records[k].id || entries[k].start != records[k].start)
                out << "listing entry " << k << " differs; ";
            if (memos[k] != records[k].memo)
                out << "memo " << k << " read in the pass as '" << memos[k] << "'; ";
            // By id, a memo is the first version's of that id.
            size_t first = 0;
            // Always stops by k, since the id of records[k] matches itself. With ids 1, 1, 3 and k
            // = 1, first is 0, so readmemo(1) must give "memo a".
            while (records[first].id != records[k].id)
                ++first;
            std::string memo;
            if (store.readmemo(records[k].id, memo) != DBM_OK || memo != records[first].memo)
                out << "memo of id " << records[k].id << " read as '" << memo << "'; ";
        }

        // Empty-listing cases have no id to aim at, so the changes use id 1.
        const int32_t id = c.offered.empty() ? 1 : c.offered.front().id;
        int32_t revision = 40;
        dbm_record added;
        // A read-only descriptor on the data file that appendfile copies from; if the open fails,
        // fd is -1 and the refusal is still expected.
        const int fd = ::open((base + ".cag").c_str(), O_RDONLY);
        const std::string target = elsewhere + "/moved";
        // The braced list runs the six calls in the order written, each against the same open
        // store, before fd is closed below.
        const struct {
            const char* change;
            int rc;
        } changes[] = {
            {"append", store.appendrecord("new", 3, "n.txt", "", &added, revision)},
            {"append of a file", store.appendfile(fd, 1, "n.txt", "", &added, revision)},
            {"delete", store.deleterecord(id)},
            {"move", store.move(id, target.c_str(), revision)},
            {"memo", store.modifymemo(id, "changed")},
            {"revision", store.setrevision(id, revision)},
        };
        if (fd >= 0)
            ::close(fd);
        for (const auto& change : changes)
            if (change.rc != c.refusal)
                out << change.change << " gave " << change.rc << "; ";
        // appendrecord, appendfile, move and setrevision take the counter by reference; a refused
        // change must leave it at 40.
        if (revision != 40)
            out << "the counter moved to " << revision << "; ";
        if (fileExists(target + ".cir") || fileExists(target + ".cag"))
            out << "the move target was created; ";
    }
    // Runs after the block's closing brace has destroyed the store, so writes made on close are
    // caught too.
    if (readFileBytes(base + ".cir") != c.cir)
        out << "index file changed; ";
    if (readFileBytes(base + ".cag") != c.cag)
        out << "data file changed; ";
    return out.str();
}

// A sound store of "hello" (id 1), "abc" (id 2) and "WXYZ" (id 3), as raw files.
StoreFiles soundStore(const std::string& base)
{
    // Appends in an empty store take ids 1, 2, 3, and the data bytes lie back to back: "hello" at
    // 0, "abc" at 5 and "WXYZ" at 8, 12 bytes in all.
    mylib_dbm store(base.c_str());
    int32_t revision = 1;
    EXPECT_EQ(DBM_OK, store.appendrecord("hello", 5, "a", "memo a", nullptr, revision));
    EXPECT_EQ(DBM_OK, store.appendrecord("abc", 3, "b", "memo b", nullptr, revision));
    EXPECT_EQ(DBM_OK, store.appendrecord("WXYZ", 4, "c", "memo c", nullptr, revision));
    // Closed before StoreFiles reads the files back, so the snapshot holds what a closed store
    // leaves.
    store.close();
    return StoreFiles(base);
}

}  // namespace

TEST(RecordStoreReadOnly, DamagedStoresOfferTheirIntactVersionsAndRefuseEveryChange)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string base = dir.file("repo");
    const StoreFiles sound = soundStore(base);
    const size_t r1 = StoreFiles::recordOffset(0);
    const size_t r2 = StoreFiles::recordOffset(1);
    const size_t r3 = StoreFiles::recordOffset(2);

    // Two appends that were not serialised: both took id 3, the second one's bytes follow.
    std::string twoOfOneId = sound.cir + sound.cir.substr(r3, StoreFiles::kRecord);
    StoreFiles::putI32(twoOfOneId, DBM_HDR_COUNT, 4);
    StoreFiles::putI32(twoOfOneId, DBM_HDR_LAST_ID, 4);
    // The header is set to 4 records and 16 data bytes, and the copy's start is set to 12, just
    // past "WXYZ", where the appended "wxyz" lies.
    StoreFiles::putI32(twoOfOneId, DBM_HDR_DATA_SIZE, 16);
    StoreFiles::putI32(twoOfOneId, StoreFiles::recordOffset(3, DBM_REC_START), 12);
    // Ids 2, 1, 3 in file order: a by-id change would hit the other version.
    std::string swapped = sound.cir;
    // Writes an id at the start of each record: the first record gets 2 and the second 1.
    StoreFiles::putI32(swapped, r1, 2);
    StoreFiles::putI32(swapped, r2, 1);
    std::string repeated = sound.cir;
    StoreFiles::putI32(repeated, r2, 1);
    // The last version was deleted: a version of the listing no more, whatever its bytes.
    std::string deletedLast = sound.cir;
    // The valid field of the third record is zeroed and the count lowered to 2, so cutting the
    // data to 9 bytes loses only deleted bytes: 0 unreadable, yet still damaged.
    StoreFiles::putI32(deletedLast, StoreFiles::recordOffset(2, DBM_REC_VALID), 0);
    StoreFiles::putI32(deletedLast, DBM_HDR_COUNT, 2);

    // For the shortened data files, 9 bytes keep "hello", "abc" and one byte of "WXYZ", which
    // leaves 1 unreadable version; 6 bytes keep "hello" and one byte of "abc", which leaves 2.
    const ReadOnlyCase cases[] = {
        {"two records of one id", twoOfOneId, sound.cag + "wxyz", DBM_ERR_DAMAGED,
         {{1, "hello"}, {2, "abc"}, {3, "WXYZ"}, {3, "wxyz"}}},
        {"ids out of file order", swapped, sound.cag, DBM_ERR_DAMAGED, {{2, "hello"}, {1, "abc"}, {3, "WXYZ"}}},
        {"an id repeated inside the index", repeated, sound.cag, DBM_ERR_DAMAGED,
         {{1, "hello"}, {1, "abc"}, {3, "WXYZ"}}},
        {"empty index beside data", "", sound.cag, DBM_ERR_DAMAGED, {}},
        {"data file shorter than its header says", sound.cir, sound.cag.substr(0, 9), DBM_ERR_DAMAGED,
         {{1, "hello"}, {2, "abc"}}, 1},
        {"data file without two versions' bytes", sound.cir, sound.cag.substr(0, 6), DBM_ERR_DAMAGED,
         {{1, "hello"}}, 2},
        {"data file without a deleted version's bytes", deletedLast, sound.cag.substr(0, 9), DBM_ERR_DAMAGED,
         {{1, "hello"}, {2, "abc"}}, 0},
        {"data file emptied", sound.cir, "", DBM_ERR_DAMAGED, {}, 3},
        {"index shorter than a header", sound.cir.substr(0, 30), sound.cag, DBM_ERR_DAMAGED, {}},
    };
    // Each case rewrites both files at the same base, so nothing carries over between cases; the
    // extract targets in elsewhere are overwritten.
    for (const ReadOnlyCase& c : cases) {
        ASSERT_TRUE(writeFileBytes(base + ".cir", c.cir));
        ASSERT_TRUE(writeFileBytes(base + ".cag", c.cag));
        EXPECT_EQ("", checkReadOnlyStore(base, elsewhere.path(), c)) << c.what;
    }
}

TEST(RecordStoreReadOnly, StoreInAReadOnlyFolderOffersItsVersionsAndWritesNothing)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string folder = dir.file("db");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    const std::string base = folder + "/repo";
    const StoreFiles sound = soundStore(base);
    // An interrupted append past the last version must not be settled either.
    const std::string cag = sound.cag + "tail";
    ASSERT_TRUE(writeFileBytes(base + ".cag", cag));
    for (const std::string& path : {base + ".cir", base + ".cag"})
        ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    // The folder is set to 0555, so no file can be created or renamed beside the store; the outer
    // folder is set to 0755 so the store can still be reached, and elsewhere to 0777 so the
    // extracts can be written.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0555));
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(elsewhere.path().c_str(), 0777));

    const ReadOnlyCase c{"read-only files and folder", sound.cir, cag, DBM_ERR_READ_ONLY,
                         {{1, "hello"}, {2, "abc"}, {3, "WXYZ"}}};
    // The whole check runs through run_unprivileged, and its findings come back as a string,
    // expected empty.
    EXPECT_EQ("", run_unprivileged([&] { return checkReadOnlyStore(base, elsewhere.path(), c); }));
    ::chmod(folder.c_str(), 0755);
}

// Opening succeeds with ids 2, 1, 3; the first change notices the order, and from then on the
// store refuses every change as damaged.
TEST(RecordStoreReadOnly, OutOfOrderIdsFoundByAChangeRefuseItAndLaterOnes)
{
    TempDir dir;
    const std::string base = dir.file("repo");
    std::string cir = soundStore(base).cir;
    StoreFiles::putI32(cir, StoreFiles::recordOffset(0, DBM_REC_ID), 2);
    StoreFiles::putI32(cir, StoreFiles::recordOffset(1, DBM_REC_ID), 1);
    // Only the index is rewritten; the data file stays as soundStore left it.
    ASSERT_TRUE(writeFileBytes(base + ".cir", cir));

    mylib_dbm store(base.c_str());
    ASSERT_TRUE(store.is_open());
    EXPECT_EQ(DBM_ERR_DAMAGED, store.deleterecord(1));
    EXPECT_EQ(DBM_ERR_DAMAGED, store.write_status());
    int32_t revision = 7;
    EXPECT_EQ(DBM_ERR_DAMAGED, store.appendrecord("x", 1, "x", "", nullptr, revision));
    // The refused append leaves the counter it was handed at 7.
    EXPECT_EQ(7, revision);
    EXPECT_EQ(cir, readFileBytes(base + ".cir"));
}
