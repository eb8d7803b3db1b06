// Throughput of the record store next to plain file copies and reads of the same bytes.
#include "BenchSupport.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::seconds;

// Times of several runs, so that both the best and the typical figure can be shown.
struct Runs {
    std::vector<double> times;
    void add(double t) { times.push_back(t); }
    double best() const { return *std::min_element(times.begin(), times.end()); }
    double median() const { return bench::median(times); }
};

Runs repeat(int runs, const std::function<void()>& work)
{
    Runs result;
    for (int i = 0; i < runs; ++i)
        result.add(seconds(work));
    return result;
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_record_store: %s\n", what);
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
        fail("cannot write a test file");
}

// The plain copy the store's append and extract are measured against.
void plainCopy(const std::string& from, const std::string& to)
{
    static std::vector<char> buffer(1 << 20);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        fail("cannot open the copy files");
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0)
        if (write(out, buffer.data(), size_t(n)) != n)
            fail("copy write failed");
    close(in);
    close(out);
}

// A plain copy the way the programs hand a file to the store: map it and write the view.
void mappedCopy(const std::string& from, const std::string& to, size_t size)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    void* view = in < 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_SHARED, in, 0);
    if (out < 0 || view == MAP_FAILED || write(out, view, size) != ssize_t(size))
        fail("mapped copy failed");
    munmap(view, size);
    close(in);
    close(out);
}

// Reads a whole file in large chunks; returns the bytes read.
size_t readWhole(const std::string& path)
{
    static std::vector<char> buffer(1 << 20);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open the index file");
    size_t total = 0;
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
        total += size_t(n);
    close(fd);
    return total;
}

// Peak resident memory of a child process that runs work, in KiB.
long childPeakKiB(const std::function<void()>& work)
{
    pid_t child = fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("child failed");
    return usage.ru_maxrss;
}

}  // namespace

