// One way for every benchmark to state its figures: a few runs summarised as median and spread,
// and a row of the closing table, operation | ours | peer | ratio, that `make bench` gathers.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Median, fastest and slowest of a set of runs, in the unit the runs were taken in.
struct Spread {
    double median = 0.0;
    double min = 0.0;
    double max = 0.0;
    size_t runs = 0;
};
Spread spread(std::vector<double> samples);

// "12.3 ms (11.9-13.0, n=7)": a figure with its spread, in milliseconds.
std::string describe_ms(const Spread& s);

// "33.5 MiB (33.4-33.6, n=7)": a figure with its spread, the runs taken in MiB.
std::string describe_mib(const Spread& s);

// Runs `ours` and `peer` `runs` times each in alternating order (ours first on even rounds, the
// peer first on odd ones), each returning the seconds it took; the spreads come back in
// `oursOut` and `peerOut`. `between`, when given, runs before every timed step (for example to
// drop a file written by the previous step, or to sync what it left dirty).
void alternate(int runs, const std::function<double()>& ours, const std::function<double()>& peer,
               Spread& oursOut, Spread& peerOut, const std::function<void()>& between = {});

// The wall-clock seconds of one program run with an argument vector (looked up on PATH), its
// output thrown away; negative when it could not be started or did not exit with 0.
double time_process(const std::vector<std::string>& argv);

// A program that lies next to this benchmark in the build (the helper programs it starts).
std::string sibling_program(const std::string& name);

// One run of a program: the wall-clock seconds from its fork to the end of the wait (negative
// when it could not be started or did not exit with 0), and its own peak resident memory.
struct ProcessRun {
    double seconds = -1.0;
    double peakMiB = 0.0;
};

// Runs a program with an argument vector (looked up on PATH), its output thrown away, through the
// peak_run launcher built next to the benchmarks, which times it and takes its peak from wait4's
// ru_maxrss. Linux keeps a process's peak across exec, so a program forked from the benchmark
// would start with the benchmark's own pages counted; forked from the small launcher, it carries
// about 1 MiB, below its own peak.
ProcessRun run_measured(const std::vector<std::string>& argv);

// The listing of the store at `base`, which holds `versions` versions, by record_store_op (plain, and
// with every memo) against index_read reading the whole index file and keeping the same listing,
// both as processes started afresh for every one of `runs` alternating runs: a time row and a
// peak-memory row for each listing, named "<prefix>list ..." and "<prefix>peak memory to list ...".
void listing_rows(const std::string& prefix, const std::string& base, int versions, int runs);

// Prints one row of the closing table on standard output as
//   TABLE<TAB>operation<TAB>ours<TAB>peer name<TAB>peer<TAB>ratio
// where ratio is ours' median time over the peer's (below 1: ours is faster). scripts/bench.sh
// collects these rows from every benchmark and prints them as one table at the end.
void table_row(const std::string& operation, const Spread& ours, const std::string& peerName,
               const Spread& peer);

// The same row for figures taken in MiB (the ratio is ours' median over the peer's).
void table_row_mib(const std::string& operation, const Spread& ours, const std::string& peerName,
                   const Spread& peer);

// Reads a whole file through one 128 KiB buffer, as cat does: the honest least that any reader
// of the file pays. The bytes read, or -1 when it cannot be opened or read.
long long read_buffered(const std::string& path);

// Removes `folder` with all it holds when the program exits, also through a failure's exit().
void remove_at_exit(const std::string& folder);

// Writes what earlier steps left dirty to disk, so that no timed step pays for another's writes.
void settle();

}  // namespace bench
