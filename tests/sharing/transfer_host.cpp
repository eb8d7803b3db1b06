// A small program for transfers between network namespaces; it speaks lines on standard output.
//   transfer_host receive --address A --dir D [--reject]   offers accepted (or rejected) through the
//                                                          messaging engine's listener, saved in D
//   transfer_host send --to IP --name N --sizes S1,S2...   one offer per size, of pattern bytes
//   transfer_host plain-receive --dir D --port P           one plain TCP copy into D/plain
//   transfer_host plain-send --to IP --port P --size S     the same bytes without any protocol
// Each transfer prints "<what> <outcome> <bytes> <seconds>".
#include "FileTransfer.h"
#include "HostEvents.h"
#include "MessagingEngine.h"
#include "TransferPattern.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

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

const char* outcome_word(transfer::ReceiveOutcome o)
{
    switch (o) {
    case transfer::ReceiveOutcome::Completed: return "completed";
    case transfer::ReceiveOutcome::Cancelled: return "cancelled";
    case transfer::ReceiveOutcome::Failed: return "failed";
    }
    return "?";
}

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
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([this, offer] {
            const std::string name = transfer::safe_file_name(offer.fileName);
            if (m_reject) {
                transfer::answer_offer(offer.socket, false);
                ::close(offer.socket);
                say("received " + name + " rejected 0 0");
                return;
            }
            transfer::Control control;
            control.setState(transfer::Running);
            transfer::Events none;
            const auto begin = std::chrono::steady_clock::now();
            transfer::answer_offer(offer.socket, true);
            const transfer::ReceiveOutcome o =
                transfer::receive_file({offer.socket, name, offer.length, m_dir + "/" + name}, control, none);
            say("received " + name + " " + outcome_word(o) + " " + std::to_string(offer.length) + " "
                + std::to_string(seconds_since(begin)));
        });
        return true;
    }

private:
    std::string m_dir;
    bool m_reject;
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

int listen_on(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 4) != 0)
        return -1;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    std::string address, dir, to, name = "file", sizes, port = "7000";
    bool reject = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--address") address = next();
        else if (a == "--dir") dir = next();
        else if (a == "--to") to = next();
        else if (a == "--name") name = next();
        else if (a == "--sizes" || a == "--size") sizes = next();
        else if (a == "--port") port = next();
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
        while (std::getline(std::cin, line) && line != "quit") {
        }
        engine.stop();
        return 0;
    }
    if (mode == "send") {
        size_t pos = 0;
        while (pos <= sizes.size()) {
            const size_t comma = std::min(sizes.find(',', pos), sizes.size());
            const int32_t size = static_cast<int32_t>(std::stol(sizes.substr(pos, comma - pos)));
            pos = comma + 1;
            transfer::SendJob job{to, IM_TCP_PORT, "ann", name + (sizes.find(',') == std::string::npos ? "" : std::to_string(size)),
                                  size, transfer_pattern_source};
            transfer::Control control;
            control.setState(transfer::Running);
            transfer::Events none;
            const auto begin = std::chrono::steady_clock::now();
            const transfer::SendOutcome o = transfer::send_file(job, control, none);
            say("sent " + job.fileName + " " + outcome_word(o) + " " + std::to_string(size) + " "
                + std::to_string(seconds_since(begin)));
        }
        return 0;
    }
    if (mode == "plain-receive") {
        const int listener = listen_on(std::stoi(port));
        say(listener < 0 ? "listening 0" : "listening 1");
        const int s = ::accept(listener, nullptr, nullptr);
        const int out = ::open((dir + "/plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<char> buffer(transfer::BlockSize);
        int64_t total = 0;
        const auto begin = std::chrono::steady_clock::now();
        ssize_t n;
        while ((n = ::recv(s, buffer.data(), buffer.size(), 0)) > 0) {
            if (::write(out, buffer.data(), static_cast<size_t>(n)) != n)
                break;
            total += n;
        }
        ::close(out);
        say("plain received " + std::to_string(total) + " " + std::to_string(seconds_since(begin)));
        return 0;
    }
    if (mode == "plain-send") {
        const int64_t size = std::stoll(sizes);
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        inet_pton(AF_INET, to.c_str(), &sa.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            say("plain sent failed 0 0");
            return 1;
        }
        std::vector<char> buffer(transfer::BlockSize);
        const auto begin = std::chrono::steady_clock::now();
        for (int64_t at = 0; at < size;) {
            const int n = static_cast<int>(std::min<int64_t>(buffer.size(), size - at));
            transfer_pattern_source(at, buffer.data(), n);
            if (::send(s, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                break;
            at += n;
        }
        ::close(s);
        say("plain sent " + std::to_string(size) + " " + std::to_string(seconds_since(begin)));
        return 0;
    }
    return 2;
}
