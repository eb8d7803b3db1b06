// A small program for transfers between network namespaces; it speaks lines on standard output.
//   transfer_host receive --address A --dir D [--reject]   offers accepted (or rejected) through the
//                                                          messaging engine's listener, saved in D
//   transfer_host send --to IP --name N --sizes S1,S2...   one offer per size, of pattern bytes
// Each transfer prints "<what> <outcome> <bytes> <seconds>".
#include "FileTransfer.h"
#include "HostEvents.h"
#include "MessagingEngine.h"
#include "TransferPattern.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Seconds since begin as a fraction, measured on the monotonic clock, so a change of the wall
// clock cannot skew the printed durations.
double seconds_since(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Gives the word printed for a send outcome; a value outside the five listed cases falls through
// to "?".
const char* outcome_word(transfer::SendOutcome o)
{
    switch (o) {
    case transfer::SendOutcome::Completed: return "completed";
    case transfer::SendOutcome::Rejected: return "rejected";
    case transfer::SendOutcome::Cancelled: return "cancelled";
    case transfer::SendOutcome::Failed: return "failed";
    case transfer::SendOutcome::Silent: return "silent";
    }
    return "?";
}

// Gives the word printed for a receive outcome; there is no rejected case here, because the
// receiver prints a rejection itself before any transfer starts.
const char* outcome_word(transfer::ReceiveOutcome o)
{
    switch (o) {
    case transfer::ReceiveOutcome::Completed: return "completed";
    case transfer::ReceiveOutcome::Cancelled: return "cancelled";
    case transfer::ReceiveOutcome::Failed: return "failed";
    }
    return "?";
}

// Answers each offer on a thread of its own, so the callback returns at once and several transfers
// can run together; every thread is joined when the receiver is destroyed. In main the receiver is
// declared before the engine, so the engine is destroyed before these joins run.
class Receiver : public HostEvents {
public:
    Receiver(std::string dir, bool reject) : m_dir(std::move(dir)), m_reject(reject) {}
    ~Receiver() override
    {
        for (std::thread& t : m_threads)
            t.join();
    }
    bool fileOffered(const FileOffer& offer) override
    {
        // The lock serializes additions to m_threads across calls of this callback.
        std::lock_guard lock(m_mutex);
        // The offer is copied into the lambda, so the thread keeps its socket, name and length
        // after the callback has returned.
        m_threads.emplace_back([this, offer] {
            // The name from safe_file_name is used both in the printed line and as the file name
            // under m_dir.
            const std::string name = transfer::safe_file_name(offer.fileName);
            // A rejection answers no, closes the socket and prints zero bytes and zero seconds.
            if (m_reject) {
                transfer::answer_offer(offer.socket, false);
                ::close(offer.socket);
                say("received " + name + " rejected 0 0");
                return;
            }
            transfer::Control control;
            control.setState(transfer::Running);
            transfer::Events none;
            // The clock starts before the answer, so the seconds printed cover answering as well
            // as receiving.
            const auto begin = std::chrono::steady_clock::now();
            transfer::answer_offer(offer.socket, true);
            const transfer::ReceiveOutcome o =
                transfer::receive_file({offer.socket, name, offer.length, m_dir + "/" + name}, control, none);
            // The byte count is the length the offer announced, printed whatever the outcome.
            say("received " + name + " " + outcome_word(o) + " " + std::to_string(offer.length) + " "
                + std::to_string(seconds_since(begin)));
        });
        // Returns true in both modes; the refusal of a rejected offer is sent from the thread.
        return true;
    }

private:
    std::string m_dir;
    bool m_reject;
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    std::string address, dir, to, name = "file", sizes;
    bool reject = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after a flag as its value and moves i past it, so that value is not
        // read as a flag; a flag given last gets an empty value. Arguments that match no flag are
        // skipped.
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--address") address = next();
        else if (a == "--dir") dir = next();
        else if (a == "--to") to = next();
        else if (a == "--name") name = next();
        else if (a == "--sizes" || a == "--size") sizes = next();
        else if (a == "--reject") reject = true;
    }

    if (mode == "receive") {
        MessagingSettings settings;
        settings.userName = "bob";
        settings.localAddress = address;
        Receiver events(dir, reject);
        MessagingEngine engine(events, settings);
        engine.start();
        std::string line;
        // Keeps the engine running until standard input gives the line "quit" or ends.
        while (std::getline(std::cin, line) && line != "quit") {
        }
        engine.stop();
        return 0;
    }
    if (mode == "send") {
        size_t pos = 0;
        // A missing comma counts as one at the end of sizes, so the last piece runs to the end and
        // pos then passes the size, which ends the loop. For "10,20": piece "10", pos 3; then
        // piece "20", pos 6, past the size 5.
        while (pos <= sizes.size()) {
            const size_t comma = std::min(sizes.find(',', pos), sizes.size());
            const int32_t size = static_cast<int32_t>(std::stol(sizes.substr(pos, comma - pos)));
            pos = comma + 1;
            // With more than one size, each file name gets its size appended, so --name f --sizes
            // 10,20 sends f10 and f20; a single size sends just f.
            transfer::SendJob job{to, IM_TCP_PORT, "ann", name + (sizes.find(',') == std::string::npos ? "" : std::to_string(size)),
                                  size, transfer_pattern_source};
            transfer::Control control;
            control.setState(transfer::Running);
            transfer::Events none;
            // Each send runs to its end before the next starts, and the seconds cover the whole
            // send.
            const auto begin = std::chrono::steady_clock::now();
            const transfer::SendOutcome o = transfer::send_file(job, control, none);
            say("sent " + job.fileName + " " + outcome_word(o) + " " + std::to_string(size) + " "
                + std::to_string(seconds_since(begin)));
        }
        return 0;
    }
    return 2;
}
