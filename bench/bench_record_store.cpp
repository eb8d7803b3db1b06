// The record store next to the plain file operations that move the same bytes, on files in the
// same folder on disk, in alternating order. Appends and extracts run in this process, every write
// synced on both sides, as the store syncs each version it takes or gives out. The listing of
// 100,000 versions and the memory of an extract are taken from processes of their own (the
// record_store_op and index_read programs), each started afresh, so that every run pays for
// opening the store and for fresh memory, and a peak is that process's own.
#include "BenchSupport.h"
#include "BenchTable.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::seconds;

constexpr int kRuns = 7;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_record_store: %s\n", what.c_str());
    std::exit(1);
}

std::vector<char> randomBytes(size_t size)
{
    std::vector<char> bytes(size);
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= size; i += 8) {
        uint64_t x = random();
        std::memcpy(&bytes[i], &x, 8);
    }
    return bytes;
}

void writeFile(const std::string& path, const char* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data, size) != ssize_t(size) || close(fd) != 0)
        fail("cannot write " + path);
}

// Syncs a folder, so that a file created or renamed in it stays after a crash.
void syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0)
        fail("cannot sync " + folder);
    close(fd);
}

// Copies a whole file as cp does, with copy_file_range, to the end of `to` (created when missing;
// emptied first unless `append`), and syncs the copy before it ends: the store syncs every
// version it writes, so its peers do too.
void plainCopy(const std::string& from, const std::string& to, bool append)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // copy_file_range refuses a file opened for appending: the end is sought instead.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0644);
    if (in < 0 || out < 0 || lseek(out, 0, SEEK_END) < 0)
        fail("cannot open the copy files");
    ssize_t n;
    while ((n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0)) > 0) {
    }
    if (n < 0 || fdatasync(out) != 0)
        fail("plain copy failed");
    close(in);
    if (close(out) != 0)
        fail("plain copy failed");
}

void removeFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// One 64 MiB version: appended as a check-in does (from the open file), extracted to a new file and
// over an existing one.
void bigVersion(const std::string& folder)
{
    const size_t size = 64 << 20;
    const std::string source = folder + "/big.bin";
    {
        std::vector<char> bytes = randomBytes(size);
        writeFile(source, bytes.data(), size);
    }
    const std::string base = folder + "/big";
    const std::string plainData = folder + "/plain.data";
    const std::string fresh = folder + "/new.bin";
    const std::string over = folder + "/over.bin";
    mylib_dbm store(base.c_str());
    int32_t revision = 1;
    dbm_record record;
    auto append = [&] {
        return seconds([&] {
            const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || store.appendfile(fd, int64_t(size), "big.bin", "", &record, revision) != DBM_OK)
                fail("append failed");
            close(fd);
        });
    };
    // Each step starts with the writes of the one before on disk.
    bench::Spread appendRuns, appendPeer;
    bench::alternate(kRuns, append, [&] { return seconds([&] { plainCopy(source, plainData, true); }); },
                     appendRuns, appendPeer, bench::settle);
    bench::table_row("store: append a 64 MiB version from its file (synced)", appendRuns,
                     "copy_file_range to the end of a plain file, synced", appendPeer);

    auto dropFresh = [&] {
        removeFile(fresh);
        bench::settle();
    };
    bench::Spread extractNew, copyNew;
    bench::alternate(
        kRuns,
        [&] {
            return seconds([&] {
                if (store.extract(fresh.c_str(), record.start, record.len) != DBM_OK)
                    fail("extract failed");
            });
        },
        [&] {
            return seconds([&] {
                plainCopy(source, fresh, false);
                syncFolder(folder);
            });
        },
        extractNew, copyNew, dropFresh);
    bench::table_row("store: extract a 64 MiB version to a new file (synced)", extractNew,
                     "copy_file_range to a new file, file and folder synced", copyNew);

    plainCopy(source, over, false);
    bench::Spread extractOver, copyOver;
    bench::alternate(
        kRuns,
        [&] {
            return seconds([&] {
                if (store.extract(over.c_str(), record.start, record.len) != DBM_OK)
                    fail("extract failed");
            });
        },
        [&] {
            return seconds([&] {
                plainCopy(source, over + ".tmp", false);
                if (rename((over + ".tmp").c_str(), over.c_str()) != 0)
                    fail("rename failed");
                syncFolder(folder);
            });
        },
        extractOver, copyOver, bench::settle);
    bench::table_row("store: extract a 64 MiB version over an existing file (synced)", extractOver,
                     "copy to a synced temporary file, rename over, folder synced", copyOver);

    // Peak memory of extracting the 64 MiB version against extracting an empty one, each in a
    // process of its own.
    const std::string target = folder + "/extracted.bin";
    const std::string op = bench::sibling_program("record_store_op");
    const auto peakOf = [&](int32_t start, int32_t len) {
        const bench::ProcessRun run =
            bench::run_measured({op, "extract", base, target, std::to_string(start), std::to_string(len)});
        if (run.seconds < 0)
            fail("extract in a process of its own failed");
        return run.peakMiB;
    };
    const double idle = peakOf(0, 0);
    const double extracting = peakOf(record.start, record.len);
    std::printf("64 MiB version: extracting it (process) peaks at %.1f MiB, %.0f KiB more than extracting an empty one\n",
                extracting, std::max(0.0, extracting - idle) * 1024.0);
    for (const std::string& file : {source, plainData, fresh, over, target, base + ".cir", base + ".cag"})
        removeFile(file);
}

