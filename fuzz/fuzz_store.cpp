// Fuzz target of the record store: a store opened on fuzzed .cir and .cag bytes, then listed,
// extracted and viewed, appended to, deleted from and moved from, with the files checked after
// each step.
//
// Input: one selector byte, the length of the .cir part (16 bits, little-endian), the .cir
// bytes, and the .cag bytes (the rest).
#include "FuzzSupport.h"
#include "Home.h"
#include "OpenRepository.h"
#include "VersionViewer.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kHeader = static_cast<int64_t>(DBM_HEADER_SIZE);
constexpr int64_t kRecord = static_cast<int64_t>(DBM_RECORD_SIZE);
constexpr size_t kMaxExtracts = 8;

// The files' own view of the store, read straight from their bytes.
struct Files {
    std::string cir;
    std::string cag;
    dbm_header header;
    std::vector<dbm_record> all;    // the records up to last_id that the index file holds
    std::vector<dbm_record> live;   // those whose valid flag is set, in file order
    // What a damaged store offers: every live record of the file, past last_id too, whose bytes
    // lie inside the data file.
    std::vector<dbm_record> readable;

    static Files read(fuzz::Sandbox& box, const std::string& base)
    {
        Files f;
        f.cir = box.read(base + ".cir");
        f.cag = box.read(base + ".cag");
        if (f.cir.size() < DBM_HEADER_SIZE)
            return f;
        f.header = dbm_decode_header(reinterpret_cast<const unsigned char*>(f.cir.data()));
        const int64_t inFile = (static_cast<int64_t>(f.cir.size()) - kHeader) / kRecord;
        const int64_t n = std::min<int64_t>(std::max(f.header.last_id, 0), inFile);
        for (int64_t i = 0; i < n; ++i) {
            f.all.push_back(dbm_decode_record(
                reinterpret_cast<const unsigned char*>(f.cir.data() + kHeader + i * kRecord)));
            if (f.all.back().valid != 0)
                f.live.push_back(f.all.back());
        }
        f.collectReadable(inFile);
        return f;
    }

    void collectReadable(int64_t inFile)
    {
        for (int64_t i = 0; i < inFile; ++i) {
            const dbm_record r =
                dbm_decode_record(reinterpret_cast<const unsigned char*>(cir.data() + kHeader + i * kRecord));
            if (r.valid != 0 && r.start >= 0 && r.len >= 0 &&
                int64_t{r.start} + r.len <= static_cast<int64_t>(cag.size()))
                readable.push_back(r);
        }
    }
};

bool sameRecord(const dbm_record& a, const dbm_record& b)
{
    return a.id == b.id && a.valid == b.valid && a.start == b.start && a.len == b.len &&
           a.revision_id == b.revision_id && std::strcmp(a.fname, b.fname) == 0 &&
           std::strcmp(a.check_in_time, b.check_in_time) == 0 && std::strcmp(a.memo, b.memo) == 0;
}

bool sameRecords(const std::vector<dbm_record>& a, const std::vector<dbm_record>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameRecord);
}

// A whole record or its listing entry.
template <class Version>
bool insideData(const Version& r, const std::string& cag)
{
    return r.start >= 0 && r.len >= 0 && int64_t{r.start} + r.len <= static_cast<int64_t>(cag.size());
}

template <class Version>
std::string slice(const std::string& cag, const Version& r)
{
    return cag.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.len));
}

template <class Version>
std::string describe(const char* what, const Version& r)
{
    return std::string(what) + " (id " + std::to_string(r.id) + ", start " + std::to_string(r.start) +
           ", len " + std::to_string(r.len) + ")";
}

// The listing is the live records of the index file, whatever the header's count says.
std::vector<dbm_record> listed(mylib_dbm& store, const Files& files, const char* when)
{
    std::vector<dbm_record> records;
    const int rc = store.fetchrecord(records);
    FUZZ_CHECK(rc == DBM_OK || records.empty(), std::string("a failed listing handed out records ") + when);
    const bool damaged = store.write_status() == DBM_ERR_DAMAGED;
    if (rc == DBM_OK)
        FUZZ_CHECK(sameRecords(records, damaged ? files.readable : files.live),
                   std::string("the listing differs from the index file ") + when);
    return records;
}

