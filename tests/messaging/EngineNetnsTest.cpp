// The messaging engine between instances, each in a network namespace of its own joined by a bridge.
#include "LabConnections.h"
#include "MessagingEngine.h"
#include "MessagingLimits.h"
#include "NetnsLab.h"
#include "im_packet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kHost = IM_HOST_BINARY;
const std::string kOwn = "192.0.2.254";  // the test's own address on the bridge

std::vector<std::string> host_args(const std::string& name, std::vector<std::string> more = {})
{
    std::vector<std::string> args{kHost, "--name", name, "--keepalive", "700"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

#define REQUIRE_LAB(lab) ASSERT_TRUE((lab).ok()) << "cannot build the test network: " << (lab).error()

std::unique_ptr<LabProcess> start_online(NetnsLab& lab, const std::string& address, const std::string& name,
                                         std::vector<std::string> more = {})
{
    auto p = lab.start(address, host_args(name, std::move(more)));
    EXPECT_TRUE(p) << lab.error();
    if (p) {
        EXPECT_EQ(p->waitFor("online"), "online 1") << "instance " << name;
    }
    return p;
}

std::string users_of(LabProcess& p)
{
    p.send("users");
    return p.waitFor("users");
}

// Polls `users` until it equals `expected` or the time is up.
std::string wait_users(LabProcess& p, const std::string& expected, std::chrono::milliseconds timeout = 5s)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string got;
    while (std::chrono::steady_clock::now() < deadline) {
        got = users_of(p);
        if (got == expected)
            break;
        std::this_thread::sleep_for(100ms);
    }
    return got;
}

// A UDP socket of the test itself, on the bridge.
struct TestUdp {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~TestUdp() { ::close(fd); }
    void send(uint32_t type, const std::string& name, const std::string& ip, const std::string& to,
              const std::string& content = "")
    {
        im_body b{};
        im_set_name(b, name.data(), name.size());
        im_set_ip(b, ip.data(), ip.size());
        im_set_content(b, content.data(), content.size());
        unsigned char packet[IM_MAX_PACKET];
        size_t n = im_encode(type, b, packet);
        EXPECT_EQ(mylib_socket_udp_send_all(fd, packet, static_cast<int>(n), nullptr, 1000000, to.c_str(), IM_UDP_PORT), 0);
    }
};

// Connects, trying again while the listener (started beside the login) is not yet listening.
int connect_to(const std::string& ip, int port)
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        int s = MYLIB_INVALID_SOCKET;
        mylib_socket_create(&s);
        if (mylib_socket_connect(s, ip.c_str(), port) == 0)
            return s;
        ::close(s);
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

// Reads until the peer closes or the time-out passes; the bytes read, and whether it closed.
std::pair<std::string, bool> read_until_closed(int s, mylib_timeout_t timeout)
{
    std::string got;
    char buffer[256];
    for (;;) {
        int size = sizeof buffer;
        int r = mylib_socket_recv(s, buffer, &size, timeout);
        if (r == MYLIB_SOCKET_PEER_CLOSED || r == ECONNRESET)
            return {got, true};
        if (r != 0)
            return {got, false};
        got.append(buffer, static_cast<size_t>(size));
    }
}

// Connects from one of the test's own addresses, trying again while the listener is not yet
// listening; -1 when it cannot.
int connect_from(const std::string& from, const std::string& ip, int port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1)
        return -1;
    for (int attempt = 0; attempt < 40; ++attempt) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
            && mylib_socket_connect(s, ip.c_str(), port) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

// Watches `sockets` for `wait` and adds to `closed` the index of each one its peer closed.
void watch_closes(const std::vector<int>& sockets, std::set<size_t>& closed, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < sockets.size(); ++i)
            if (!closed.count(i)) {
                fds.push_back({sockets[i], POLLIN, 0});
                which.push_back(i);
            }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (fds.empty() || left.count() <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0)
            return;
        for (size_t k = 0; k < fds.size(); ++k) {
            char byte;
            if (fds[k].revents && ::recv(fds[k].fd, &byte, 1, MSG_DONTWAIT) <= 0)
                closed.insert(which[k]);
        }
    }
}

