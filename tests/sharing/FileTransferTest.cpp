// Tests of the two ends of a file transfer over loopback connections: sizes, answers, cancels by
// either side, a vanishing peer, and what stays on disk after each.
#include "FileTransfer.h"
#include "LoopbackListener.h"

#include "FileSizeLimit.h"
#include "ScopedUmask.h"
#include "TempDir.h"
#include "TooLongName.h"
#include "TransferPattern.h"
#include "Unprivileged.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace transfer;

// Records what a transfer thread reports; can ask for a cancel at a given block.
struct Recorder : Events {
    // The control whose requestCancel is called when progress reaches cancelAt. Null asks for no
    // cancel.
    Control* cancelOn = nullptr;
    int cancelAt = -1;
    // The count from progressRange. It stays -1 when the transfer never got that far, as after a
    // rejected offer.
    int range = -1;
    std::vector<int> steps;
    // Each waitingForAnswer call in order. A send that got its answer records true and then false.
    std::vector<bool> waits;
    std::function<void(int)> onProgress;  // called at every step, before a cancel it asks for
    void waitingForAnswer(bool waiting) override { waits.push_back(waiting); }
    void progressRange(int blocks) override { range = blocks; }
    // The block is recorded and onProgress runs before any cancel, so a cancel asked for at block
    // 3 still leaves 3 in steps.
    void progress(int block) override
    {
        steps.push_back(block);
        if (onProgress)
            onProgress(block);
        if (cancelOn && block == cancelAt)
            cancelOn->requestCancel();
    }
};