// Each listed version is read, extracted and viewed as the programs do; whatever is handed out
// lies inside the data file, and viewing writes only into the temporary folder.
void checkReads(fuzz::Sandbox& box, mylib_dbm& store, const std::vector<dbm_record>& records, const Files& files)
{
    // Quillet's view of the store: a store of its own on the same files, its compact listing,
    // and memos read in one pass, which must all agree with the whole records.
    OpenRepository repo;
    repo.store = std::make_unique<mylib_dbm>(store.base().c_str());
    FUZZ_CHECK(repo.store->is_open(), "a second handle on an open store did not open");
    if (!repo.store->is_open())
        return;
    const int listedRc = repo.store->fetchlist(repo.records);
    FUZZ_CHECK(listedRc == DBM_OK && repo.records.size() == records.size(),
               "the compact listing differs from the whole records");
    for (size_t i = 0; i < records.size() && i < repo.records.size(); ++i)
        FUZZ_CHECK(repo.records[i].id == records[i].id && repo.records[i].start == records[i].start &&
                       repo.records[i].len == records[i].len && std::strcmp(repo.records[i].fname, records[i].fname) == 0,
                   describe("a listing entry differs from its record", records[i]));
    std::vector<std::string> memos(repo.records.size());
    repo.eachMemo(0, [&](size_t index, std::string_view memo) {
        memos[index] = memo;
        return true;
    });
    for (size_t i = 0; i < memos.size() && i < records.size(); ++i)
        FUZZ_CHECK(memos[i] == records[i].memo, describe("a memo read in one pass differs from its record", records[i]));
    const Home home(box.work());
    for (size_t i = 0; i < records.size() && i < kMaxExtracts; ++i) {
        const dbm_record& r = records[i];
        const bool inside = insideData(r, files.cag);

        std::vector<char> data;
        const int got = store.getdata(data, r.start, r.len);
        FUZZ_CHECK(got != DBM_OK || inside, describe("getdata read outside the data file", r));
        if (got == DBM_OK)
            FUZZ_CHECK(std::string(data.begin(), data.end()) == slice(files.cag, r),
                       describe("getdata returned other bytes than the data file holds", r));
        FUZZ_CHECK(got == DBM_OK || !inside || data.empty(), describe("a failed getdata handed out bytes", r));

        const bool existed = box.exists("version");
        const int rc = store.extract(box.path("version").c_str(), r.start, r.len);
        FUZZ_CHECK(inside == (rc == DBM_OK), describe(inside ? "extract of a stored version failed"
                                                             : "extract wrote a range outside the data file",
                                                      r));
        if (rc == DBM_OK)
            FUZZ_CHECK(box.read("version") == slice(files.cag, r), describe("extract wrote other bytes", r));
        else
            FUZZ_CHECK(existed || !box.exists("version"), describe("a failed extract left its target", r));

        // View File looks the version up by id: the first listed record with it.
        const VersionViewer::Result view = VersionViewer::extract(repo, r.id, home);
        const dbm_entry& shown = *repo.find(r.id);
        if (view.status == VersionViewer::Status::Ok) {
            FUZZ_CHECK(insideData(shown, files.cag) && VersionViewer::usableFileName(shown.fname) &&
                           view.path == home.temp() + "/" + shown.fname &&
                           box.read("temp/" + std::string(shown.fname)) == slice(files.cag, shown),
                       describe("View File wrote other bytes or another file", shown));
        } else {
            FUZZ_CHECK(!insideData(shown, files.cag) || !VersionViewer::usableFileName(shown.fname) ||
                           view.status == VersionViewer::Status::PathTooLong,
                       describe("View File failed on a stored version", shown));
        }
    }
}

// The index file after a change: only the header's first fields and the bytes of the records
// at `changed` (a position, or -1) may differ from `before`, besides what was appended.
bool onlyChanged(const std::string& before, const std::string& after, int64_t changed)
{
    if (after.size() < before.size() || before.size() < DBM_HEADER_SIZE)
        return false;
    if (before.compare(12, DBM_HEADER_SIZE - 12, after, 12, DBM_HEADER_SIZE - 12) != 0)
        return false;   // the reserved bytes of the header are carried unchanged
    for (int64_t pos = 0; kHeader + pos * kRecord < static_cast<int64_t>(before.size()); ++pos) {
        if (pos == changed)
            continue;
        const size_t off = static_cast<size_t>(kHeader + pos * kRecord);
        const size_t n = std::min<size_t>(DBM_RECORD_SIZE, before.size() - off);
        if (before.compare(off, n, after, off, n) != 0)
            return false;
    }
    return true;
}

// The ids of the index file's records are 1, 2, 3... in file order: what makes a by-id change
// act on the version the listing showed.
bool idsInFileOrder(const Files& files)
{
    for (size_t i = 0; i < files.all.size(); ++i) {
        if (files.all[i].id != static_cast<int32_t>(i + 1))
            return false;
    }
    return true;
}