// An offer of plan.doc from `sender` at `ip`.
im_body plan_offer(const std::string& sender, const std::string& ip)
{
    im_body b{};
    im_set_name(b, sender.data(), sender.size());
    im_set_ip(b, ip.data(), ip.size());
    im_set_content(b, "plan.doc", 8);
    b.file_length = 25000;
    return b;
}

}  // namespace

TEST(MessagingBetweenNamespaces, TwoInstancesListEachOtherChatAndLogOut)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    auto a = start_online(lab, "192.0.2.1", "ann");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->waitFor("add"), "add ann 192.0.2.1") << "an instance lists itself";
    auto b = start_online(lab, "192.0.2.2", "bob");
    ASSERT_TRUE(b);
    EXPECT_EQ(wait_users(*a, "users ann@192.0.2.1 bob@192.0.2.2"), "users ann@192.0.2.1 bob@192.0.2.2")
        << "the second instance is listed by the first at once";
    EXPECT_EQ(wait_users(*b, "users bob@192.0.2.2 ann@192.0.2.1"), "users bob@192.0.2.2 ann@192.0.2.1")
        << "and lists the first at the first one's next keep-alive";

    a->send("chat 192.0.2.2 hello bob, ünïcode");
    EXPECT_EQ(a->waitFor("sent"), "sent 0");
    EXPECT_EQ(b->waitFor("chat"), "chat ann 192.0.2.1 hello bob, ünïcode");
    b->send("chat 192.0.2.1 hi ann");
    EXPECT_EQ(a->waitFor("chat"), "chat bob 192.0.2.2 hi ann");
    // A line longer than one packet arrives as what one packet carries.
    a->send("chat 192.0.2.2 " + std::string(1500, 'x'));
    EXPECT_EQ(b->waitFor("chat"), "chat ann 192.0.2.1 " + std::string(1024, 'x'));

    b->send("stop");
    EXPECT_EQ(b->waitFor("stopped"), "stopped") << "stop wakes and joins every thread";
    EXPECT_EQ(a->waitFor("remove"), "remove bob 192.0.2.2");
    EXPECT_EQ(users_of(*a), "users ann@192.0.2.1");
    EXPECT_EQ(b->finish(), 0);
    EXPECT_EQ(a->finish(), 0);
}

TEST(MessagingBetweenNamespaces, ThreeInstancesAndTheSecondLogsOut)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    auto a = start_online(lab, "192.0.2.1", "ann");
    auto b = start_online(lab, "192.0.2.2", "bob");
    auto c = start_online(lab, "192.0.2.3", "cay");
    ASSERT_TRUE(a && b && c);
    for (LabProcess* p : {a.get(), b.get(), c.get()}) {
        std::string users;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            users = users_of(*p);
            if (std::count(users.begin(), users.end(), '@') == 3)
                break;
            std::this_thread::sleep_for(100ms);
        }
        for (const char* who : {"ann@192.0.2.1", "bob@192.0.2.2", "cay@192.0.2.3"})
            EXPECT_NE(users.find(who), std::string::npos) << users;
    }
    EXPECT_EQ(b->finish(), 0);  // end of input: the host stops the engine, which logs out
    EXPECT_EQ(wait_users(*a, "users ann@192.0.2.1 cay@192.0.2.3").find("bob"), std::string::npos);
    std::string left = wait_users(*c, "users cay@192.0.2.3 ann@192.0.2.1");
    EXPECT_TRUE(left == "users cay@192.0.2.3 ann@192.0.2.1" || left == "users ann@192.0.2.1 cay@192.0.2.3") << left;
}