// True when `s` is whole UTF-8 sequences, none of them cut.
bool whole_utf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. A continuation byte or 0xF8 and above as a lead gives 0, which is
        // refused. For example, 0xC3 & 0xE0 is 0xC0, so two bytes.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // A sequence running past the end is a cut character, as when a name ends in a three-byte
        // lead followed by only one more byte.
        if (length == 0 || i + length > s.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

using Listener = LoopbackListener;

class FileTransferTest : public ::testing::Test {
protected:
    // The job always targets this fixture's loopback listener. transfer_pattern_source gives the
    // bytes that holds_transfer_pattern checks afterwards.
    SendJob job(int32_t length, const std::string& name = "plan.doc")
    {
        SendJob j;
        j.address = "127.0.0.1";
        j.port = listener.port();
        j.userName = "ann";
        j.fileName = name;
        j.length = length;
        j.source = transfer_pattern_source;
        return j;
    }
    // Accepts the offer and reads its request; the socket, or -1.
    int takeOffer(im_packet& request) const
    {
        // A failed read of the request closes the accepted socket and gives -1, which the callers'
        // ASSERT_GE(socket, 0) catches.
        const int s = listener.accept();
        if (s >= 0 && read_im_tcp_message(s, &request) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    // Both ends made ready, `size` pattern bytes sent on a thread of their own and their offer
    // taken into `socket` (-1 when none came): the send's outcome to come.
    std::future<SendOutcome> sendAndTakeOffer(int32_t size, int& socket)
    {
        // Controls and recorders are reset so that a cancel or a record from an earlier case
        // cannot leak into this one.
        sendControl.setState(Running);
        receiveControl.setState(Running);
        sendEvents = Recorder();
        receiveEvents = Recorder();
        // send_file blocks until this thread answers its offer, so it runs on its own thread. The
        // future has to be kept, because a discarded std::async future waits in its destructor.
        auto sending = std::async(std::launch::async, [this, size] { return send_file(job(size), sendControl, sendEvents); });
        im_packet request{};
        socket = takeOffer(request);
        return sending;
    }
    // One whole transfer of `size` pattern bytes, received into `target`: the receiver's outcome;
    // the sender's goes to `sent`.
    ReceiveOutcome transfer(int32_t size, const std::string& target, SendOutcome* sent = nullptr)
    {
        int socket = -1;
        auto sending = sendAndTakeOffer(size, socket);
        // Without an offer or an answer, the sender is cancelled and waited for, so its thread is
        // not left waiting for the answer.
        if (socket < 0 || answer_offer(socket, true) != 0) {
            sendControl.requestCancel();
            sending.wait();
            return ReceiveOutcome::Failed;
        }
        // The receive runs on this thread. The sender's outcome is taken only afterwards, since
        // the sender decides only after the last byte has gone.
        const ReceiveOutcome received = receive_file({socket, "plan.doc", size, target}, receiveControl, receiveEvents);
        const SendOutcome outcome = sending.get();
        if (sent)
            *sent = outcome;
        return received;
    }
    // Only the target itself is left in the folder: no partial file.
    std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempDir dir;
    Listener listener;
    Control sendControl;
    Control receiveControl;
    Recorder sendEvents;
    Recorder receiveEvents;
};

TEST_F(FileTransferTest, EverySizeArrivesByteIdenticalInBlocksAndRemainder)
{
    // Each size is checked against block_count for both the range and the step counts. Going by
    // the counts checked after the loop, 20480 is two blocks and 25000 three, so the sizes around
    // 10240 sit at a block's edge. 0 and 200 MiB are the extremes.
    const int32_t sizes[] = {0, 1, 10239, 10240, 10241, 20480, 25000, 200 * 1024 * 1024};
    for (const int32_t size : sizes) {
        SCOPED_TRACE(size);
        sendControl.setState(Running);
        receiveControl.setState(Running);
        sendEvents = Recorder();
        receiveEvents = Recorder();
        auto sent = std::async(std::launch::async, [&] { return send_file(job(size), sendControl, sendEvents); });
        im_packet request{};
        const int socket = takeOffer(request);
        ASSERT_GE(socket, 0);
        EXPECT_EQ(request.type, IM_FILE_REQUEST);
        EXPECT_STREQ(request.body.user_name, "ann");
        EXPECT_STREQ(request.body.user_ip, "127.0.0.1");
        EXPECT_STREQ(request.body.content, "plan.doc");
        EXPECT_EQ(request.body.file_length, size);
        ASSERT_EQ(answer_offer(socket, true), 0);
        const std::string target = dir.file("saved.doc");
        const ReceiveOutcome received =
            receive_file({socket, "plan.doc", size, target}, receiveControl, receiveEvents);
        EXPECT_EQ(sent.get(), SendOutcome::Completed);
        EXPECT_EQ(received, ReceiveOutcome::Completed);
        EXPECT_TRUE(holds_transfer_pattern(target, size));
        const int blocks = block_count(size);
        EXPECT_EQ(sendEvents.range, blocks);
        EXPECT_EQ(receiveEvents.range, blocks);
        EXPECT_EQ(static_cast<int>(sendEvents.steps.size()), blocks);
        EXPECT_EQ(static_cast<int>(receiveEvents.steps.size()), blocks);
        // The sender waited for an answer once and stopped waiting once the acceptance came.
        EXPECT_EQ(sendEvents.waits, (std::vector<bool>{true, false}));
        // The same target is replaced on every pass. One name alone shows that no partial file was
        // left beside it.
        EXPECT_EQ(folderNames(), std::vector<std::string>{"saved.doc"});
    }
    EXPECT_EQ(block_count(25000), 3);
    EXPECT_EQ(block_count(20480), 2);
}

TEST_F(FileTransferTest, ARejectedOfferSendsNothingAndClosesTheConnection)
{
    sendControl.setState(Running);
    auto sent = std::async(std::launch::async, [&] { return send_file(job(5000), sendControl, sendEvents); });
    im_packet request{};
    const int socket = takeOffer(request);
    ASSERT_GE(socket, 0);
    ASSERT_EQ(answer_offer(socket, false), 0);
    EXPECT_EQ(sent.get(), SendOutcome::Rejected);
    char byte;
    // An orderly end of stream with no byte read shows the sender closed without sending any of
    // the file.
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0);   // closed by the sender, nothing sent
    ::close(socket);
    EXPECT_EQ(sendEvents.range, -1);
    EXPECT_EQ(send_message(SendOutcome::Rejected, "x"), "the operation of sending file has been rejected!");
    EXPECT_EQ(send_caption(SendOutcome::Rejected), "ERROR");
}

TEST_F(FileTransferTest, EitherSideCancelsAndAnExistingTargetSurvives)
{
    struct Case {
        const char* what;
        bool receiverCancels;
        SendOutcome sender;
        ReceiveOutcome receiver;
    };
    // Whichever side cancels reports Cancelled, and the other side sees the connection go and
    // reports Failed.
    const Case cases[] = {
        {"suspend by the receiver", true, SendOutcome::Failed, ReceiveOutcome::Cancelled},
        {"cancel by the sender", false, SendOutcome::Cancelled, ReceiveOutcome::Failed},
    };
    // With less data, the sender could hand everything to the socket buffers and finish before the
    // cancel at block 3 takes effect.
    const int32_t size = 64 * 1024 * 1024;   // more than the socket buffers hold
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("kept.doc");
        // A file already at the target must come through a cancelled transfer unchanged, with
        // nothing new beside it.
        ASSERT_TRUE(writeFileBytes(target, "the earlier file"));
        sendControl.setState(Running);
        receiveControl.setState(Running);
        sendEvents = Recorder();
        receiveEvents = Recorder();
        Recorder& canceller = c.receiverCancels ? receiveEvents : sendEvents;
        canceller.cancelOn = c.receiverCancels ? &receiveControl : &sendControl;
        canceller.cancelAt = 3;
        auto sent = std::async(std::launch::async, [&] { return send_file(job(size), sendControl, sendEvents); });
        im_packet request{};
        const int socket = takeOffer(request);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(answer_offer(socket, true), 0);
        EXPECT_EQ(receive_file({socket, "plan.doc", size, target}, receiveControl, receiveEvents), c.receiver);
        EXPECT_EQ(sent.get(), c.sender);
        EXPECT_EQ(readFileBytes(target), "the earlier file");
        EXPECT_EQ(folderNames(), std::vector<std::string>{"kept.doc"});
    }
    EXPECT_EQ(receive_message(ReceiveOutcome::Cancelled, "x"), "receive operation has been canceled!");
    EXPECT_EQ(send_message(SendOutcome::Cancelled, "x"), "send operation has been canceled!");
    EXPECT_EQ(send_caption(SendOutcome::Cancelled), "OK");
}

TEST_F(FileTransferTest, AVanishingSenderOrAnUnwritableTargetLeavesNothingBehind)
{
    const std::string target = dir.file("kept.doc");
    ASSERT_TRUE(writeFileBytes(target, "the earlier file"));
    {
        // The peer offers 30000 bytes, sends 15000 and goes away.
        const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(listener.port()));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        const int socket = listener.accept();
        std::vector<char> half(15000, 'x');
        ASSERT_EQ(::send(peer, half.data(), half.size(), 0), 15000);
        ::close(peer);
        receiveControl.setState(Running);
        EXPECT_EQ(receive_file({socket, "plan.doc", 30000, target}, receiveControl, receiveEvents),
                  ReceiveOutcome::Failed);
        // Only the first block of the announced 30000 bytes completes before the stream ends.
        EXPECT_EQ(receiveEvents.steps, std::vector<int>{1});
    }
    {
        // The chosen folder is gone: the socket is closed all the same.
        int pair[2];
        // The target's folder does not exist, so the receive fails without reading. The other end
        // then reads end of stream, which shows receive_file closed its socket.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        EXPECT_EQ(receive_file({pair[0], "plan.doc", 10, dir.file("gone/x.doc")}, receiveControl, receiveEvents),
                  ReceiveOutcome::Failed);
        char byte;
        EXPECT_EQ(::recv(pair[1], &byte, 1, 0), 0);
        ::close(pair[1]);
    }
    EXPECT_EQ(readFileBytes(target), "the earlier file");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"kept.doc"});
    EXPECT_EQ(receive_message(ReceiveOutcome::Failed, "plan.doc"), "receive file plan.doc error!");
}

