// Quillet's version report: loading a repository of many versions and Add File through the report,
// next to one plain read of the index file.
#include "BenchSupport.h"
#include "CReportView.h"
#include "CommandHost.h"
#include "Home.h"
#include "LoadedRepository.h"
#include "OpenRepository.h"
#include "RevisionCounter.h"
#include "VersionCheckIn.h"
#include "mylib_dbm.h"

#include <QApplication>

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
constexpr int32_t kListed = 100000;

using bench::median;
using bench::seconds;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_report: %s\n", what.c_str());
    std::exit(1);
}

// Runs work in a child process, which creates its own application object; work's figures come
// back through `values`, the child's peak resident memory in MiB is returned.
double inChild(const std::function<std::vector<double>()>& work, std::vector<double>& values)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        fail("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0) {
        ::close(pipeFds[0]);
        int argc = 1;
        char name[] = "bench_report";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        const std::vector<double> out = work();
        const ssize_t bytes = static_cast<ssize_t>(out.size() * sizeof(double));
        if (::write(pipeFds[1], out.data(), static_cast<size_t>(bytes)) != bytes)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    values.clear();
    double v = 0;
    while (::read(pipeFds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
        values.push_back(v);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("a measured child failed");
    return usage.ru_maxrss / 1024.0;
}

void writeRandomFile(const std::string& path, size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937_64 random(42);
    for (char& c : bytes)
        c = static_cast<char>(random());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail("cannot write " + path);
}

// A store of `versions` small versions; file names repeat every 1,000 versions.
void writeStore(const std::string& base, int32_t versions)
{
    if (!bench::writeStore(base, versions, 1000))
        fail("cannot write the store " + base);
}

// Reads a whole file once through one 1 MiB buffer: the least any listing of it costs.
void readThrough(const std::string& path)
{
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + path);
    while (::read(fd, buffer.get(), 1 << 20) > 0) {
    }
    ::close(fd);
}

// Reads a whole file into fresh memory of its size, as a reader that keeps it all does.
void readOnce(const std::string& path)
{
    if (!bench::readIntoMemory(path))
        fail("cannot read " + path);
}

// The repository as Quillet opens it.
OpenRepository openRepository(const Home& home, const std::string& name)
{
    LoadedRepository loaded = load_repository(home.data(), RepositoryKind::Version, name, home.confFile("globalid"));
    if (loaded.status != LoadedRepository::Status::Ok)
        fail("cannot load " + name);
    OpenRepository repo;
    repo.dbIndex = 0;
    repo.dbFolder = home.data();
    repo.name = name;
    repo.store = std::move(loaded.store);
    repo.records = std::move(loaded.records);
    return repo;
}

// The repository as Quillet opens it, its listing shown in `report`.
OpenRepository openInReport(const Home& home, const std::string& name, CReportView& report)
{
    OpenRepository repo = openRepository(home, name);
    CommandHost host;
    host.report = &report;
    host.showAllRecords(repo);
    return repo;
}

void loadFigures(const Home& home)
{
    const std::string name = "listed";
    const std::string cir = home.data() + "/" + name + ".cir";
    writeStore(home.data() + "/" + name, kListed);
    readThrough(cir);   // every figure starts from a warm page cache
    std::vector<double> once, whole;
    for (int i = 0; i < 5; ++i) {
        once.push_back(seconds([&] { readThrough(cir); }));
        whole.push_back(seconds([&] { readOnce(cir); }));
    }
    std::vector<double> none;
    const double peakOnce = inChild([&] {
        readThrough(cir);
        return std::vector<double>{};
    }, none);
    const double peakWhole = inChild([&] {
        readOnce(cir);
        return std::vector<double>{};
    }, none);

    // The application object alone, for what the report adds to it.
    const double peakEmpty = inChild([&] {
        CReportView report;
        report.resize(900, 600);
        report.show();
        QApplication::processEvents();
        return std::vector<double>{};
    }, none);

    std::vector<double> loadTimes;
    const double peakLoad = inChild([&] {
        std::vector<double> out;
        for (int i = 0; i < 5; ++i) {
            CReportView report;
            report.resize(900, 600);
            report.show();
            QApplication::processEvents();
            OpenRepository repo;
            const double opened = seconds([&] { repo = openRepository(home, name); });
            const double modelled = seconds([&] {
                CommandHost host;
                host.report = &report;
                host.showAllRecords(repo);
            });
            // The view lays its rows out and paints the first screen.
            const double shown = seconds([&] { QApplication::processEvents(); });
            if (report.reportModel()->rowCount() != kListed)
                ::_exit(2);
            out.insert(out.end(), {opened, modelled, shown});
        }
        return out;
    }, loadTimes);
    std::vector<double> core, listed, shown;
    for (size_t i = 0; i + 2 < loadTimes.size(); i += 3) {
        core.push_back(loadTimes[i]);
        listed.push_back(loadTimes[i] + loadTimes[i + 1]);
        shown.push_back(loadTimes[i] + loadTimes[i + 1] + loadTimes[i + 2]);
    }
    std::printf("Report load of 100,000 versions (%.0f MiB index, memos of 2,000 bytes; median of 5)\n",
                (DBM_HEADER_SIZE + DBM_RECORD_SIZE * double{kListed}) / kMiB);
    std::printf("  %-46s %9.1f ms %8s %10.1f MiB peak\n", "one read of the index (1 MiB buffer)",
                median(once) * 1000, "1.00x", peakOnce);
    std::printf("  %-46s %9.1f ms %7.2fx %10.1f MiB peak\n", "one read of the index into memory of its size",
                median(whole) * 1000, median(whole) / median(once), peakWhole);
    std::printf("  %-46s %9.1f ms %7.2fx\n", "open + listing (the store's side)", median(core) * 1000,
                median(core) / median(once));
    std::printf("  %-46s %9.1f ms %7.2fx %10.1f MiB peak\n", "  ... and the report's rows, sorted", median(listed) * 1000,
                median(listed) / median(once), peakLoad);
    std::printf("  %-46s %9.1f ms %7.2fx\n", "  ... and the view laid out and painted", median(shown) * 1000,
                median(shown) / median(once));
    std::printf("  %-46s %9s    %8s %10.1f MiB peak (%.1f MiB for the report)\n",
                "Quillet's widgets without a repository", "", "", peakEmpty, peakLoad - peakEmpty);
    ::unlink(cir.c_str());
    ::unlink((home.data() + "/" + name + ".cag").c_str());
}

void addFileFigures(const std::string& folder, const Home& home)
{
    std::printf("Add File through the report (check-in, records past the last one, rows inserted; median of 50)\n");
    std::printf("  %-10s %14s %12s %18s %12s\n", "versions", "core + model", "x 1 version", "+ view updated",
                "x 1 version");
    const std::string document = folder + "/added.txt";
    writeRandomFile(document, 4096);
    double single = 0;
    double singleShown = 0;
    for (const int32_t versions : {1, 10000, 100000}) {
        const std::string name = "add" + std::to_string(versions);
        writeStore(home.data() + "/" + name, versions);
        std::vector<double> figures;
        inChild([&] {
            CReportView report;
            report.resize(900, 600);
            report.show();
            OpenRepository repo = openInReport(home, name, report);
            QApplication::processEvents();
            CommandHost host;
            host.report = &report;
            auto addOne = [&] {
                VersionCheckIn checkIn(home, repo);
                if (checkIn.prepare(document) != AddStatus::Ok)
                    ::_exit(2);
                const AddResult result = checkIn.commit("", false);
                if (!result.ok() || result.listing.replaced)
                    ::_exit(2);
                host.showRecords(repo, result.listing);
            };
            std::vector<double> core, shown;
            for (int i = 0; i < 50; ++i)
                core.push_back(seconds(addOne));
            for (int i = 0; i < 50; ++i)
                shown.push_back(seconds([&] {
                    addOne();
                    QApplication::processEvents();
                }));
            if (report.reportModel()->rowCount() != versions + 100)
                ::_exit(3);
            return std::vector<double>{median(core), median(shown)};
        }, figures);
        if (figures.size() != 2)
            fail("no Add File figure");
        if (versions == 1) {
            single = figures[0];
            singleShown = figures[1];
        }
        std::printf("  %-10d %11.3f ms %12.2f %15.3f ms %12.2f\n", versions, figures[0] * 1000, figures[0] / single,
                    figures[1] * 1000, figures[1] / singleShown);
        for (const char* ext : {".cir", ".cag"})
            ::unlink((home.data() + "/" + name + ext).c_str());
    }
}

}  // namespace

int main()
{
    // The widgets are measured without a screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = bench::makeHomeFolder("bench-report", 1);
    if (folder.empty())
        fail("cannot create a temporary home");
    const Home home(folder + "/home");

    loadFigures(home);
    addFileFigures(folder, home);

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