TEST(MessagingBetweenNamespaces, SendersSpeakOnlyForTheirOwnAddressWithinACap)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    auto a = start_online(lab, "192.0.2.1", "ann");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->waitFor("add"), "add ann 192.0.2.1");
    TestUdp udp;
    // A datagram may be dropped on a busy machine, so the whole batch goes out again until the
    // marker line has arrived and the rows have settled; sending a LOGIN twice lists it once.
    std::string marker;
    std::string users;
    for (int round = 0; round < 10; ++round) {
        udp.send(IM_LOGIN, "mallory", "192.0.2.77", "192.0.2.1");       // another host's address
        udp.send(IM_LOGIN, "mallory", "192.0.2.254 ", "192.0.2.1");     // not a dotted address
        udp.send(IM_LOGOUT, "ann", "192.0.2.1", "192.0.2.1");            // someone else's logout
        udp.send(IM_CHAT, "ann", "192.0.2.1", "192.0.2.1", "forged");    // someone else's line
        udp.send(IM_LOGIN, "same", "192.0.2.254", "192.0.2.1");
        udp.send(IM_LOGIN, "same", "192.0.2.254", "192.0.2.1");          // listed once
        for (int i = 0; i < 30; ++i)
            udp.send(IM_LOGIN, "flood" + std::to_string(i), "192.0.2.254", "192.0.2.1");
        if (marker.empty()) {
            udp.send(IM_CHAT, "same", "192.0.2.254", "192.0.2.1", "real");
            marker = a->waitFor("chat", 2s);
        }
        users = users_of(*a);
        if (!marker.empty() && std::count(users.begin(), users.end(), '@') >= 1 + 16)
            break;
    }
    ASSERT_EQ(marker, "chat same 192.0.2.254 real");

    EXPECT_EQ(users.find("mallory"), std::string::npos) << users;
    EXPECT_NE(users.find("ann@192.0.2.1"), std::string::npos) << users;
    EXPECT_EQ(std::count(users.begin(), users.end(), '@'), 1 + 16) << "rows per address are capped: " << users;
    for (const std::string& line : a->lines())
        EXPECT_EQ(line.find("forged"), std::string::npos);
    EXPECT_EQ(a->finish(), 0);
}

