// A recording stand-in for the desktop's mail client, put first on PATH for one test.
#pragma once
#include "ScopedEnv.h"
#include "TempDir.h"

#include <string>
#include <vector>

class FakeMailClient {
public:
    // Installs an executable `xdg-email` that records its arguments and a copy of the attached
    // file, then ends with `exitStatus`.
    explicit FakeMailClient(int exitStatus = 0);
    ~FakeMailClient();
    FakeMailClient(const FakeMailClient&) = delete;
    FakeMailClient& operator=(const FakeMailClient&) = delete;

    // Makes PATH hold no mail client at all (the folder stays first, empty).
    void remove();

    bool called() const;
    // The arguments it was started with, without the program name.
    std::vector<std::string> arguments() const;
    // The bytes of the file named after --attach, as they were when the client ran.
    std::string attachmentBytes() const;

private:
    TempDir m_dir;
    ScopedEnv m_path{"PATH", std::nullopt};
};
