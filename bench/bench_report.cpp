// Quillet's version report: listing a repository of many versions against the same program showing
// an empty report and keeping the same listing read plainly from the index, both as processes
// started afresh for every run (the report_list program), with each process's own peak memory;
// and Add File through the report of a large repository against that of a small one, both in one
// process. Both sides alternate.
#include "BenchSupport.h"
#include "BenchTable.h"
#include "CReportView.h"
#include "CommandHost.h"
#include "Home.h"
#include "OpenRepository.h"
#include "QuilletRepository.h"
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int32_t kListed = 100000;
constexpr int kLoadRuns = 7;
constexpr int kAdds = 50;

using bench::seconds;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_report: %s\n", what.c_str());
    std::exit(1);
}

// Runs work in a child process, which creates its own application object; work's figures come
// back through `values`. (Its peak memory is not taken: a forked child starts with the pages of
// this process.)
void inChild(const std::function<std::vector<double>()>& work, std::vector<double>& values)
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
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("a measured child failed");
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

// The repository as Quillet opens it.
OpenRepository openRepository(const Home& home, const std::string& name)
{
    bool ok = false;
    OpenRepository repo = open_as_quillet(home, name, ok);
    if (!ok)
        fail("cannot load " + name);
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

// The report listing 100,000 versions as its own process, step by step (opened; listed; listed
// and painted), each against the same program starting the application, showing the empty report
// and keeping the same listing read plainly from the whole index, so that both sides pay for the
// application's start and hold the listing.
void loadFigures(const Home& home)
{
    const std::string name = "listed";
    const std::string cir = home.data() + "/" + name + ".cir";
    writeStore(home.data() + "/" + name, kListed);
    bench::settle();
    bench::read_buffered(cir);  // both sides read from a warm page cache
    const std::string lister = bench::sibling_program("report_list");
    const auto measured = [](const std::vector<std::string>& argv, std::vector<double>& peaks) {
        const bench::ProcessRun run = bench::run_measured(argv);
        if (run.seconds < 0)
            fail(argv[0] + " failed");
        peaks.push_back(run.peakMiB);
        return run.seconds;
    };
    const auto listing = [&](const char* mode) {
        return std::vector<std::string>{lister, home.root(), name, std::to_string(kListed), mode};
    };

    // The report program opening nothing: the application and the empty report alone.
    std::vector<double> bareTimes, barePeaks;
    for (int run = 0; run < kLoadRuns; ++run)
        bareTimes.push_back(measured(listing("none"), barePeaks));
    std::printf("Report listing of 100,000 versions (%.0f MiB index, memos of 2,000 bytes): report_list against\n"
                "report_list keeping the same listing read plainly from the index, both as processes,\n"
                "alternating, %d runs each. report_list opening nothing takes %s and peaks at %s.\n",
                (DBM_HEADER_SIZE + DBM_RECORD_SIZE * double{kListed}) / kMiB, kLoadRuns,
                bench::describe_ms(bench::spread(bareTimes)).c_str(), bench::describe_mib(bench::spread(barePeaks)).c_str());

    const std::string peer = "report_list process, empty report, the index read and the same listing kept";
    const struct {
        const char* mode;
        const char* operation;
    } steps[] = {
        {"open", "open a repository of 100,000 versions"},
        {"list", "open 100,000 versions and list them, sorted"},
        {"paint", "open, list and paint 100,000 versions"},
    };
    for (const auto& step : steps) {
        std::vector<double> oursPeak, peerPeak;
        bench::Spread ours, kept;
        bench::alternate(
            kLoadRuns, [&] { return measured(listing(step.mode), oursPeak); },
            [&] { return measured(listing("keep"), peerPeak); }, ours, kept);
        bench::table_row(std::string("report: ") + step.operation + " (process)", ours, peer, kept);
        bench::table_row_mib(std::string("report: peak memory to ") + step.operation + " (process)",
                             bench::spread(oursPeak), peer, bench::spread(peerPeak));
    }
    ::unlink(cir.c_str());
    ::unlink((home.data() + "/" + name + ".cag").c_str());
}

// Add File through the report of repositories of 1, 10,000 and 100,000 versions, all open in one
// process and added to in turn (the order rotating each round).
void addFileFigures(const std::string& folder, const Home& home)
{
    const std::string document = folder + "/added.txt";
    writeRandomFile(document, 4096);
    const std::vector<int32_t> sizes{1, 10000, 100000};
    for (const int32_t versions : sizes)
        writeStore(home.data() + "/add" + std::to_string(versions), versions);
    bench::settle();
    std::vector<double> times;
    inChild([&] {
        struct Open {
            std::unique_ptr<CReportView> report = std::make_unique<CReportView>();
            OpenRepository repo;
            std::vector<double> core, shown;
        };
        std::vector<Open> open(sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            open[i].report->resize(900, 600);
            open[i].report->show();
            open[i].repo = openInReport(home, "add" + std::to_string(sizes[i]), *open[i].report);
        }
        QApplication::processEvents();
        for (int round = 0; round < kAdds; ++round) {
            for (size_t k = 0; k < open.size(); ++k) {
                Open& o = open[(k + static_cast<size_t>(round)) % open.size()];
                CommandHost host;
                host.report = o.report.get();
                // Check-in, records past the last one, rows inserted; then the view updated.
                const double core = seconds([&] {
                    VersionCheckIn checkIn(home, o.repo);
                    if (checkIn.prepare(document) != AddStatus::Ok)
                        ::_exit(2);
                    const AddResult result = checkIn.commit("", false);
                    if (!result.ok() || result.listing.replaced)
                        ::_exit(2);
                    host.showRecords(o.repo, result.listing);
                });
                const double view = seconds([&] { QApplication::processEvents(); });
                o.core.push_back(core);
                o.shown.push_back(core + view);
            }
        }
        std::vector<double> out;
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i].report->reportModel()->rowCount() != sizes[i] + kAdds)
                ::_exit(3);
            out.insert(out.end(), open[i].core.begin(), open[i].core.end());
            out.insert(out.end(), open[i].shown.begin(), open[i].shown.end());
        }
        return out;
    }, times);
    if (times.size() != sizes.size() * 2 * kAdds)
        fail("no Add File figures");
    auto series = [&](size_t store, size_t which) {
        const auto first = times.begin() + static_cast<long>((store * 2 + which) * kAdds);
        return bench::spread(std::vector<double>(first, first + kAdds));
    };
    std::printf("Add File through the report, %d adds to each repository in turn\n", kAdds);
    for (size_t i = 1; i < sizes.size(); ++i) {
        const std::string at = std::to_string(sizes[i]) + " versions";
        bench::table_row("report: Add File at " + at + " (check-in, rows inserted)", series(i, 0),
                         "the same at 1 version", series(0, 0));
        bench::table_row("report: Add File at " + at + ", view updated", series(i, 1), "the same at 1 version",
                         series(0, 1));
    }
    for (const int32_t versions : sizes)
        for (const char* ext : {".cir", ".cag"})
            ::unlink((home.data() + "/add" + std::to_string(versions) + ext).c_str());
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
