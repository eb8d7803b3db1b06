// Network namespaces for tests of several instances: a bridge in the test's own namespace and one
// namespace per instance, joined to it by a veth pair, with documentation-range addresses and no
// default route.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A program running in a namespace of its own, spoken to by lines.
class LabProcess {
public:
    LabProcess(pid_t pid, int input, int output);
    ~LabProcess();
    LabProcess(const LabProcess&) = delete;
    LabProcess& operator=(const LabProcess&) = delete;

    void send(const std::string& line);
    // Waits for the next unread line that starts with `prefix`, skipping others; empty on time-out.
    std::string waitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every line seen so far.
    std::vector<std::string> lines() const;
    // Sends a signal to the program.
    void signal(int number);
    // The program's process id (the one started: the namespace's start replaces itself with it).
    pid_t pid() const { return m_pid; }
    // Closes the input and waits for the exit; the exit status, or -1 after a kill on time-out.
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void readLines();
    pid_t m_pid;
    int m_input;
    int m_output;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::string> m_lines;
    size_t m_read = 0;
    bool m_closed = false;
    bool m_exited = false;
};

// `argv` run with at most `openFiles` open files (RLIMIT_NOFILE, soft and hard), as `ulimit -n` sets it.
std::vector<std::string> with_open_file_limit(unsigned openFiles, std::vector<std::string> argv);

class NetnsLab {
public:
    // Makes the bridge, with `ownAddress` on it (empty: none) so the test itself can reach the
    // instances. ok() is false, with a message that says why, when namespaces or links cannot be made.
    explicit NetnsLab(const std::string& ownAddress = "");
    ~NetnsLab();

    bool ok() const { return m_error.empty(); }
    // Gives the bridge one more address of the test's own; false when it cannot.
    bool addOwnAddress(const std::string& address);
    // Gives the bridge `count` more addresses of the test's own, 192.0.2.<first> onwards: the
    // addresses, or none when one cannot be given (error() then names it).
    std::vector<std::string> addOwnAddresses(int first, int count);
    const std::string& error() const { return m_error; }

    // Starts `argv` in a new network namespace whose interface `eth0` holds `address`/24 and is
    // joined to the bridge; with an empty address the namespace holds only loopback.
    std::unique_ptr<LabProcess> start(const std::string& address, const std::vector<std::string>& argv);

private:
    std::string m_bridge;
    std::string m_error;
    int m_count = 0;
};
