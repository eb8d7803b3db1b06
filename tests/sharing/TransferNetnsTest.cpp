// Transfers between two instances, each in a network namespace of its own: the receiver takes
// offers through the messaging engine's listener, the sender offers pattern bytes.
#include "NetnsLab.h"
#include "TempDir.h"
#include "TransferPattern.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const std::string kHost = TRANSFER_HOST_BINARY;

#define REQUIRE_LAB(lab) ASSERT_TRUE((lab).ok()) << "cannot build the test network: " << (lab).error()

// Starts a receiving host in the namespace given by `address`, saving into `dir`, then waits for
// its first line, which must read "online 1" before any sender offers to it. These checks are
// EXPECTs, not ASSERTs. A caller only gets a null pointer when the process could not be started,
// so it must test the pointer itself.
std::unique_ptr<LabProcess> start_receiver(NetnsLab& lab, const std::string& address, const std::string& dir,
                                           bool reject = false)
{
    std::vector<std::string> args{kHost, "receive", "--address", address, "--dir", dir};
    // With --reject, the sender is expected to report its offer as "rejected", as the second test
    // checks.
    if (reject)
        args.push_back("--reject");
    auto p = lab.start(address, args);
    EXPECT_TRUE(p) << lab.error();
    if (p) {
        EXPECT_EQ(p->waitFor("online"), "online 1");
    }
    return p;
}

// Returns the space-separated word at `index`, counting from zero, or "" when the line has fewer
// words. For "sent f0 completed", index 2 skips two spaces and gives "completed", and index 3 runs
// into npos and gives "". The last word reaches the end of the line because find returns npos
// there and substr clips the length.
std::string word(const std::string& line, int index)
{
    size_t pos = 0;
    for (int i = 0; i < index && pos != std::string::npos; ++i)
        pos = line.find(' ', pos) == std::string::npos ? std::string::npos : line.find(' ', pos) + 1;
    return pos == std::string::npos ? "" : line.substr(pos, line.find(' ', pos) - pos);
}

TEST(TransferBetweenNamespaces, EverySizeArrivesByteIdentical)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    TempDir dir;
    auto receiver = start_receiver(lab, "192.0.2.1", dir.path());
    ASSERT_TRUE(receiver);
    // Zero bytes, one byte, one below, at and one above 10240, twice that, a size between, and one
    // 200 MiB file. Each is sent as a file named "f" followed by its size.
    const int64_t sizes[] = {0, 1, 10239, 10240, 10241, 20480, 25000, 200LL * 1024 * 1024};
    std::string list;
    // Builds "0,1,10239,..." for --sizes. Only the first size goes without a comma, because the
    // list is still empty then.
    for (int64_t s : sizes)
        list += (list.empty() ? "" : ",") + std::to_string(s);
    auto sender = lab.start("192.0.2.2", {kHost, "send", "--to", "192.0.2.1", "--name", "f", "--sizes", list});
    ASSERT_TRUE(sender) << lab.error();
    // The receiver reports each file when it is written, which may be after the next offer came.
    std::map<std::string, std::string> received;
    // Takes one "received" line per size, in whatever order they come, and keys each outcome by
    // file name. This lets the checks below ignore arrival order.
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const std::string line = receiver->waitFor("received ", 60s);
        received[word(line, 1)] = word(line, 2);
    }
    // The sender's report, the receiver's report and the bytes on disk must all agree.
    // holds_transfer_pattern also compares the length, so a cut or padded file fails.
    for (int64_t s : sizes) {
        const std::string name = "f" + std::to_string(s);
        SCOPED_TRACE(name);
        EXPECT_EQ(word(sender->waitFor("sent " + name + " ", 60s), 2), "completed");
        EXPECT_EQ(received[name], "completed");
        EXPECT_TRUE(holds_transfer_pattern(dir.file(name), s));
    }
    // The receiver runs until told to quit. The sender is expected to exit by itself once its
    // offers are done, and both must exit with status 0.
    receiver->send("quit");
    EXPECT_EQ(receiver->finish(), 0);
    EXPECT_EQ(sender->finish(), 0);
}

TEST(TransferBetweenNamespaces, ARejectAndAHostileNameEndSafely)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    TempDir dir;
    // Both receivers save two folders deep, so a name climbing two levels would land at the
    // temporary folder's root. The checks at the end look at that level and at the one between.
    std::filesystem::create_directories(dir.file("in/deep"));
    auto rejecting = start_receiver(lab, "192.0.2.1", dir.file("in/deep"), true);
    auto taking = start_receiver(lab, "192.0.2.3", dir.file("in/deep"));
    ASSERT_TRUE(rejecting && taking);

    auto sender = lab.start("192.0.2.2", {kHost, "send", "--to", "192.0.2.1", "--name", "r.doc", "--sizes", "5000"});
    ASSERT_TRUE(sender);
    // The rejected offer must leave no file behind, not even a partial one.
    EXPECT_EQ(word(sender->waitFor("sent r.doc "), 2), "rejected");
    EXPECT_FALSE(std::filesystem::exists(dir.file("in/deep/r.doc")));

    // The offered name climbs out of the folder: only its base name lands, inside it.
    auto hostile = lab.start("192.0.2.2", {kHost, "send", "--to", "192.0.2.3", "--name", "../../x", "--sizes", "3000"});
    ASSERT_TRUE(hostile);
    EXPECT_EQ(word(hostile->waitFor("sent "), 2), "completed");
    // The receiver reports and writes only the base name "x".
    EXPECT_EQ(word(taking->waitFor("received "), 1), "x");
    EXPECT_TRUE(holds_transfer_pattern(dir.file("in/deep/x"), 3000));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("in/x")));
    for (auto* p : {rejecting.get(), taking.get()})
        p->send("quit");
}

}  // namespace