int64_t positionOf(const Files& files, const dbm_record& r)
{
    for (size_t i = 0; i < files.all.size(); ++i) {
        if (sameRecord(files.all[i], r))
            return static_cast<int64_t>(i);
    }
    return -1;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    struct Version {
        std::string data;
        const char* fname;
        const char* memo;
    };
    const std::vector<std::vector<Version>> stores = {
        {},
        {{"hello\n", "a.txt", "first"}},
        {{"one", "report.doc", "draft"}, {"", "empty.txt", ""}, {"three!", "report.doc", "final version"}},
        {{"12345", "x", "m1"}, {"678", "y.bin", "m2"}},
    };
    for (size_t s = 0; s < stores.size(); ++s) {
        box.reset();
        int32_t revision = 1;
        {
            mylib_dbm store(box.path("s").c_str());
            for (const Version& v : stores[s])
                store.appendrecord(v.data.data(), static_cast<int64_t>(v.data.size()), v.fname, v.memo, nullptr,
                                   revision);
            if (s == 2)
                store.deleterecord(2);
            if (s == 3)
                store.move(1, box.path("other").c_str(), revision);
        }
        const std::string cir = box.read("s.cir");
        std::string seed(1, static_cast<char>(s));
        seed += static_cast<char>(cir.size() & 0xff);
        seed += static_cast<char>(cir.size() >> 8);
        seed += cir + box.read("s.cag");
        add(seed);
    }
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    fuzz::Input in(data, size);
    const uint8_t selector = in.byte();
    const size_t cirSize = in.u16();
    box.write("s.cir", in.bytes(cirSize));
    box.write("s.cag", in.rest());
    const std::vector<std::string> allowed = {"s.cir", "s.cag", "target.cir", "target.cag", "version", "temp/"};

    const Files given = Files::read(box, "s");
    mylib_dbm store(box.path("s").c_str());
    if (!store.is_open()) {
        FUZZ_CHECK(box.read("s.cir") == given.cir && box.read("s.cag") == given.cag,
                   "a store that did not open was changed");
        box.expectOnly(allowed);
        return 0;
    }

    Files files = Files::read(box, "s");
    if (store.write_status() != DBM_OK || (given.cir.empty() && !given.cag.empty())) {
        // A store that no interrupted append explains opens for reading only and writes nothing.
        FUZZ_CHECK(store.write_status() == DBM_ERR_DAMAGED, "an index emptied beside data was not found damaged");
        FUZZ_CHECK(files.cir == given.cir && files.cag == given.cag, "opening a damaged store changed it");
        const std::vector<dbm_record> offered = listed(store, files, "of a damaged store");
        checkReads(box, store, offered, files);
        int32_t revision = 7;
        const int32_t id = offered.empty() ? 1 : offered.front().id;
        FUZZ_CHECK(store.appendrecord("x", 1, "x", "", nullptr, revision) == DBM_ERR_DAMAGED &&
                       store.deleterecord(id) == DBM_ERR_DAMAGED && store.modifymemo(id, "m") == DBM_ERR_DAMAGED &&
                       store.setrevision(id, revision) == DBM_ERR_DAMAGED &&
                       store.move(id, box.path("target").c_str(), revision) == DBM_ERR_DAMAGED && revision == 7,
                   "a damaged store took a change");
        FUZZ_CHECK(box.read("s.cir") == given.cir && box.read("s.cag") == given.cag, "a damaged store was changed");
        store.close();
        box.expectOnly(allowed);
        return 0;
    }
    if (given.cir.empty()) {
        // A new index: a bare header that puts new versions after any data already there.
        FUZZ_CHECK(files.cir.size() == DBM_HEADER_SIZE && files.header.count == 0 && files.header.last_id == 0 &&
                       files.header.data_size == static_cast<int32_t>(given.cag.size()) && files.cag == given.cag,
                   "opening a store without an index did not give it an empty one");
    }
    // Opening may only drop what an interrupted append left past the header's last version.
    FUZZ_CHECK(given.cir.empty() ||
                   (given.cir.compare(0, files.cir.size(), files.cir) == 0 && given.cag.compare(0, files.cag.size(), files.cag) == 0),
               "opening changed the store's bytes instead of only dropping an unfinished append");
    if (!given.cir.empty() && (files.cir != given.cir || files.cag != given.cag)) {
        FUZZ_CHECK(static_cast<int64_t>(files.cir.size()) == kHeader + kRecord * files.header.last_id &&
                       static_cast<int64_t>(files.cag.size()) == files.header.data_size,
                   "opening dropped bytes that the header counts");
    }

    std::vector<dbm_record> records = listed(store, files, "after opening");
    checkReads(box, store, records, files);

    // Changes are tried on stores whose ids are in file order; the listing finds the others damaged.
    FUZZ_CHECK(idsInFileOrder(files) || store.write_status() == DBM_ERR_DAMAGED,
               "ids out of file order did not make the store damaged");
    if (!idsInFileOrder(files)) {
        store.close();
        box.expectOnly(allowed);
        return 0;
    }

    // Append: one new version at the end of both files, counted once.
    const std::string bytes = "fuzz\n";
    int32_t revision = 7;
    dbm_record added;
    if (store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), "added.txt", "memo", &added, revision) ==
        DBM_OK) {
        const Files after = Files::read(box, "s");
        FUZZ_CHECK(revision == 8 && added.revision_id == 7, "append did not take the revision number");
        FUZZ_CHECK(added.id == files.header.last_id + 1 && added.start == files.header.data_size &&
                       added.len == static_cast<int32_t>(bytes.size()),
                   "the appended record does not follow the header");
        FUZZ_CHECK(after.cag == files.cag + bytes, "append changed the data file other than by adding the version");
        FUZZ_CHECK(onlyChanged(files.cir, after.cir, -1) &&
                       after.cir.size() == files.cir.size() + DBM_RECORD_SIZE,
                   "append changed the index file other than by adding a record");
        FUZZ_CHECK(after.header.count == files.header.count + 1 && after.header.last_id == files.header.last_id + 1 &&
                       after.header.data_size == files.header.data_size + static_cast<int32_t>(bytes.size()),
                   "append did not count the new version in the header");
        std::vector<dbm_record> expected = records;
        expected.push_back(added);
        std::vector<dbm_record> now = listed(store, after, "after an append");
        FUZZ_CHECK(sameRecords(now, expected), "the listing after an append is not the old one plus the new version");
        files = after;
        records = now;
    }

    // Delete: the chosen version leaves the listing, nothing else changes.
    if (!records.empty()) {
        const dbm_record victim = records[selector % records.size()];
        if (store.deleterecord(victim.id) == DBM_OK) {
            const Files after = Files::read(box, "s");
            FUZZ_CHECK(after.cag == files.cag, "delete changed the data file");
            const int64_t pos = positionOf(files, victim);
            FUZZ_CHECK(onlyChanged(files.cir, after.cir, pos) && after.cir.size() == files.cir.size(),
                       describe("delete changed the index file beyond the version", victim));
            const uint32_t count = files.header.count > 0 ? files.header.count - 1 : 0;
            FUZZ_CHECK(after.header.count == count && after.header.last_id == files.header.last_id &&
                           after.header.data_size == files.header.data_size,
                       "delete did not lower the header's count by one");
            records = listed(store, after, "after a delete");
            files = after;
        }
    }

    // Move: the version's bytes reach the target store and the source keeps its data file.
    if (!records.empty()) {
        const dbm_record moved = records[(selector / 16u) % records.size()];
        int32_t counter = 100;
        if (store.move(moved.id, box.path("target").c_str(), counter) == DBM_OK) {
            const Files after = Files::read(box, "s");
            const Files target = Files::read(box, "target");
            FUZZ_CHECK(insideData(moved, files.cag), describe("a version outside the data file was moved", moved));
            FUZZ_CHECK(after.cag == files.cag, "move changed the source's data file");
            FUZZ_CHECK(counter == 101, "move did not take one revision number");
            FUZZ_CHECK(target.live.size() == 1 && target.live[0].revision_id == 100 &&
                           std::strcmp(target.live[0].fname, moved.fname) == 0 &&
                           std::strcmp(target.live[0].memo, moved.memo) == 0 &&
                           insideData(target.live[0], target.cag) &&
                           slice(target.cag, target.live[0]) == slice(files.cag, moved),
                       describe("the moved version did not reach the target whole", moved));
            records = listed(store, after, "after a move");
            files = after;
        }
    }

    // An id that no record has changes nothing.
    const int32_t absent = files.header.last_id < INT32_MAX ? files.header.last_id + 1 : -1;
    if (std::none_of(files.all.begin(), files.all.end(), [&](const dbm_record& r) { return r.id == absent; })) {
        FUZZ_CHECK(store.deleterecord(absent) != DBM_OK, "delete of an absent id succeeded");
        int32_t counter = 5;
        FUZZ_CHECK(store.move(absent, box.path("target").c_str(), counter) != DBM_OK && counter == 5,
                   "move of an absent id succeeded");
        FUZZ_CHECK(box.read("s.cir") == files.cir && box.read("s.cag") == files.cag,
                   "an operation on an absent id changed the store");
    }

    store.close();
    box.expectOnly(allowed);
    return 0;
}
