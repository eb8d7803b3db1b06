// Check-in, Add File and listing as the programs run them, next to cp, git and SQLite.
#include "BenchSupport.h"
#include "CheckinCore.h"
#include "Home.h"
#include "OpenRepository.h"
#include "ProcessRun.h"
#include "RevisionCounter.h"
#include "VersionCheckIn.h"
#include "mylib_dbm.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

using bench::median;
using bench::seconds;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_checkin: %s\n", what.c_str());
    std::exit(1);
}

void writeRandomFile(const std::string& path, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot write " + path);
    std::vector<uint64_t> block(1 << 17);
    std::mt19937_64 random(42);
    for (size_t done = 0; done < size;) {
        for (uint64_t& word : block)
            word = random();
        const size_t n = std::min(size - done, block.size() * sizeof(uint64_t));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
            fail("cannot write " + path);
        done += n;
    }
    ::close(fd);
}

// Runs a program and waits for it; false when it did not end with status 0.
bool run(const std::vector<std::string>& argv)
{
    return runProgram(argv).exitCode == 0;
}

// Peak resident memory, in MiB, of a child process that runs work.
double childPeakMiB(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("a measured child failed");
    return usage.ru_maxrss / 1024.0;
}

// One SQLite insert of a file's bytes as a blob, committed, as an application would store it.
class SqliteStore {
public:
    explicit SqliteStore(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK ||
            sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS version(id INTEGER PRIMARY KEY, data BLOB)", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            fail("cannot create the SQLite database");
    }
    ~SqliteStore() { sqlite3_close(m_db); }
    // False when SQLite refuses a blob of this size.
    bool insert(const std::string& file)
    {
        struct stat st;
        if (::stat(file.c_str(), &st) != 0)
            fail("cannot stat " + file);
        if (st.st_size > sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1))
            return false;
        std::vector<char> bytes(static_cast<size_t>(st.st_size));
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        ssize_t n;
        while (done < bytes.size() && (n = ::read(fd, bytes.data() + done, bytes.size() - done)) > 0)
            done += static_cast<size_t>(n);
        ::close(fd);
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(m_db, "INSERT INTO version(data) VALUES(?)", -1, &insert, nullptr) != SQLITE_OK ||
            sqlite3_bind_blob64(insert, 1, bytes.data(), bytes.size(), SQLITE_STATIC) != SQLITE_OK ||
            sqlite3_step(insert) != SQLITE_DONE)
            fail(std::string("SQLite insert failed: ") + sqlite3_errmsg(m_db));
        sqlite3_finalize(insert);
        return true;
    }

private:
    sqlite3* m_db = nullptr;
};

void writeStore(const std::string& base, int32_t versions)
{
    if (!bench::writeStore(base, versions, 0))
        fail("cannot write the store " + base);
}

void readOnce(const std::string& path)
{
    if (!bench::readIntoMemory(path))
        fail("cannot read " + path);
}

void checkInFigures(const std::string& folder, const Home& home)
{
    const bool haveGit = run({"git", "init", "-q", folder + "/git"});
    SqliteStore sqlite(folder + "/versions.sqlite");
    CheckinCore core(home);
    if (core.prepareRevisionCounter() != 0)
        fail("cannot create the revision counter");

    std::printf("Check-in of one file (median of the runs; ratio = the peer's time / check-in time)\n");
    std::printf("  %-8s %10s %10s %10s %10s %10s %10s %10s %12s\n", "size", "check-in", "cp", "git", "SQLite",
                "x cp", "x git", "x SQLite", "peak MiB");
    for (const size_t size : {size_t{64} << 20, size_t{1} << 30}) {
        const std::string source = folder + "/source.bin";
        writeRandomFile(source, size);
        const int runs = size > (size_t{256} << 20) ? 3 : 5;
        std::vector<double> checkIn, cp, git, sql;
        bool sqlOk = true;
        for (int i = 0; i < runs; ++i) {
            // Each run gets a repository of its own, as a 1 GiB version fills half of one.
            CheckinRequest request;
            request.dataBaseFolder = home.data();
            request.repository = "bench" + std::to_string(size >> 20) + "-" + std::to_string(i);
            request.filePath = source;
            request.addToWatchList = false;
            checkIn.push_back(seconds([&] {
                const CheckinResult r = core.checkIn(request);
                if (!r.ok())
                    fail("check-in failed: " + r.message);
            }));
            const std::string copy = folder + "/copy.bin";
            cp.push_back(seconds([&] {
                if (!run({"cp", source, copy}))
                    fail("cp failed");
            }));
            ::unlink(copy.c_str());
            if (haveGit)
                git.push_back(seconds([&] {
                    if (!run({"git", "-C", folder + "/git", "hash-object", "-w", source}))
                        fail("git hash-object failed");
                }));
            if (sqlOk)
                sql.push_back(seconds([&] { sqlOk = sqlite.insert(source); }));
            for (const char* ext : {".cir", ".cag"})
                ::unlink((home.data() + "/" + request.repository + ext).c_str());
        }
        const double peak = childPeakMiB([&] {
            CheckinRequest request;
            request.dataBaseFolder = home.data();
            request.repository = "peak";
            request.filePath = source;
            request.addToWatchList = false;
            if (!core.checkIn(request).ok())
                ::_exit(1);
        });
        for (const char* ext : {".cir", ".cag"})
            ::unlink((home.data() + "/peak" + ext).c_str());
        const double t = median(checkIn);
        auto cell = [&](const std::vector<double>& v) {
            return v.empty() ? std::string("-") : std::to_string(static_cast<int>(size / kMiB / median(v))) + " MB/s";
        };
        auto ratio = [&](const std::vector<double>& v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", median(v) / t);
            return v.empty() ? std::string("-") : std::string(text);
        };
        std::printf("  %-8s %10s %10s %10s %10s %10s %10s %10s %12.1f\n",
                    size >= (size_t{1} << 30) ? "1 GiB" : "64 MiB", cell(checkIn).c_str(), cell(cp).c_str(),
                    cell(git).c_str(), sqlOk ? cell(sql).c_str() : "too large", ratio(cp).c_str(),
                    ratio(git).c_str(), sqlOk ? ratio(sql).c_str() : "-", peak);
        ::unlink(source.c_str());
    }
    if (!haveGit)
        std::printf("  (git is not installed: its column stays empty)\n");
}