TEST_F(FileTransferTest, WaitsEndAtOnceOnACancelAndAfterTheirTimeLimitsOtherwise)
{
    // The peer never answers: a cancel (as at exit) ends the wait for the answer at once.
    sendControl.setState(Running);
    // The 5 s bound is far beyond the 100 ms delay, so the wait must have ended on the cancel
    // rather than on a time limit.
    const auto begin = std::chrono::steady_clock::now();
    auto sent = std::async(std::launch::async, [&] { return send_file(job(100), sendControl, sendEvents); });
    im_packet request{};
    const int socket = takeOffer(request);
    ASSERT_GE(socket, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sendControl.requestCancel();
    EXPECT_EQ(sent.get(), SendOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    ::close(socket);

    // Nobody listens: the connect fails at once; a bad address is a failure too.
    SendJob nobody = job(100);
    nobody.port = 1;
    sendControl.setState(Running);
    EXPECT_EQ(send_file(nobody, sendControl, sendEvents), SendOutcome::Failed);
    // A string that is no address at all must fail like an unanswered connect, not hang.
    nobody.address = "not an address";
    EXPECT_EQ(send_file(nobody, sendControl, sendEvents), SendOutcome::Failed);
    EXPECT_EQ(send_message(SendOutcome::Failed, "a.doc"), "file a.doc send error!");
}

TEST_F(FileTransferTest, ANameAsLongAsTheFolderHoldsArrivesWholeUnderItsFullName)
{
    // The longest name the test folder's file system holds, which sets the sizes of every name
    // below.
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 32) << "the longest name the test folder holds";
    const size_t most = static_cast<size_t>(nameMax);   // 255 on the usual file systems
    // `run` copies of `character` near the end of a name of `length` bytes, behind ASCII and with
    // `tail` ASCII bytes after them: some copy spans any cut within its reach.
    auto name_with = [](size_t length, const std::string& character, size_t run, size_t tail) {
        // The ASCII head pads the name to exactly `length`. For length 254, a three-byte
        // character, run 8 and tail 1: head is 254 - 24 - 1 = 229, giving 229 'n', 24 bytes of
        // characters and one 't'.
        const size_t head = length - run * character.size() - tail;
        std::string name(head, 'n');
        for (size_t i = 0; i < run; ++i)
            name += character;
        return name + std::string(tail, 't');
    };
    // Plain names of most - 1 and most bytes, and one of most - 1 bytes ending in ".doc".
    std::vector<std::string> names = {std::string(most - 1, 'a'), std::string(most, 'b'),
                                      std::string(most - 1 - 4, 'c') + ".doc"};
    // The run is 24 / size characters, so always 24 bytes. A tail of 0 up to size - 1 shifts the
    // run so that any byte offset a shortening might cut at falls inside some character.
    for (const std::string character : {"\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x93\x84"})   // ü € 📄
        for (size_t tail = 0; tail < character.size(); ++tail)
            names.push_back(name_with(most - 1, character, 24 / character.size(), tail));

    for (const std::string& name : names) {
        SCOPED_TRACE(testing::Message() << name.size() << " bytes: " << name);
        ASSERT_TRUE(name.size() == most - 1 || name.size() == most);
        ASSERT_TRUE(whole_utf8(name));
        const int32_t size = 25000;
        sendControl.setState(Running);
        receiveControl.setState(Running);
        sendEvents = Recorder();
        receiveEvents = Recorder();
        // While the blocks arrive, the partial file lies beside the target under a name the
        // folder holds, made of whole characters of the name.
        std::vector<std::string> during;
        // The folder is listed at block 1, while the partial file exists and the target does not
        // yet.
        receiveEvents.onProgress = [&](int block) {
            if (block == 1)
                during = folderNames();
        };
        auto sent = std::async(std::launch::async, [&] { return send_file(job(size, name), sendControl, sendEvents); });
        im_packet request{};
        const int socket = takeOffer(request);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(std::string(request.body.content), name);
        ASSERT_EQ(answer_offer(socket, true), 0);
        // safe_file_name must keep each of these names exactly, as the target equals the folder
        // plus the offered name.
        const std::string target = dir.file(safe_file_name(request.body.content));
        ASSERT_EQ(target, dir.file(name));
        EXPECT_EQ(receive_file({socket, name, size, target}, receiveControl, receiveEvents), ReceiveOutcome::Completed);
        EXPECT_EQ(sent.get(), SendOutcome::Completed);
        EXPECT_TRUE(holds_transfer_pattern(target, size));
        EXPECT_EQ(folderNames(), std::vector<std::string>{name}) << "nothing is left beside it";

        // The partial name is '.', a prefix of the name, ".part-" and six more bytes. With most
        // 255 this leaves at most 255 - 13 = 242 bytes for the prefix, so a 254-byte name must be
        // shortened, and only at a character's edge.
        ASSERT_EQ(during.size(), 1u);
        const std::string& partial = during.front();
        const std::string suffix = ".part-";
        EXPECT_LE(partial.size(), most);
        ASSERT_GT(partial.size(), 1 + suffix.size() + 6);
        EXPECT_EQ(partial.front(), '.');
        // The prefix is taken as what lies between the leading dot and the last 12 bytes.
        const std::string prefix = partial.substr(1, partial.size() - 1 - suffix.size() - 6);
        EXPECT_EQ(partial.substr(1 + prefix.size(), suffix.size()), suffix);
        EXPECT_FALSE(prefix.empty());
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << "the partial file's name begins with the name: " << partial;
        EXPECT_TRUE(whole_utf8(prefix)) << "no character is cut: " << partial;
        // The target is removed so that the next name's folder listing holds only that name.
        std::filesystem::remove(target);
    }
}

TEST_F(FileTransferTest, ASenderIsNotToldOfACompletionTheReceiverDidNotHave)
{
    // Three ways a receiver ends without the file. In each, the sender must report Failed and give
    // a cause.
    enum class Receiver { NameTooLong, DiskFull, ClosesUnread };
    struct Case {
        const char* what;
        Receiver receiver;
        int32_t size;
        int error;   // the receiver's cause
    };
    const Case cases[] = {
        {"every byte came, but the name is longer than the folder holds", Receiver::NameTooLong, 25000, ENAMETOOLONG},
        {"every byte came, but the last block finds the disk full", Receiver::DiskFull, 25000, EFBIG},
        {"the receiver accepts and closes without reading", Receiver::ClosesUnread, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sendControl.setState(Running);
        receiveControl.setState(Running);
        sendEvents = Recorder();
        receiveEvents = Recorder();
        int sendError = 0;
        auto sent = std::async(std::launch::async,
                               [&] { return send_file(job(c.size), sendControl, sendEvents, &sendError); });
        im_packet request{};
        const int socket = takeOffer(request);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(answer_offer(socket, true), 0);
        if (c.receiver == Receiver::ClosesUnread) {
            ::close(socket);
        } else {
            // A name one byte longer than the folder holds lets every byte arrive and fails only
            // when the file is to get its name.
            const std::string target = dir.file(c.receiver == Receiver::NameTooLong ? name_one_byte_too_long(dir.path())
                                                                                     : std::string("saved.doc"));
            std::optional<FileSizeLimit> full;
            if (c.receiver == Receiver::DiskFull)
                full.emplace(2 * BlockSize);
            int error = 0;
            EXPECT_EQ(receive_file({socket, "plan.doc", c.size, target}, receiveControl, receiveEvents, &error),
                      ReceiveOutcome::Failed);
            // The limit is lifted right after the receive, so it covers only that call.
            full.reset();
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(receive_message(ReceiveOutcome::Failed, "plan.doc", error),
                      std::string("receive file plan.doc error!\n") + std::strerror(c.error));
            // The sender had already handed over all three blocks, so its Failed must come from
            // what it heard back after them.
            EXPECT_EQ(sendEvents.steps, (std::vector<int>{1, 2, 3})) << "the failure came after the last byte";
        }
        EXPECT_EQ(sent.get(), SendOutcome::Failed);
        EXPECT_NE(sendError, 0);
        // A message given the sender's error differs from one without it, which shows the cause is
        // written in.
        EXPECT_NE(send_message(SendOutcome::Failed, "plan.doc", sendError), send_message(SendOutcome::Failed, "plan.doc"))
            << "the sender's message names the cause";
        // No target and no partial file are left in any case.
        EXPECT_TRUE(folderNames().empty());
    }
}

// A receiver that takes every byte and keeps the connection open past the sender's wait, as one
// that closes only once its user has read its "completely received!" does, has taken the file.
TEST_F(FileTransferTest, AReceiverThatTakesEveryByteAndClosesLaterHasTakenTheFile)
{
    // The receiver reads all 5000 bytes by hand but closes only after the sender's outcome is in,
    // so Completed must not depend on the close.
    const int32_t size = 5000;
    sendControl.setState(Running);
    auto sent = std::async(std::launch::async, [&] { return send_file(job(size), sendControl, sendEvents); });
    im_packet request{};
    const int socket = takeOffer(request);
    ASSERT_GE(socket, 0);
    ASSERT_EQ(answer_offer(socket, true), 0);
    std::string body(static_cast<size_t>(size), '\0');
    size_t got = 0;
    while (got < body.size()) {
        const ssize_t n = ::recv(socket, body.data() + got, body.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(sent.get(), SendOutcome::Completed);
    ::close(socket);
}

// After the last byte, a receiver that saved the file closes at once or only once its user has
// read its "completely received!", which may be long; one that could not save it resets the
// connection. The sender tells which within a moment of the last byte, and a cancel in that
// moment does not call a delivered file cancelled.
TEST_F(FileTransferTest, TheSenderTellsWithinAMomentOfTheLastByte)
{
    enum class Receiver { ClosesLater, ClosesLaterWhileTheSenderCancels, Resets };
    struct Case {
        const char* what;
        Receiver receiver;
        SendOutcome outcome;
    };
    const Case cases[] = {
        {"the receiver closes 12 s after its message", Receiver::ClosesLater, SendOutcome::Completed},
        {"the sender's user cancels while the receiver's message is shown", Receiver::ClosesLaterWhileTheSenderCancels,
         SendOutcome::Completed},
        {"the receiver resets the connection after the last byte", Receiver::Resets, SendOutcome::Failed},
    };
    const auto longest = std::chrono::seconds(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t size = 25000;
        int socket = -1;
        auto sent = sendAndTakeOffer(size, socket);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(answer_offer(socket, true), 0);
        std::string body(static_cast<size_t>(size), '\0');
        // MSG_WAITALL returns only once all 25000 bytes are read, so lastByte marks the end of the
        // body.
        ASSERT_EQ(::recv(socket, body.data(), body.size(), MSG_WAITALL), size);
        const auto lastByte = std::chrono::steady_clock::now();
        if (c.receiver == Receiver::ClosesLaterWhileTheSenderCancels) {
            // The cancel comes 500 ms after the last byte, inside the sender's moment of waiting,
            // and must not turn a delivered file into Cancelled.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            sendControl.requestCancel();
        }
        if (c.receiver == Receiver::Resets) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Lingering with a zero timeout makes close reset the connection instead of ending it
            // in order.
            const linger abort{1, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(socket);
        } else {
            // This waits up to 12 s but returns as soon as the sender has decided. The close
            // follows only then, so the sender cannot be waiting for it.
            sent.wait_for(std::chrono::seconds(12));   // the receiver's user reads its message
            ::close(socket);
        }
        EXPECT_EQ(sent.get(), c.outcome);
        const auto took = std::chrono::steady_clock::now() - lastByte;
        // Under 3 s from the last byte shows the sender decided without waiting for the receiver's
        // close.
        EXPECT_LT(took, longest) << "told after "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(sendEvents.steps, (std::vector<int>{1, 2, 3}));
    }
}

// The sender's user cancels once every byte is handed to the connection but most of them are still
// on their way, as on a slow network: the receiver does not get the file the sender calls cancelled.
TEST_F(FileTransferTest, ACancelWhileTheLastBytesAreOnTheirWayKeepsTheFileFromTheReceiver)
{
    // The receiver's small window holds back most of the file in the sender's send queue.
    const int small = 4096;
    // Set on the listening socket before the accept, so the accepted connection starts with a
    // small receive window.
    ASSERT_EQ(::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    const int32_t size = 100 * 1024;
    const std::string target = dir.file("saved.doc");
    int socket = -1;
    auto sent = sendAndTakeOffer(size, socket);
    ASSERT_GE(socket, 0);
    sendEvents.cancelOn = &sendControl;
    // The cancel comes at the last block, once every byte has been handed to the socket but most
    // are still queued.
    sendEvents.cancelAt = block_count(size);
    ASSERT_EQ(answer_offer(socket, true), 0);
    // The receiver reads nothing until the sender has told its user.
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(sent.get(), SendOutcome::Cancelled);
    EXPECT_EQ(static_cast<int>(sendEvents.steps.size()), block_count(size)) << "every byte was handed over";
    int error = 0;
    EXPECT_EQ(receive_file({socket, "plan.doc", size, target}, receiveControl, receiveEvents, &error),
              ReceiveOutcome::Failed);
    // The receiver sees a reset rather than an orderly end, so the queued file never counts as
    // received.
    EXPECT_EQ(error, ECONNRESET);
    EXPECT_TRUE(folderNames().empty()) << "nothing is saved";
}

// A received file that replaces one keeps that file's permission bits, so a private file stays
// private; a new file gets those of a new file. Something other than a regular file is not replaced.
TEST_F(FileTransferTest, AReceivedFileKeepsThePermissionsOfTheFileItReplaces)
{
    // Under umask 022 a new file gets 0666 & ~022 = 0644, the mode the last case expects.
    const ScopedUmask mask(022);
    struct Case {
        const char* what;
        std::optional<mode_t> existing;
        mode_t received;
    };
    // Permission bits are kept except the set-user-id bit, so 04750 comes back as 0750.
    const Case cases[] = {
        {"a private file", 0600, 0600},
        {"a file the group may read", 0640, 0640},
        {"a program", 0750, 0750},
        {"a program that runs as its owner: the peer's bytes do not", 04750, 0750},
        {"no file there", std::nullopt, 0644},
    };
    const int32_t size = 25000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("kept.doc");
        std::filesystem::remove(target);
        if (c.existing) {
            ASSERT_TRUE(writeFileBytes(target, "the earlier file"));
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        SendOutcome sent{};
        EXPECT_EQ(transfer(size, target, &sent), ReceiveOutcome::Completed);
        EXPECT_EQ(sent, SendOutcome::Completed);
        EXPECT_TRUE(holds_transfer_pattern(target, size));
        struct stat st{};
        // lstat does not follow a link, so S_ISREG describes the target itself.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The 07777 mask keeps the set-id and sticky bits, so a kept set-user-id bit would show.
        EXPECT_EQ(st.st_mode & 07777, c.received) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(folderNames(), std::vector<std::string>{"kept.doc"});
    }

    // What is there by the time the last byte comes decides: a link or a pipe put there after the
    // answer is left as it is, and so is the file a link names.
    ASSERT_TRUE(writeFileBytes(dir.file("named.doc"), "the named file"));
    // Each maker is run at block 1, after check_target passed and the offer was answered, so only
    // a check made at the end can catch it.
    const std::pair<const char*, std::function<void(const std::string&)>> others[] = {
        {"a link", [&](const std::string& at) { ASSERT_EQ(::symlink("named.doc", at.c_str()), 0); }},
        {"a pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.first);
        const auto& make = other.second;
        const std::string target = dir.file("other");
        std::filesystem::remove(target);
        int socket = -1;
        auto sending = sendAndTakeOffer(size, socket);
        ASSERT_GE(socket, 0);
        Recorder onFirstBlock;
        onFirstBlock.onProgress = [&](int block) {
            if (block == 1)
                make(target);
        };
        ASSERT_TRUE(check_target(target).ok());
        ASSERT_EQ(answer_offer(socket, true), 0);
        int error = 0;
        EXPECT_EQ(receive_file({socket, "plan.doc", size, target}, receiveControl, onFirstBlock, &error),
                  ReceiveOutcome::Failed);
        // EEXIST: the receiver neither replaces what appeared there nor writes through it.
        EXPECT_EQ(error, EEXIST);
        EXPECT_EQ(sending.get(), SendOutcome::Failed);
        struct stat st{};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "left as it was";
        // The linked file keeps its content, so the link was not followed.
        EXPECT_EQ(readFileBytes(dir.file("named.doc")), "the named file");
        std::vector<std::string> names = folderNames();
        // Sorted because directory_iterator gives no set order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"kept.doc", "named.doc", "other"})) << "no partial file is left";
        std::filesystem::remove(target);
    }
}

TEST(TransferTargets, ATargetThatCannotBeSavedIsToldBeforeAnyByteComes)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const size_t most = static_cast<size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    // A folder whose path is `length` bytes long, made of parts named after `letter`.
    auto folder_of_length = [&](size_t length, char letter) {
        std::string path = dir.path();
        while (path.size() < length) {
            const size_t left = length - path.size();
            path += "/" + std::string(left > 250 ? 200 : left - 1, letter);
        }
        std::filesystem::create_directories(path);
        return path;
    };
    const std::string roomy = folder_of_length(PATH_MAX - 200, 'd');   // room for a name of 100 bytes
    const std::string tight = folder_of_length(PATH_MAX - 10, 'e');    // "a" fits, its partial file not
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_TRUE(writeFileBytes(dir.file("file"), "a file"));
    ASSERT_EQ(::symlink("file", dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink("folder", dir.file("folder-link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string longest(most, 'a');

    // Each target with the errno check_target must give, 0 meaning it may be saved.
    const std::pair<std::string, int> cases[] = {
        {dir.file(longest), 0},
        {dir.file("\xC3\xBC.doc"), 0},
        {dir.file(name_one_byte_too_long(dir.path())), ENAMETOOLONG},
        {dir.file(longest + "b"), ENAMETOOLONG},
        {roomy + "/" + std::string(100, 'p'), 0},
        {roomy + "/" + std::string(200, 'p'), ENAMETOOLONG},
        {tight + "/a", ENAMETOOLONG},
        {dir.file("gone/x.doc"), ENOENT},
        {dir.file("folder"), EISDIR},
        {dir.file("folder/"), EISDIR},
        {dir.file("file"), 0},
        {dir.file("link"), EEXIST},
        {dir.file("folder-link"), EEXIST},
        {dir.file("pipe"), EEXIST},
    };
    for (const auto& [target, error] : cases) {
        // Paths near PATH_MAX are cut to their last 300 bytes in the trace.
        SCOPED_TRACE(target.size() > 300 ? target.substr(target.size() - 300) : target);
        const TargetCheck check = check_target(target);
        EXPECT_EQ(check.error, error) << check.reason;
        EXPECT_EQ(check.ok(), error == 0);
        // A reason is given exactly when the check fails.
        EXPECT_EQ(check.reason.empty(), error == 0);
    }
    // The checks made no file, partial or otherwise, in a folder they accepted.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder"))) << "the check makes nothing";

    // As a user who may write to one folder and not to another.
    const std::string open = dir.file("open");
    const std::string locked = dir.file("locked");
    std::filesystem::create_directories(open);
    std::filesystem::create_directories(locked);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // A privileged user passes permission checks, so the locked folder's EACCES can only show as a
    // user without that privilege.
    EXPECT_EQ(run_unprivileged([&]() -> std::string {
                  if (const TargetCheck check = check_target(open + "/x.doc"); !check.ok())
                      return "the open folder: " + check.reason;
                  const TargetCheck check = check_target(locked + "/x.doc");
                  return check.error == EACCES ? "" : "the locked folder: " + std::to_string(check.error);
              }),
              "");

    const TargetCheck tooLong = check_target(dir.file(name_one_byte_too_long(dir.path())));
    EXPECT_EQ(target_message("x", tooLong), "cannot save file x: " + tooLong.reason);
}

TEST(TransferNames, OfferedNamesBecomeSafeBaseNames)
{
    // Only the last part after '/' or '\' is kept, and control bytes such as newline, tab and DEL
    // are dropped. An empty name, "." or "..", a name ending in a slash, or one left empty becomes
    // "received-file". UTF-8 bytes pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"report.doc", "report.doc"},
        {"../../x", "x"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"a\nb", "ab"},
        {"tab\there\x7f", "tabhere"},
        {"", "received-file"},
        {".", "received-file"},
        {"..", "received-file"},
        {"dir/", "received-file"},
        {"\x01\x02", "received-file"},
        {"J\xC3\xBCrgen.txt", "J\xC3\xBCrgen.txt"},
    };
    for (const auto& [offered, safe] : cases)
        EXPECT_EQ(safe_file_name(offered), safe) << offered;
}

}  // namespace
