// Check-in, Add File and listing as the programs run them, next to cp, cp + sync and SQLite.
#include "BenchSupport.h"
#include "BenchTable.h"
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
#include <sys/syscall.h>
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

// Whether this process skips the store's syncs: the unsynced check-in is measured beside a plain
// cp, which syncs nothing either. The benchmark's own definition of fdatasync takes the place of
// the C library's for the store linked into it.
bool g_unsynced = false;

}  // namespace

extern "C" int fdatasync(int fd)
{
    if (g_unsynced)
        return 0;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

// The child modes this program runs itself in, so that check-in is timed as a whole process
// just as cp is.
constexpr const char* kCheckInMode = "--check-in";
constexpr const char* kSqliteMode = "--sqlite-insert";

// A check-in as the check-in program does it: argv = home, database folder, repository, file.
int checkInChild(char** argv)
{
    const Home home(argv[0]);
    CheckinCore core(home);
    CheckinRequest request;
    request.dataBaseFolder = argv[1];
    request.repository = argv[2];
    request.filePath = argv[3];
    request.addToWatchList = false;
    return core.checkIn(request).ok() ? 0 : 1;
}

// One SQLite insert of a file as a blob, committed with SQLite's full sync, the bytes streamed
// into the blob in 1 MiB pieces rather than read whole: argv = database, file.
int sqliteChild(char** argv)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[0], &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA synchronous=FULL; CREATE TABLE IF NOT EXISTS version(id INTEGER PRIMARY KEY, data BLOB);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 1;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO version(data) VALUES(zeroblob(?))", -1, &insert, nullptr) != SQLITE_OK ||
        sqlite3_bind_int64(insert, 1, st.st_size) != SQLITE_OK || sqlite3_step(insert) != SQLITE_DONE)
        return 1;
    sqlite3_finalize(insert);
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", "version", "data", sqlite3_last_insert_rowid(db), 1, &blob) != SQLITE_OK)
        return 1;
    std::vector<char> piece(1 << 20);
    for (int64_t done = 0; done < st.st_size;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n <= 0 || sqlite3_blob_write(blob, piece.data(), static_cast<int>(n), static_cast<int>(done)) != SQLITE_OK)
            return 1;
        done += n;
    }
    sqlite3_blob_close(blob);
    ::close(fd);
    const bool ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? 0 : 1;
}

std::string selfPath()
{
    std::error_code ec;
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        fail("cannot find this program");
    return path;
}

double timed(const std::vector<std::string>& argv, const char* what)
{
    const double t = bench::time_process(argv);
    if (t < 0)
        fail(std::string(what) + " failed");
    return t;
}

void writeStore(const std::string& base, int32_t versions)
{
    if (!bench::writeStore(base, versions, 0))
        fail("cannot write the store " + base);
}

void checkInFigures(const std::string& folder, const Home& home)
{
    const std::string self = selfPath();
    {
        CheckinCore core(home);
        if (core.prepareRevisionCounter().error != 0)
            fail("cannot create the revision counter");
    }
    std::printf("Check-in of one file as a process next to cp as a process, on the same file system,\n"
                "alternating order, everything synced before each step; synced check-in against cp + sync\n");
    const std::string source = folder + "/source.bin";
    const std::string copy = folder + "/copy.bin";
    const std::string sqlitePath = folder + "/versions.sqlite";
    int repository = 0;
    std::string current;
    // Each step starts with no dirty pages left by the step before, and without its files.
    auto between = [&] {
        for (const char* ext : {".cir", ".cag"})
            ::unlink((home.data() + "/" + current + ext).c_str());
        ::unlink(copy.c_str());
        for (const char* ext : {"", "-journal"})
            ::unlink((sqlitePath + ext).c_str());
        ::sync();
    };
    auto checkIn = [&](bool synced) {
        current = "bench" + std::to_string(repository++);
        std::vector<std::string> argv = {self, synced ? kCheckInMode : "--check-in-unsynced", home.root(), home.data(),
                                         current, source};
        return timed(argv, "check-in");
    };
    for (const size_t size : {size_t{64} << 20, size_t{1} << 30}) {
        writeRandomFile(source, size);
        const std::string label = size >= (size_t{1} << 30) ? "1 GiB" : "64 MiB";
        const int runs = size >= (size_t{1} << 30) ? 5 : 7;
        bench::Spread ours, peer;
        bench::alternate(
            runs, [&] { return checkIn(false); }, [&] { return timed({"cp", source, copy}, "cp"); }, ours, peer,
            between);
        std::printf("  %-7s unsynced check-in %s, cp %s\n", label.c_str(), bench::describe_ms(ours).c_str(),
                    bench::describe_ms(peer).c_str());
        bench::table_row("check-in " + label + ", unsynced", ours, "cp", peer);
        bench::alternate(
            runs, [&] { return checkIn(true); },
            [&] { return timed({"cp", source, copy}, "cp") + timed({"sync", copy}, "sync"); }, ours, peer, between);
        std::printf("  %-7s synced check-in %s, cp + sync %s\n", label.c_str(), bench::describe_ms(ours).c_str(),
                    bench::describe_ms(peer).c_str());
        bench::table_row("check-in " + label + ", synced", ours, "cp + sync", peer);
        // SQLite holds a blob of at most 1,000,000,000 bytes by default: no 1 GiB row.
        if (size < 1000000000) {
            bench::alternate(
                runs, [&] { return checkIn(true); },
                [&] { return timed({self, kSqliteMode, sqlitePath, source}, "SQLite insert"); }, ours, peer, between);
            std::printf("  %-7s synced check-in %s, SQLite blob insert (full sync) %s\n", label.c_str(),
                        bench::describe_ms(ours).c_str(), bench::describe_ms(peer).c_str());
            bench::table_row("check-in " + label + ", synced", ours, "SQLite blob insert, synced", peer);
        }
        const double peak = childPeakMiB([&] {
            const Home h(home.root());
            CheckinCore core(h);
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
        std::printf("  %-7s check-in peak memory %.1f MiB\n", label.c_str(), peak);
        between();
    }
    ::unlink(source.c_str());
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

// The listing as Quillet opens a repository, with memos of 2,000 bytes: each run a process of its
// own started afresh, so that it pays for opening the store and fresh memory, and each peak is that
// process's own.
void listingFigures(const std::string& folder)
{
    const std::string base = folder + "/listed";
    writeStore(base, 100000);
    std::printf("Listing 100,000 versions (%.0f MiB index, memos of 2,000 bytes), as processes against index_read\n",
                (DBM_HEADER_SIZE + DBM_RECORD_SIZE * 100000.0) / kMiB);
    bench::listing_rows("checked-in store: ", base, 100000, 5);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && (std::strcmp(argv[1], kCheckInMode) == 0 || std::strcmp(argv[1], "--check-in-unsynced") == 0)) {
        g_unsynced = std::strcmp(argv[1], kCheckInMode) != 0;
        return checkInChild(argv + 2);
    }
    if (argc == 4 && std::strcmp(argv[1], kSqliteMode) == 0)
        return sqliteChild(argv + 2);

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
