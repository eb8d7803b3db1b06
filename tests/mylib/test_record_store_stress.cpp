// Tests of the record store under processes that append at the same time or die mid-append.
#include "StoreFiles.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Bytes that only the version with this tag has.
std::string pattern(uint32_t tag, size_t len)
{
    // Eight spare bytes let the last 8-byte copy run past len when len is not a multiple of 8;
    // resize then cuts the buffer back. Using tag + 1 keeps the start value nonzero for tag 0.
    std::string bytes(len + 8, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ULL * (tag + 1);
    // Each xorshift step with shifts 13, 7 and 17 yields the next eight bytes, so a shorter
    // pattern of a tag is a prefix of a longer one and different tags give different runs.
    for (size_t i = 0; i < len; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&bytes[i], &x, 8);
    }
    bytes.resize(len);
    return bytes;
}

std::string nameOf(uint32_t tag) { return "v" + std::to_string(tag); }

// Inverse of nameOf: drops the leading 'v', so "v123" gives 123.
uint32_t tagOf(const std::string& name) { return uint32_t(std::stoul(name.substr(1))); }

// One per append that returned DBM_OK, sent by the child over a pipe as raw bytes: the id and
// length the store gave back, and the tag the data was made from.
struct Report {
    int32_t id;
    uint32_t tag;
    int32_t len;
};

// Every record of the store holds its own bytes, named by its tag.
void expectEveryVersionIntact(const StoreFiles& f)
{
    // Records are taken by zero-based index; the tag in each name rebuilds the exact bytes that
    // version must hold.
    for (size_t k = 0; k < f.records(); ++k) {
        const uint32_t tag = tagOf(f.fname(k));
        ASSERT_EQ(pattern(tag, size_t(f.len(k))), f.versionBytes(k)) << "record " << k << " tag " << tag;
    }
}

}  // namespace

TEST(RecordStoreStress, TwoProcessesAppendingAtOnceGetDistinctRecordsAndKeepTheirBytes)
{
    TempDir dir;
    const std::string base = dir.file("shared");
    constexpr uint32_t perProcess = 1000;
    // go is a start gate: each child blocks in read until the parent closes the write end, so both
    // open and append at about the same moment.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t children[2];
    for (uint32_t p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // The child drops its own copy of the write end, or its read would never see end of
            // file.
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // both start when the parent closes the pipe
            mylib_dbm store(base.c_str());
            if (!store.is_open())
                _exit(2);
            int32_t revision = 1;
            for (uint32_t i = 0; i < perProcess; ++i) {
                // Tags 0 to 999 belong to child 0 and 1000 to 1999 to child 1; lengths run from 1
                // to 1500, e.g. tag 1501 gives 2 bytes.
                const uint32_t tag = p * perProcess + i;
                const std::string data = pattern(tag, 1 + tag % 1500);
                if (store.appendrecord(data.data(), int64_t(data.size()), nameOf(tag).c_str(), "", nullptr,
                                       revision) != DBM_OK)
                    _exit(3);
            }
            // _exit leaves the child without running the exit handlers of the test program it was
            // forked from; codes 2 and 3 tell a failed open from a failed append.
            _exit(0);
        }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    StoreFiles f(base);
    EXPECT_EQ("", f.problems());
    mylib_dbm store(base.c_str());
    std::vector<dbm_record> records;
    ASSERT_EQ(DBM_OK, store.fetchrecord(records));
    ASSERT_EQ(2 * perProcess, records.size());
    std::set<int32_t> ids;
    std::set<uint32_t> tags;
    for (const dbm_record& r : records) {
        ids.insert(r.id);
        tags.insert(tagOf(r.fname));
        std::vector<char> bytes;
        ASSERT_EQ(DBM_OK, store.getdata(bytes, r.start, r.len));
        ASSERT_EQ(pattern(tagOf(r.fname), size_t(r.len)), std::string(bytes.begin(), bytes.end())) << r.fname;
    }
    // 2000 distinct ids from 1 to 2000 means they are exactly 1..2000, with no gap and no reuse.
    EXPECT_EQ(2 * perProcess, ids.size());
    EXPECT_EQ(1, *ids.begin());
    EXPECT_EQ(int32_t(2 * perProcess), *ids.rbegin());
    EXPECT_EQ(2 * perProcess, tags.size());
}

TEST(RecordStoreStress, AppenderKilledAtRandomMomentsLeavesEveryReturnedVersionIntact)
{
    TempDir dir;
    const std::string base = dir.file("killed");
    // The seed is traced so a failing run of the random sleeps can be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::map<int32_t, Report> returned;

    for (uint32_t round = 0; round < 8; ++round) {
        int reports[2];
        ASSERT_EQ(0, pipe(reports));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            mylib_dbm store(base.c_str());
            if (!store.is_open())
                _exit(2);
            int32_t revision = 1;
            for (uint32_t i = 0;; ++i) {
                // The round times a million keeps tags apart across rounds while a child makes
                // fewer than a million appends.
                const uint32_t tag = round * 1000000 + i;
                // Length in [0, 256 KiB): tag 1 gives (2654435761 >> 8) % 262144 = 10369006 %
                // 262144 = 145390 bytes; tag 0 gives an empty version.
                const size_t len = (tag * 2654435761u >> 8) % (256 * 1024);
                const std::string data = pattern(tag, len);
                dbm_record out;
                if (store.appendrecord(data.data(), int64_t(len), nameOf(tag).c_str(), "", &out, revision) !=
                    DBM_OK)
                    _exit(3);
                const Report report{out.id, tag, out.len};
                // A report goes out only after the append returned DBM_OK, so returned holds just
                // the versions the store said it kept.
                if (write(reports[1], &report, sizeof report) != sizeof report)
                    _exit(4);
            }
        }
        close(reports[1]);
        Report report;
        // Blocks until one append is done, so the kill lands while the child is inside its loop.
        ASSERT_EQ(ssize_t(sizeof report), read(reports[0], &report, sizeof report)) << "the child is appending";
        returned[report.id] = report;
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 15000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        // Drains the reports the child sent before dying; read returns 0 once the pipe is empty,
        // as no write end is left open.
        while (read(reports[0], &report, sizeof report) == ssize_t(sizeof report))
            returned[report.id] = report;
        close(reports[0]);

        // Opening repairs the interrupted append; closing before StoreFiles reads the files keeps
        // the two from overlapping.
        mylib_dbm store(base.c_str());
        ASSERT_TRUE(store.is_open()) << "round " << round << " status " << store.open_status();
        store.close();
        StoreFiles f(base);
        ASSERT_EQ("", f.problems()) << "round " << round;
        for (const auto& [id, r] : returned) {
            // Returned id k must be record k - 1, with the tag and length the child was told.
            ASSERT_LE(size_t(id), f.records());
            EXPECT_EQ(nameOf(r.tag), f.fname(size_t(id) - 1));
            EXPECT_EQ(r.len, f.len(size_t(id) - 1));
        }
        expectEveryVersionIntact(f);
    }
}
