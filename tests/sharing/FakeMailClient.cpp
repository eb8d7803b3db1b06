// The recording mail client of the e-mail tests.
#include "FakeMailClient.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

FakeMailClient::FakeMailClient(int exitStatus)
{
    const std::string script =
        "#!/bin/sh\n"
        "rec='" + m_dir.path() + "'\n"
        "printf '%s\\0' \"$@\" > \"$rec/args\"\n"
        "while [ $# -gt 0 ]; do\n"
        "  if [ \"$1\" = --attach ]; then cp \"$2\" \"$rec/attachment\"; fi\n"
        "  shift\n"
        "done\n"
        "exit " + std::to_string(exitStatus) + "\n";
    std::filesystem::create_directories(m_dir.file("bin"));
    const std::string program = m_dir.file("bin/xdg-email");
    if (!writeFileBytes(program, script))
        throw std::runtime_error("cannot write the fake mail client");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    m_path.set(m_dir.file("bin") + ":" + m_path.previous().value_or(""));
}

FakeMailClient::~FakeMailClient() = default;

void FakeMailClient::remove()
{
    std::filesystem::remove(m_dir.file("bin/xdg-email"));
    m_path.set(m_dir.file("bin"));
}

bool FakeMailClient::called() const
{
    return fileExists(m_dir.file("args"));
}

std::vector<std::string> FakeMailClient::arguments() const
{
    const std::string bytes = readFileBytes(m_dir.file("args"));
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find('\0', pos);
        args.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}

std::string FakeMailClient::attachmentBytes() const
{
    return readFileBytes(m_dir.file("attachment"));
}
