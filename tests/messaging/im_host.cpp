// A small program that runs one messaging engine and speaks lines: events on standard output,
// commands on standard input. The namespace tests start one per network namespace.
//   im_host --name N [--address A] [--keepalive MS] [--first-packet MS] [--waiting-grace MS]
//           [--hold-udp-port] [--hold-tcp-port]
// Commands: start | stop | users | chat <ip> <text> | release-udp-port | quit
// A file offer is reported as "offer <sender> <file name> <length>" and rejected.
#include "HostLines.h"
#include "MessagingEngine.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class PrintingEvents : public MessagingEvents {
public:
    void onlineChanged(bool online) override { say(std::string("online ") + (online ? "1" : "0")); }
    void userAdded(const OnlineUser& u) override { say("add " + u.name + " " + u.ip); }
    void userRemoved(const OnlineUser& u) override { say("remove " + u.name + " " + u.ip); }
    void chatReceived(const OnlineUser& u, const std::string& text) override
    {
        say("chat " + u.name + " " + u.ip + " " + text);
    }
    void failed(const std::string& message) override { say("failed " + message); }
    bool fileOffered(const FileOffer& offer) override
    {
        say("offer " + offer.sender + " " + offer.fileName + " " + std::to_string(offer.length));
        return false;  // the engine answers with a reject and closes the connection
    }
};

// A socket that takes the port away from the engine: bound to every address, without address reuse.
int hold_port(int type, int port)
{
    int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (type == SOCK_STREAM)
        ::listen(s, 1);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    MessagingSettings settings;
    int heldUdp = -1;
    int heldTcp = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--name") settings.userName = next();
        else if (a == "--address") settings.localAddress = next();
        else if (a == "--keepalive") settings.keepAliveInterval = std::chrono::milliseconds(std::stol(next()));
        else if (a == "--first-packet") settings.firstPacketTimeout = std::chrono::milliseconds(std::stol(next()));
        else if (a == "--waiting-grace") settings.waitingConnectionGrace = std::chrono::milliseconds(std::stol(next()));
        else if (a == "--hold-udp-port")
            heldUdp = hold_port(SOCK_DGRAM, IM_UDP_PORT);
        else if (a == "--hold-tcp-port")
            heldTcp = hold_port(SOCK_STREAM, IM_TCP_PORT);
    }
    PrintingEvents events;
    MessagingEngine engine(events, settings);
    engine.start();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "start") {
            engine.start();
        } else if (line == "stop") {
            engine.stop();
            say("stopped");
        } else if (line == "users") {
            std::string all = "users";
            for (const OnlineUser& u : engine.onlineUsers())
                all += " " + u.name + "@" + u.ip;
            say(all);
        } else if (line.rfind("chat ", 0) == 0) {
            size_t space = line.find(' ', 5);
            std::string ip = line.substr(5, space - 5);
            std::string text = space == std::string::npos ? "" : line.substr(space + 1);
            say("sent " + std::to_string(engine.sendChat(ip, text)));
        } else if (line == "release-udp-port") {
            ::close(heldUdp);
            heldUdp = -1;
            say("released");
        } else if (line == "quit") {
            break;
        }
    }
    engine.stop();
    if (heldTcp >= 0)
        ::close(heldTcp);
    say("bye");
    return 0;
}
