// Messaging events as the host programs report them: the online state and failures as lines on
// standard output, users and chat ignored unless a host overrides them.
#pragma once
#include "HostLines.h"
#include "MessagingEngine.h"

#include <string>

class HostEvents : public MessagingEvents {
public:
    void onlineChanged(bool online) override { say(std::string("online ") + (online ? "1" : "0")); }
    void userAdded(const OnlineUser&) override {}
    void userRemoved(const OnlineUser&) override {}
    void chatReceived(const OnlineUser&, const std::string&) override {}
    void failed(const std::string& message) override { say("failed " + message); }
};
