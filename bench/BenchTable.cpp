// Spreads of runs, alternating pairs, process timing and the rows of the closing benchmark table.
#include "BenchTable.h"

#include "ProcessRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

Spread spread(std::vector<double> samples)
{
    Spread s;
    // With no samples, the Spread comes back as it was default-constructed.
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.runs = samples.size();
    s.min = samples.front();
    s.max = samples.back();
    const size_t mid = samples.size() / 2;
    // An odd count takes the middle value and an even one averages the two middle values, so 1, 2,
    // 3, 4 give 2.5.
    s.median = samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2.0;
    return s;
}

std::string describe_ms(const Spread& s)
{
    char text[128];
    // Times are kept in seconds and shown in milliseconds, so a median of 0.0125 prints as 12.500
    // ms.
    std::snprintf(text, sizeof text, "%.3f ms (%.3f-%.3f, n=%zu)", s.median * 1e3, s.min * 1e3,
                  s.max * 1e3, s.runs);
    return text;
}

std::string describe_mib(const Spread& s)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.1f MiB (%.1f-%.1f, n=%zu)", s.median, s.min, s.max, s.runs);
    return text;
}

void alternate(int runs, const std::function<double()>& ours, const std::function<double()>& peer,
               Spread& oursOut, Spread& peerOut, const std::function<void()>& between)
{
    std::vector<double> a, b;
    for (int round = 0; round < runs; ++round) {
        // The side that goes first swaps each round: with runs 2 the order is ours, peer, peer,
        // ours, so neither side always runs first.
        const bool oursFirst = round % 2 == 0;
        for (int step = 0; step < 2; ++step) {
            // `between` runs before each single measure, 2 × runs times in all, and it is skipped
            // when empty.
            if (between)
                between();
            if ((step == 0) == oursFirst)
                a.push_back(ours());
            else
                b.push_back(peer());
        }
    }
    oursOut = spread(a);
    peerOut = spread(b);
}

double time_process(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1.0;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The clock starts before the fork, so the fork and the exec are part of the measure.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1.0;
    if (pid == 0) {
        // In the child, stdout and stderr go to /dev/null so the program's output does not mix
        // with the TABLE rows.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // The parent's wait is done only here, after the child was started.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Only a normal exit with status 0 gives the time; a signal or a nonzero exit, including 127
    // from a failed exec, gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1.0;
}

std::string sibling_program(const std::string& name)
{
    std::error_code ec;
    // Programs are looked for next to the running one; when the link cannot be read the path is
    // empty and only `name` comes back.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / name).string();
}

ProcessRun run_measured(const std::vector<std::string>& argv)
{
    ProcessRun run;
    if (argv.empty())
        return run;
    // The measured program runs under peak_run, whose own path goes before the program's
    // arguments.
    std::vector<std::string> launched{sibling_program("peak_run")};
    launched.insert(launched.end(), argv.begin(), argv.end());
    const ProcessResult launcher = runProgram(launched);
    double took = -1.0;
    long peakKiB = 0;
    int code = -1;
    // peak_run's output must hold seconds, peak KiB and exit code; the values are kept only when
    // it exited 0, all three parse and the code is 0, and otherwise the run stays as constructed.
    if (launcher.exitCode == 0 && std::sscanf(launcher.out.c_str(), "%lf %ld %d", &took, &peakKiB, &code) == 3 &&
        code == 0) {
        run.seconds = took;
        // KiB turn into MiB here, so 51200 gives 50.0.
        run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    }
    return run;
}

namespace {

void print_row(const std::string& operation, const std::string& ours, const std::string& peerName,
               const std::string& peer, double ratio)
{
    std::printf("TABLE\t%s\t%s\t%s\t%s\t%.2fx\n", operation.c_str(), ours.c_str(), peerName.c_str(), peer.c_str(),
                ratio);
    // Each row is flushed at once so that a reader of the pipe gets it as soon as it is printed.
    std::fflush(stdout);
}

}  // namespace

void table_row(const std::string& operation, const Spread& ours, const std::string& peerName,
               const Spread& peer)
{
    print_row(operation, describe_ms(ours), peerName, describe_ms(peer),
              peer.median > 0.0 ? ours.median / peer.median : 0.0);
}

void table_row_mib(const std::string& operation, const Spread& ours, const std::string& peerName,
                   const Spread& peer)
{
    print_row(operation, describe_mib(ours), peerName, describe_mib(peer),
              peer.median > 0.0 ? ours.median / peer.median : 0.0);
}

long long read_buffered(const std::string& path)
{
    // A single 128 KiB buffer is reused for every read, and the bytes are only counted.
    constexpr size_t kBuffer = 128 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.get(), kBuffer)) > 0)
        total += n;
    ::close(fd);
    // n is 0 at the end of the file and negative after a read error, which gives -1 however much
    // was read.
    return n < 0 ? -1 : total;
}

namespace {
std::vector<std::string> g_removed;
}  // namespace

void remove_at_exit(const std::string& folder)
{
    // The exit handler is registered once, on the first call, and removes every folder added by
    // then, in order, ignoring errors.
    if (g_removed.empty())
        std::atexit([] {
            std::error_code ec;
            for (const std::string& f : g_removed)
                std::filesystem::remove_all(f, ec);
        });
    g_removed.push_back(folder);
}

// sync asks the system to write out all modified file data before the next measure.
void settle()
{
    ::sync();
}

namespace {

// A count with its thousands grouped, as the rows name sizes: 100000 -> "100,000".
std::string grouped(int n)
{
    // Commas go in from the right every three digits, so 1234567 gets one at 4 and then at 1,
    // giving 1,234,567.
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

}  // namespace

void listing_rows(const std::string& prefix, const std::string& base, int versions, int runs)
{
    const std::string op = sibling_program("record_store_op");
    const std::string reader = sibling_program("index_read");
    const std::string cir = base + ".cir";
    read_buffered(cir);  // both sides read from a warm page cache
    // The listing the programs show (without memos), and the one that carries the memos too; the
    // peer reads the same index and keeps the same listing, so that both hold what they list.
    for (const char* kind : {"list", "records"}) {
        std::vector<double> oursPeak, peerPeak;
        // Any failed run ends the whole benchmark with status 1, and each run's peak goes to
        // `peaks` while its seconds go to `alternate`.
        const auto measured = [&](const std::vector<std::string>& argv, std::vector<double>& peaks) {
            const ProcessRun run = run_measured(argv);
            if (run.seconds < 0) {
                std::fprintf(stderr, "%s failed\n", argv[0].c_str());
                std::exit(1);
            }
            peaks.push_back(run.peakMiB);
            return run.seconds;
        };
        Spread ours, peer;
        // Our side is record_store_op on the store base, and the peer is index_read with --keep on
        // the .cir file alone.
        alternate(
            runs, [&] { return measured({op, kind, base, std::to_string(versions)}, oursPeak); },
            [&] { return measured({reader, "--keep", kind, std::to_string(versions), cir}, peerPeak); }, ours, peer);
        const bool memos = std::string(kind) == "records";
        const std::string what = "list " + grouped(versions) + (memos ? " versions with memos (fetchrecord" : " versions (fetchlist");
        const std::string peerName = std::string("index_read process keeping the same ")
                                     + (memos ? "records, memos included" : "listing");
        // Each kind adds two rows, its time and its peak memory, named for instance "list 100,000
        // versions (fetchlist, process)" after the prefix.
        table_row(prefix + what + ", process)", ours, peerName, peer);
        table_row_mib(prefix + "peak memory to " + what + ", process)", spread(oursPeak), peerName, spread(peerPeak));
    }
}

}  // namespace bench
