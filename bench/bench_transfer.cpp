// A 1 GiB version sent between two network namespaces, against a plain TCP copy of the same bytes
// over the same link. Run inside a private network namespace (make bench does).
//   bench_transfer [MiB]
#include "NetnsLab.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kHost = TRANSFER_HOST_BINARY;

// The seconds a "<what> <outcome> <bytes> <seconds>" line reports, or -1.
double seconds_of(const std::string& line, const std::string& outcome)
{
    if (line.find(" " + outcome + " ") == std::string::npos)
        return -1;
    return std::atof(line.substr(line.rfind(' ') + 1).c_str());
}

double run_transfer(NetnsLab& lab, const std::string& dir, long long bytes)
{
    auto receiver = lab.start("198.51.100.1", {kHost, "receive", "--address", "198.51.100.1", "--dir", dir});
    if (!receiver || receiver->waitFor("online") != "online 1")
        return -1;
    auto sender = lab.start("198.51.100.2", {kHost, "send", "--to", "198.51.100.1", "--name", "version.bin",
                                             "--sizes", std::to_string(bytes)});
    const std::string sent = sender ? sender->waitFor("sent ", 600s) : "";
    const double seconds = seconds_of(receiver->waitFor("received ", 600s), "completed");
    receiver->send("quit");
    receiver->finish();
    if (sender)
        sender->finish();
    std::filesystem::remove(dir + "/version.bin");
    return sent.find(" completed ") == std::string::npos ? -1 : seconds;
}

double run_plain(NetnsLab& lab, const std::string& dir, long long bytes)
{
    auto receiver = lab.start("198.51.100.3", {kHost, "plain-receive", "--dir", dir, "--port", "7000"});
    if (!receiver || receiver->waitFor("listening") != "listening 1")
        return -1;
    auto sender = lab.start("198.51.100.4", {kHost, "plain-send", "--to", "198.51.100.3", "--port", "7000",
                                             "--size", std::to_string(bytes)});
    const std::string line = receiver->waitFor("plain received ", 600s);
    receiver->finish();
    if (sender)
        sender->finish();
    std::filesystem::remove(dir + "/plain");
    if (line != "plain received " + std::to_string(bytes) + line.substr(line.rfind(' ')))
        return -1;
    return std::atof(line.substr(line.rfind(' ') + 1).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const long long bytes = mib * 1024 * 1024;
    NetnsLab lab;
    if (!lab.ok()) {
        std::fprintf(stderr, "bench_transfer: %s\n", lab.error().c_str());
        return 1;
    }
    char pattern[] = "/tmp/bench_transfer.XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir)
        return 1;
    double best = -1, bestPlain = -1;
    for (int round = 0; round < 3; ++round) {
        const double t = run_transfer(lab, dir, bytes);
        const double p = run_plain(lab, dir, bytes);
        if (t > 0 && (best < 0 || t < best))
            best = t;
        if (p > 0 && (bestPlain < 0 || p < bestPlain))
            bestPlain = p;
    }
    std::filesystem::remove_all(dir);
    if (best <= 0 || bestPlain <= 0) {
        std::fprintf(stderr, "bench_transfer: a run failed\n");
        return 1;
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("file transfer between two namespaces, %lld MiB, best of 3, written to disk on arrival\n", mib);
    std::printf("  Send By IM transfer    %9.1f MB/s  (%.2f s)\n", mb / best, best);
    std::printf("  plain TCP copy         %9.1f MB/s  (%.2f s)\n", mb / bestPlain, bestPlain);
    std::printf("  ratio                  %9.2f  (target at least 0.70)\n", bestPlain / best);
    return 0;
}