int main()
{
    char folderTemplate[] = "/tmp/bench-record-store-XXXXXX";
    if (!mkdtemp(folderTemplate))
        fail("cannot create a temporary folder");
    const std::string folder = folderTemplate;
    const double mib = 1024.0 * 1024.0;

    // One 64 MiB file: append it, extract it, and copy it plainly.
    {
        const size_t size = 64 << 20;
        const std::string source = folder + "/big.bin";
        {
            std::vector<char> bytes = randomBytes(size);
            writeFile(source, bytes.data(), size);
        }
        // The programs map the file they check in and hand the view to the store, so the
        // append is timed with its mapping. Copies, appends and extracts alternate so that all
        // see the same state of the machine; "new" targets are removed between runs (untimed)
        // and "over" targets replace the file of the run before.
        const std::string base = folder + "/big";
        mylib_dbm store(base.c_str());
        int32_t revision = 1;
        dbm_record record;
        const std::string fresh = folder + "/new.bin";
        const std::string over = folder + "/over.bin";
        Runs copyNew, copyMapped, copyOver, copyRenamed, append, extractNew, extractOver;
        for (int run = 0; run < 7; ++run) {
            copyNew.add(seconds([&] { plainCopy(source, fresh); }));
            unlink(fresh.c_str());
            copyMapped.add(seconds([&] { mappedCopy(source, fresh, size); }));
            unlink(fresh.c_str());
            append.add(seconds([&] {
                int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
                void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
                if (fd < 0 || view == MAP_FAILED)
                    fail("cannot map the source file");
                if (store.appendrecord(view, int64_t(size), "big.bin", "", &record, revision) != DBM_OK)
                    fail("append failed");
                munmap(view, size);
                close(fd);
            }));
            extractNew.add(seconds([&] {
                if (store.extract(fresh.c_str(), record.start, record.len) != DBM_OK)
                    fail("extract failed");
            }));
            unlink(fresh.c_str());
            copyOver.add(seconds([&] { plainCopy(source, over); }));
            copyRenamed.add(seconds([&] {
                plainCopy(source, over + ".tmp");
                if (rename((over + ".tmp").c_str(), over.c_str()) != 0)
                    fail("rename failed");
            }));
            extractOver.add(seconds([&] {
                if (store.extract(over.c_str(), record.start, record.len) != DBM_OK)
                    fail("extract failed");
            }));
        }
        const std::string target = folder + "/extracted.bin";
        // Peak memory of extracting the 64 MiB version against extracting an empty one.
        const long idle = childPeakKiB([&] {
            mylib_dbm other(base.c_str());
            if (other.extract(target.c_str(), 0, 0) != DBM_OK)
                _exit(1);
        });
        const long extracting = childPeakKiB([&] {
            mylib_dbm other(base.c_str());
            if (other.extract(target.c_str(), record.start, record.len) != DBM_OK)
                _exit(1);
        });

        auto rate = [&](double t) { return size / mib / t; };
        auto line = [&](const char* what, const Runs& runs, const Runs* plain) {
            std::printf("  %-40s %6.0f / %6.0f MB/s", what, rate(runs.best()), rate(runs.median()));
            if (plain)
                std::printf("  (%.2f / %.2f of the plain copy)", plain->best() / runs.best(),
                            plain->median() / runs.median());
            std::printf("\n");
        };
        std::printf("64 MiB version (7 runs each; best / median)\n");
        line("plain copy to a new file", copyNew, nullptr);
        line("plain copy, map + write, new file", copyMapped, nullptr);
        line("append (map + appendrecord)", append, &copyNew);
        line("  the same against map + write", append, &copyMapped);
        line("extract to a new file", extractNew, &copyNew);
        line("plain copy over an existing file", copyOver, nullptr);
        line("plain copy to a temp file, rename over", copyRenamed, nullptr);
        line("extract over an existing file", extractOver, &copyOver);
        line("  the same against temp + rename", extractOver, &copyRenamed);
        std::printf("  extract peak memory: %ld KiB more than extracting an empty version\n",
                    std::max(0L, extracting - idle));
    }

    // Many small versions: appends per second.
    {
        const size_t count = 10000;
        const size_t size = 10 * 1024;
        std::vector<char> pool = randomBytes(1 << 20);
        const std::string base = folder + "/small";
        mylib_dbm store(base.c_str());
        int32_t revision = 1;
        const double elapsed = seconds([&] {
            for (size_t i = 0; i < count; ++i) {
                const char* data = pool.data() + (i * 4099) % (pool.size() - size);
                if (store.appendrecord(data, int64_t(size), "small.bin", "memo", nullptr, revision) != DBM_OK)
                    fail("small append failed");
            }
        });
        std::printf("10,000 versions of 10 KiB\n");
        std::printf("  appends             %8.0f per second (%.1f s in all)\n", count / elapsed, elapsed);
    }

    // A store of 100,000 versions: fetching every record against one read of the index file.
    {
        const int32_t versions = 100000;
        const std::string base = folder + "/many";
        // Written directly in the store's layout: building it through appends is measured above.
        if (!bench::writeStore(base, versions, 0))
            fail("cannot write the large store");
        const std::string cir = base + ".cir";
        readWhole(cir);  // every measurement starts from a warm page cache
        const Runs chunked = repeat(5, [&] { readWhole(cir); });
        const Runs whole = repeat(5, [&] {
            if (!bench::readIntoMemory(cir))
                fail("cannot read the index file");
        });
        mylib_dbm store(base.c_str());
        if (!store.is_open())
            fail("cannot open the large store");
        size_t fetched = 0;
        const Runs fresh = repeat(5, [&] {
            std::vector<dbm_record> records;
            if (store.fetchrecord(records) != DBM_OK)
                fail("fetch failed");
            fetched = records.size();
        });
        std::vector<dbm_record> kept;
        const Runs reused = repeat(5, [&] {
            if (store.fetchrecord(kept) != DBM_OK)
                fail("fetch failed");
        });

        std::printf("100,000 versions, %.0f MiB index file (5 runs each; best / median)\n",
                    (DBM_HEADER_SIZE + DBM_RECORD_SIZE * 100000.0) / mib);
        std::printf("  read .cir once, 1 MiB chunks into one buffer   %6.1f / %6.1f ms\n", chunked.best() * 1000,
                    chunked.median() * 1000);
        std::printf("  read .cir once into fresh memory of its size   %6.1f / %6.1f ms\n", whole.best() * 1000,
                    whole.median() * 1000);
        std::printf("  fetchrecord into a new vector (%zu records) %6.1f / %6.1f ms  (%.2fx chunked, %.2fx into memory)\n",
                    fetched, fresh.best() * 1000, fresh.median() * 1000, fresh.median() / chunked.median(),
                    fresh.median() / whole.median());
        std::printf("  fetchrecord into a reused vector              %6.1f / %6.1f ms  (%.2fx chunked)\n",
                    reused.best() * 1000, reused.median() * 1000, reused.median() / chunked.median());
    }

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