void addFileFigures(const std::string& folder, const Home& home)
{
    std::printf("Add File into the open repository (the store open, its versions listed; median of 50)\n");
    std::printf("  %-16s %12s %12s %12s\n", "versions", "per Add File", "x 1 version", "peak MiB");
    const std::string document = folder + "/added.txt";
    writeRandomFile(document, 4096);
    double single = 0;
    for (const int32_t versions : {1, 10000, 100000}) {
        const std::string name = "add" + std::to_string(versions);
        writeStore(home.data() + "/" + name, versions);
        double perAdd = 0;
        const double peak = childPeakMiB([&] {
            OpenRepository repo;
            repo.dbFolder = home.data();
            repo.name = name;
            repo.store = std::make_unique<mylib_dbm>(repo.basePath().c_str());
            if (repo.store->fetchlist(repo.records) != DBM_OK)
                ::_exit(1);
            std::vector<double> times;
            for (int i = 0; i < 50; ++i)
                times.push_back(seconds([&] {
                    VersionCheckIn checkIn(home, repo);
                    if (checkIn.prepare(document) != AddStatus::Ok || !checkIn.commit("", false).ok())
                        ::_exit(2);
                }));
            // The child hands its figure back through a file: it is measured in its own process.
            FILE* out = std::fopen((folder + "/add.time").c_str(), "w");
            std::fprintf(out, "%.9f", median(times));
            std::fclose(out);
        });
        FILE* in = std::fopen((folder + "/add.time").c_str(), "r");
        if (!in || std::fscanf(in, "%lf", &perAdd) != 1)
            fail("no Add File figure");
        std::fclose(in);
        if (versions == 1)
            single = perAdd;
        std::printf("  %-16d %9.3f ms %12.2f %12.1f\n", versions, perAdd * 1000, perAdd / single, peak);
    }
}

void listingFigures(const std::string& folder)
{
    const std::string base = folder + "/listed";
    writeStore(base, 100000);
    readOnce(base + ".cir");   // every figure starts from a warm page cache
    std::vector<double> once, full, compact;
    for (int i = 0; i < 5; ++i) {
        once.push_back(seconds([&] { readOnce(base + ".cir"); }));
        full.push_back(seconds([&] {
            mylib_dbm store(base.c_str());
            std::vector<dbm_record> records;
            if (store.fetchrecord(records) != DBM_OK || records.size() != 100000)
                fail("fetch failed");
        }));
        compact.push_back(seconds([&] {
            mylib_dbm store(base.c_str());
            std::vector<dbm_entry> entries;
            if (store.fetchlist(entries) != DBM_OK || entries.size() != 100000)
                fail("listing failed");
        }));
    }
    const double peakOnce = childPeakMiB([&] { readOnce(base + ".cir"); });
    const double peakFull = childPeakMiB([&] {
        mylib_dbm store(base.c_str());
        std::vector<dbm_record> records;
        store.fetchrecord(records);
    });
    const double peakCompact = childPeakMiB([&] {
        mylib_dbm store(base.c_str());
        std::vector<dbm_entry> entries;
        store.fetchlist(entries);
    });
    std::printf("Listing 100,000 versions (%.0f MiB index, memos of 2,000 bytes; median of 5)\n",
                (DBM_HEADER_SIZE + DBM_RECORD_SIZE * 100000.0) / kMiB);
    std::printf("  %-38s %9.1f ms %8s %10.1f MiB peak\n", "one read of the index", median(once) * 1000, "1.00x",
                peakOnce);
    std::printf("  %-38s %9.1f ms %7.2fx %10.1f MiB peak\n", "open + compact listing (fetchlist)",
                median(compact) * 1000, median(compact) / median(once), peakCompact);
    std::printf("  %-38s %9.1f ms %7.2fx %10.1f MiB peak\n", "open + whole records (fetchrecord)",
                median(full) * 1000, median(full) / median(once), peakFull);
}

}  // namespace

int main()
{
    const std::string folder = bench::makeHomeFolder("bench-checkin", 0);
    if (folder.empty())
        fail("cannot create a temporary home");
    const Home home(folder + "/home");

    checkInFigures(folder, home);
    addFileFigures(folder, home);
    listingFigures(folder);

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