// Many small versions from memory: 10,000 appends of 10 KiB against writing the same bytes to the
// end of one plain file, each on disk before the next as a check-in is.
void smallVersions(const std::string& folder)
{
    const size_t count = 10000;
    const size_t size = 10 * 1024;
    const std::vector<char> pool = randomBytes(1 << 20);
    auto piece = [&](size_t i) { return pool.data() + (i * 4099) % (pool.size() - size); };
    const std::string base = folder + "/small";
    const std::string plain = folder + "/small.plain";
    auto fresh = [&] {
        for (const std::string& file : {base + ".cir", base + ".cag", plain})
            removeFile(file);
        bench::settle();
    };
    bench::Spread ours, peer;
    bench::alternate(
        kRuns,
        [&] {
            mylib_dbm store(base.c_str());
            int32_t revision = 1;
            return seconds([&] {
                for (size_t i = 0; i < count; ++i)
                    if (store.appendrecord(piece(i), int64_t(size), "small.bin", "memo", nullptr, revision) != DBM_OK)
                        fail("small append failed");
            });
        },
        [&] {
            const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0)
                fail("cannot open " + plain);
            const double took = seconds([&] {
                for (size_t i = 0; i < count; ++i)
                    if (write(fd, piece(i), size) != ssize_t(size) || fdatasync(fd) != 0)
                        fail("plain write failed");
            });
            close(fd);
            return took;
        },
        ours, peer, fresh);
    bench::table_row("store: 10,000 appends of 10 KiB, each synced", ours,
                     "10,000 writes to the end of a plain file, each synced", peer);
    fresh();
}

// A store of 100,000 versions: its whole listing against one buffered read of its index file,
// both as processes started afresh for every run, and each process's own peak memory.
void largeListing(const std::string& folder)
{
    const int32_t versions = 100000;
    const std::string base = folder + "/many";
    // Written directly in the store's layout: building it through appends is measured above.
    if (!bench::writeStore(base, versions, 0))
        fail("cannot write the large store");
    const std::string cir = base + ".cir";
    bench::settle();
    bench::read_buffered(cir);  // both sides read from a warm page cache
    std::printf("100,000 versions: %.0f MiB index file; listed by record_store_op, read by index_read (128 KiB\n"
                "reads), both as processes, alternating, %d runs each\n",
                (DBM_HEADER_SIZE + DBM_RECORD_SIZE * 100000.0) / (1 << 20), kRuns);
    bench::listing_rows("store: ", base, versions, kRuns);
    for (const std::string& file : {cir, base + ".cag"})
        removeFile(file);
}

}  // namespace

int main()
{
    // On disk, not in memory, like the stores the programs keep.
    char folderTemplate[] = "/var/tmp/bench-record-store-XXXXXX";
    if (!mkdtemp(folderTemplate))
        fail("cannot create a temporary folder");
    const std::string folder = folderTemplate;
    bench::remove_at_exit(folder);
    std::printf("Record store against plain file operations on the same bytes (files under /var/tmp, every\n"
                "write synced on both sides, alternating, %d runs each; appends and extracts in this process)\n",
                kRuns);
    bigVersion(folder);
    smallVersions(folder);
    largeListing(folder);
    return 0;
}
