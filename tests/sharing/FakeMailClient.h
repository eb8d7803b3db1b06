// A recording stand-in for the desktop's mail client, put first on PATH for one test.
#pragma once
#include "ScopedEnv.h"
#include "TempDir.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Text with its %HH escapes undone.
std::string percent_decoded(const std::string& text);

class FakeMailClient {
public:
    // Installs an executable `xdg-email` that records its arguments and its process id, waits
    // `sleepSeconds`, then ends with `exitStatus`.
    explicit FakeMailClient(int exitStatus = 0, int sleepSeconds = 0);
    ~FakeMailClient();
    FakeMailClient(const FakeMailClient&) = delete;
    FakeMailClient& operator=(const FakeMailClient&) = delete;

    // Makes PATH hold no mail client at all (the folder stays first, empty).
    void remove();

    bool called() const;
    // The arguments it was started with, without the program name.
    std::vector<std::string> arguments() const;
    pid_t pid() const;

    // What the one mail link it was given holds: the recipients in order, the subject, and the
    // path the attachment's file URL names.
    std::vector<std::string> recipients() const;
    std::string subject() const;
    std::string attachmentPath() const;
    // The bytes of that file.
    std::string attachmentBytes() const;

private:
    // The link's fields in order, names and values decoded; the address of the link's path
    // comes first as "to".
    std::vector<std::pair<std::string, std::string>> linkFields() const;

    TempDir m_dir;
    ScopedEnv m_path{"PATH", std::nullopt};
};