TEST(MessagingBetweenNamespaces, ListenerRejectsOffersAndASilentConnectionBlocksNothing)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    auto a = start_online(lab, "192.0.2.1", "ann", {"--first-packet", "1500"});
    ASSERT_TRUE(a);

    int silent = connect_to("192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(silent, 0);

    // An offer behind the silent connection is answered at once: no taker yet, so a reject.
    int offer = connect_to("192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(offer, 0);
    im_body b{};
    im_set_name(b, "tess", 4);
    im_set_ip(b, "192.0.2.1", 9);
    im_set_content(b, "plan.doc", 8);
    b.file_length = 25000;
    ASSERT_EQ(send_file_request(offer, b), 0);
    im_packet answer;
    ASSERT_EQ(read_im_tcp_message(offer, &answer, 3000000), 0);
    EXPECT_EQ(answer.type, IM_FILE_ANSWER);
    EXPECT_EQ(answer.body.user_name[0], IM_ANSWER_REJECT);
    EXPECT_TRUE(read_until_closed(offer, 3000000).second);
    ::close(offer);

    // Other first packets are dropped with their connection.
    struct Case { const char* what; std::string bytes; };
    unsigned char chat[IM_MAX_PACKET];
    size_t chatSize = im_encode(IM_CHAT, b, chat);
    const std::vector<Case> cases = {
        {"a chat packet", std::string(reinterpret_cast<char*>(chat), chatSize)},
        {"a length past the body buffer", std::string("\xFF\xFF\xFF\xFF", 4) + std::string(100, 'z')},
        {"a short length", std::string("\x00\x00\x00\x02", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int s = connect_to("192.0.2.1", IM_TCP_PORT);
        ASSERT_GE(s, 0);
        int total = 0;
        mylib_socket_send_all(s, c.bytes.data(), static_cast<int>(c.bytes.size()), &total, 1000000);
        auto [got, closed] = read_until_closed(s, 3000000);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(got.empty());
        ::close(s);
    }

    // The silent connection is closed when its time for a first packet is over.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(read_until_closed(silent, 5000000).second);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ::close(silent);

    // So is a connection that sends its request a byte at a time: the bytes it keeps sending do
    // not lengthen its time for a whole request.
    int trickle = connect_to("192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(trickle, 0);
    start = std::chrono::steady_clock::now();
    unsigned char request[IM_MAX_PACKET];
    const size_t requestSize = im_encode(IM_FILE_REQUEST, b, request);
    bool trickleClosed = false;
    for (size_t i = 0; i < requestSize && !trickleClosed && std::chrono::steady_clock::now() - start < 5s; ++i) {
        (void)::send(trickle, request + i, 1, MSG_NOSIGNAL);
        pollfd p{trickle, POLLIN, 0};
        trickleClosed = ::poll(&p, 1, 200) > 0;  // nothing is ever sent back to it, so: closed
    }
    EXPECT_TRUE(trickleClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ::close(trickle);
    EXPECT_EQ(a->finish(), 0);
}

TEST(MessagingLimits, AConnectionHasAFewSecondsForAWholeRequest)
{
    EXPECT_EQ(MessagingSettings{}.firstPacketTimeout, im_limits::FirstPacketTimeout);
    EXPECT_GT(im_limits::FirstPacketTimeout, 0s);
    EXPECT_LE(im_limits::FirstPacketTimeout, 5s);
}

TEST(MessagingBetweenNamespaces, NoAddressStaysOfflineAndAFailedStartCanBeRetried)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    auto lonely = lab.start("", host_args("lone"));
    ASSERT_TRUE(lonely) << lab.error();
    EXPECT_EQ(lonely->waitFor("online"), "online 0") << "only loopback: offline";
    lonely->send("chat 192.0.2.2 anyone");
    EXPECT_EQ(lonely->waitFor("sent"), "sent -1");
    EXPECT_EQ(lonely->finish(), 0);

    auto held = lab.start("192.0.2.5", host_args("held", {"--hold-udp-port"}));
    ASSERT_TRUE(held) << lab.error();
    EXPECT_EQ(held->waitFor("failed"),
              "failed Can not create udp listen port,the function of chatting by IM is disfunction!");
    held->send("release-udp-port");
    ASSERT_EQ(held->waitFor("released"), "released");
    held->send("start");
    EXPECT_EQ(held->waitFor("online"), "online 1") << "the failed start closed its sockets, so it runs again";
    EXPECT_EQ(held->waitFor("add"), "add held 192.0.2.5");
    for (const std::string& line : held->lines())
        EXPECT_EQ(line.find("tcp listen port"), std::string::npos) << "the listener of the failed run was closed";
    EXPECT_EQ(held->finish(), 0);
}

TEST(MessagingBetweenNamespaces, BothPortsTakenReportsBothFailures)
{
    NetnsLab lab;
    REQUIRE_LAB(lab);
    auto held = lab.start("192.0.2.6", host_args("held", {"--hold-udp-port", "--hold-tcp-port"}));
    ASSERT_TRUE(held) << lab.error();
    std::set<std::string> failures{held->waitFor("failed"), held->waitFor("failed")};
    EXPECT_EQ(failures, (std::set<std::string>{
                            "failed Can not create udp listen port,the function of chatting by IM is disfunction!",
                            "failed Can not create tcp listen port,the function of sending file by IM is disfunction!"}));
    EXPECT_EQ(held->finish(), 0);
}

TEST(MessagingBetweenNamespaces, IdleConnectionsFromOneAddressDoNotStopAnOfferFromAnother)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const std::string other = "192.0.2.253";
    ASSERT_TRUE(lab.addOwnAddress(other));
    // Idle connections wait longer for their first packet than this test runs.
    auto a = start_online(lab, "192.0.2.1", "ann", {"--first-packet", "120000"});
    ASSERT_TRUE(a);

    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        int s = connect_to("192.0.2.1", IM_TCP_PORT);
        ASSERT_GE(s, 0);
        idle.push_back(s);
    }
    // The listener keeps only a few of them and closes the rest at once.
    const size_t kept = im_limits::PendingConnectionsPerAddress;
    std::vector<bool> isClosed(idle.size(), false);
    size_t closed = 0;
    auto watchCloses = [&](int waitMs) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < idle.size(); ++i)
            if (!isClosed[i]) {
                fds.push_back({idle[i], POLLIN, 0});
                which.push_back(i);
            }
        if (::poll(fds.data(), fds.size(), waitMs) <= 0)
            return;
        for (size_t k = 0; k < fds.size(); ++k) {
            char byte;
            if (fds[k].revents && ::recv(fds[k].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                isClosed[which[k]] = true;
                ++closed;
            }
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (closed < idle.size() - kept && std::chrono::steady_clock::now() < deadline)
        watchCloses(100);
    ASSERT_EQ(closed, idle.size() - kept);
    watchCloses(300);
    EXPECT_EQ(closed, idle.size() - kept) << "one address holds its share of the waiting connections";

    // An offer from another address is read and answered: no taker here, so a reject.
    int offer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, other.c_str(), &from.sin_addr);
    ASSERT_EQ(::bind(offer, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    ASSERT_EQ(mylib_socket_connect(offer, "192.0.2.1", IM_TCP_PORT), 0);
    im_body b{};
    im_set_name(b, "tess", 4);
    im_set_ip(b, other.data(), other.size());
    im_set_content(b, "plan.doc", 8);
    b.file_length = 25000;
    ASSERT_EQ(send_file_request(offer, b), 0);
    im_packet answer;
    ASSERT_EQ(read_im_tcp_message(offer, &answer, 3000000), 0) << "the offer was read, not reset";
    EXPECT_EQ(answer.type, IM_FILE_ANSWER);
    EXPECT_EQ(answer.body.user_name[0], IM_ANSWER_REJECT);
    ::close(offer);
    for (int s : idle)
        ::close(s);
    EXPECT_EQ(a->finish(), 0);
}

TEST(MessagingBetweenNamespaces, EightAddressesHoldingEveryWaitingSlotDoNotKeepANinthHostsOfferOut)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const size_t perAddress = im_limits::PendingConnectionsPerAddress;
    const size_t holders = im_limits::PendingConnections / perAddress;
    ASSERT_EQ(holders * perAddress, im_limits::PendingConnections);
    std::vector<std::string> holderAddresses;
    for (size_t i = 0; i < holders; ++i) {
        holderAddresses.push_back("192.0.2." + std::to_string(10 + i));
        ASSERT_TRUE(lab.addOwnAddress(holderAddresses.back()))
            << "cannot give the bridge the address " << holderAddresses.back();
    }
    const std::string ninth = "192.0.2.30";
    ASSERT_TRUE(lab.addOwnAddress(ninth)) << "cannot give the bridge the address " << ninth;
    // The time for a first packet is far longer than this test runs: only closing an idle
    // connection to make room lets the ninth host in.
    auto a = start_online(lab, "192.0.2.1", "ann", {"--first-packet", "120000"});
    ASSERT_TRUE(a);

    // Every holder address opens its share of idle connections, the oldest first: together they
    // take every waiting slot, and the listener keeps them all.
    std::vector<int> idle;
    for (const std::string& from : holderAddresses)
        for (size_t k = 0; k < perAddress; ++k) {
            const int s = connect_from(from, "192.0.2.1", IM_TCP_PORT);
            ASSERT_GE(s, 0) << "cannot connect from " << from;
            idle.push_back(s);
        }
    std::set<size_t> closed;
    watch_closes(idle, closed, 500ms);
    ASSERT_TRUE(closed.empty()) << closed.size() << " of the idle connections were closed";

    // A ninth host's offer is read and reaches the receiving side, which would show it; the host
    // here takes no offer, so the engine answers with a reject.
    const int offer = connect_from(ninth, "192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(offer, 0) << "cannot connect from " << ninth;
    EXPECT_EQ(send_file_request(offer, plan_offer("tess", ninth)), 0);
    EXPECT_EQ(a->waitFor("offer", 5s), "offer tess plan.doc 25000")
        << "the ninth host's offer is delivered while eight addresses hold every waiting slot";
    im_packet answer{};
    EXPECT_EQ(read_im_tcp_message(offer, &answer, 3000000), 0) << "the offer was read, not closed unanswered";
    EXPECT_EQ(answer.type, IM_FILE_ANSWER);
    EXPECT_EQ(answer.body.user_name[0], IM_ANSWER_REJECT);
    ::close(offer);

    // To make room the oldest idle connection was closed, and only that one.
    watch_closes(idle, closed, 500ms);
    EXPECT_EQ(closed, std::set<size_t>{0}) << "the oldest connection without a request made room";

    // An address holding its share makes room for a new connection from its own: the others'
    // connections stay, and so does the new one.
    const int more = connect_from(holderAddresses[1], "192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(more, 0);
    watch_closes(idle, closed, 500ms);
    EXPECT_EQ(closed, (std::set<size_t>{0, perAddress})) << "the address's own oldest connection made room";
    std::set<size_t> moreClosed;
    watch_closes({more}, moreClosed, 300ms);
    EXPECT_TRUE(moreClosed.empty()) << "the new connection is kept";

    ::close(more);
    for (int s : idle)
        ::close(s);
    EXPECT_EQ(a->finish(), 0);
}

// While every waiting connection is within its grace, none of them is closed for a new one: the
// newest connection, which sends no request, is the one refused. Once their grace is over, the
// oldest makes room as before.
TEST(MessagingBetweenNamespaces, WhileEveryWaitingConnectionIsWithinItsGraceTheNewestIsRefused)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const size_t perAddress = im_limits::PendingConnectionsPerAddress;
    const std::vector<std::string> holders =
        lab.addOwnAddresses(10, static_cast<int>(im_limits::PendingConnections / perAddress));
    ASSERT_FALSE(holders.empty()) << lab.error();
    const std::string ninth = "192.0.2.30";
    ASSERT_TRUE(lab.addOwnAddress(ninth));
    // A grace long enough that the machine's speed does not matter here.
    const auto grace = 3s;
    auto a = start_online(lab, "192.0.2.1", "ann",
                          {"--first-packet", "120000", "--waiting-grace", std::to_string(grace / 1ms)});
    ASSERT_TRUE(a);
    ASSERT_TRUE(wait_until_listening(ninth, "192.0.2.1", IM_TCP_PORT, 5s));

    LabConnections idle;
    for (const std::string& from : holders)
        for (size_t k = 0; k < perAddress; ++k)
            idle.open(from, "192.0.2.1", IM_TCP_PORT);
    const auto opened = std::chrono::steady_clock::now();
    idle.settle(300ms, 2s);
    ASSERT_EQ(idle.count(LabConnections::State::Open), idle.size()) << "every waiting slot is taken";
    const size_t newest = idle.open(ninth, "192.0.2.1", IM_TCP_PORT);
    idle.settle(500ms, 2s);
    ASSERT_LT(std::chrono::steady_clock::now() - opened, grace) << "the test ran past the grace";
    EXPECT_EQ(idle.state(newest), LabConnections::State::Closed) << "the newest connection is refused";
    EXPECT_EQ(idle.count(LabConnections::State::Open), idle.size() - 1) << "the waiting ones keep their places";
    EXPECT_EQ(idle.state(0), LabConnections::State::Open);

    // Past their grace, the oldest waiting connection makes room for a new one.
    std::this_thread::sleep_until(opened + grace + 200ms);
    const size_t later = idle.open(ninth, "192.0.2.1", IM_TCP_PORT);
    idle.settle(500ms, 2s);
    EXPECT_EQ(idle.state(later), LabConnections::State::Open) << "the new connection is kept";
    EXPECT_EQ(idle.state(0), LabConnections::State::Closed) << "the oldest gave way";
    EXPECT_EQ(idle.count(LabConnections::State::Open), idle.size() - 2);
    idle.closeAll();
    EXPECT_EQ(a->finish(), 0);
}

// Connections are opened again as fast as the listener closes them to make room, while real
// peers' whole offers arrive among them, some at once after the connect and some a moment later,
// as from a peer on a busy host: none of them is closed unanswered.
TEST(MessagingBetweenNamespaces, AWholeRequestIsNeverClosedToMakeRoom)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const std::vector<std::string> reals = lab.addOwnAddresses(240, 4);
    ASSERT_FALSE(reals.empty()) << lab.error();
    // More addresses than there are waiting slots, one idle connection each: every connection the
    // listener takes makes room by closing another.
    const std::vector<std::string> flooders = lab.addOwnAddresses(10, 120);
    ASSERT_FALSE(flooders.empty()) << lab.error();
    auto a = start_online(lab, "192.0.2.1", "ann", {"--first-packet", "120000"});
    ASSERT_TRUE(a);
    ASSERT_TRUE(wait_until_listening(reals[0], "192.0.2.1", IM_TCP_PORT, 5s));

    // The flooders open their connections again as fast as the listener closes them.
    std::atomic<bool> stop{false};
    std::atomic<size_t> reopened{0};
    std::vector<std::thread> flood;
    const size_t threads = 4;
    for (size_t t = 0; t < threads; ++t)
        flood.emplace_back([&, t] {
            LabConnections idle;
            for (size_t i = t; i < flooders.size(); i += threads)
                idle.open(flooders[i], "192.0.2.1", IM_TCP_PORT);
            while (!stop) {
                idle.serve(1ms);
                for (size_t i = 0; i < idle.size(); ++i)
                    if (idle.state(i) == LabConnections::State::Closed || idle.state(i) == LabConnections::State::Failed) {
                        idle.reopen(i);
                        ++reopened;
                    }
            }
        });
    const auto underWay = std::chrono::steady_clock::now() + 10s;
    while (reopened < 1000 && std::chrono::steady_clock::now() < underWay)
        std::this_thread::sleep_for(10ms);
    const bool floodWentOn = reopened >= 1000;

    // Each real peer sends its whole offers one after another, each some time after its connect;
    // the host here takes none, so each is answered with a reject once it has been read.
    const int offersPerPeer = 30;
    const std::chrono::microseconds requestAfter[] = {0us, 1000us, 5000us, 20000us};
    std::atomic<int> written{0}, answered{0};
    std::vector<std::thread> peers;
    for (const std::string& real : reals)
        peers.emplace_back([&, real] {
            for (int k = 0; k < offersPerPeer; ++k) {
                const int s = connect_from(real, "192.0.2.1", IM_TCP_PORT);
                if (s < 0)
                    continue;
                std::this_thread::sleep_for(requestAfter[k % std::size(requestAfter)]);
                im_packet answer{};
                if (send_file_request(s, plan_offer("tess", real)) == 0) {
                    ++written;
                    if (read_im_tcp_message(s, &answer, 5000000) == 0 && answer.type == IM_FILE_ANSWER
                        && answer.body.user_name[0] == IM_ANSWER_REJECT)
                        ++answered;
                }
                ::close(s);
            }
        });
    for (std::thread& t : peers)
        t.join();
    const size_t reopenedDuring = reopened;
    stop = true;
    for (std::thread& t : flood)
        t.join();

    const int offers = offersPerPeer * static_cast<int>(reals.size());
    ASSERT_TRUE(floodWentOn) << "the flood did not get under way";
    EXPECT_EQ(written, offers) << "every real peer's connection stayed open for its whole request";
    EXPECT_EQ(answered, offers) << "every whole offer is read and answered, none closed to make room";
    size_t shown = 0;
    for (const std::string& line : a->lines())
        shown += line == "offer tess plan.doc 25000";
    EXPECT_EQ(shown, static_cast<size_t>(offers));
    std::cout << offers << " offers during a flood of " << reopenedDuring << " reopened connections: " << written
              << " written whole, " << answered << " answered\n";
    EXPECT_EQ(a->finish(), 0);
}

namespace {

// The processor time a process has used so far, in clock ticks; -1 when it cannot be read.
long cpu_ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');   // the name in parentheses may hold spaces
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long user = -1, system = -1;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user < 0 || system < 0 ? -1 : user + system;
}

}  // namespace

// Connections wait in the listener's queue while the host has no descriptor free to take them.
TEST(MessagingBetweenNamespaces, AListenerOutOfDescriptorsNeitherSpinsNorStaysShut)
{
    NetnsLab lab(kOwn);
    REQUIRE_LAB(lab);
    const std::string other = "192.0.2.253";
    ASSERT_TRUE(lab.addOwnAddress(other));
    const std::vector<std::string> holders =
        lab.addOwnAddresses(10, static_cast<int>(im_limits::PendingConnections / im_limits::PendingConnectionsPerAddress));
    ASSERT_FALSE(holders.empty()) << lab.error();
    // A host with few descriptors, whose idle connections wait longer than this test runs.
    auto a = lab.start("192.0.2.1", with_open_file_limit(32, host_args("ann", {"--first-packet", "120000"})));
    ASSERT_TRUE(a) << lab.error();
    ASSERT_EQ(a->waitFor("online"), "online 1");
    ASSERT_TRUE(wait_until_listening(other, "192.0.2.1", IM_TCP_PORT, 5s));

    // Idle connections, as many as there are waiting slots: more than the host has descriptors.
    LabConnections idle;
    for (const std::string& from : holders)
        for (size_t k = 0; k < im_limits::PendingConnectionsPerAddress; ++k)
            idle.open(from, "192.0.2.1", IM_TCP_PORT);
    idle.settle(500ms, 5s);
    ASSERT_EQ(idle.count(LabConnections::State::Open), idle.size()) << "the connections are made (in the queue)";

    // While connections wait in its queue that it cannot take, the host uses next to no processor time.
    const long before = cpu_ticks(a->pid());
    std::this_thread::sleep_for(1s);
    const long used = cpu_ticks(a->pid()) - before;
    ASSERT_GE(before, 0);
    EXPECT_LT(used, ::sysconf(_SC_CLK_TCK) / 4) << "the listener spins on the connections it cannot take";

    // Once the idle connections are gone, the listener takes connections again: an offer is read.
    idle.closeAll();
    const int offer = connect_from(other, "192.0.2.1", IM_TCP_PORT);
    ASSERT_GE(offer, 0);
    EXPECT_EQ(send_file_request(offer, plan_offer("tess", other)), 0);
    EXPECT_EQ(a->waitFor("offer", 5s), "offer tess plan.doc 25000");
    im_packet answer{};
    EXPECT_EQ(read_im_tcp_message(offer, &answer, 3000000), 0) << "the offer was read and answered";
    EXPECT_EQ(answer.body.user_name[0], IM_ANSWER_REJECT);
    ::close(offer);
    EXPECT_EQ(a->finish(), 0);
}
