// The recording mail client of the e-mail tests.
#include "FakeMailClient.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Undoes %HH escapes from left to right. An escape needs two hex digits after the '%', so "a%20b"
// gives "a b", while "%zz" or a trailing "%4" is copied as it stands.
std::string percent_decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The script writes its $$ to pid, then its arguments, each ended by a NUL, to args.part. It
// renames that file to args, so called() turns true only once the whole list is there. Only after
// that does it sleep and exit.
FakeMailClient::FakeMailClient(int exitStatus, int sleepSeconds)
{
    // The arguments appear at once and whole, so that a test that sees them sees all of them.
    const std::string script =
        "#!/bin/sh\n"
        "rec='" + m_dir.path() + "'\n"
        "echo $$ > \"$rec/pid\"\n"
        "printf '%s\\0' \"$@\" > \"$rec/args.part\"\n"
        "mv \"$rec/args.part\" \"$rec/args\"\n"
        "sleep " + std::to_string(sleepSeconds) + "\n"
        "exit " + std::to_string(exitStatus) + "\n";
    std::filesystem::create_directories(m_dir.file("bin"));
    const std::string program = m_dir.file("bin/xdg-email");
    if (!writeFileBytes(program, script))
        throw std::runtime_error("cannot write the fake mail client");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The bin folder goes before the PATH that m_path found, so this xdg-email is the one a PATH
    // lookup reaches first.
    m_path.set(m_dir.file("bin") + ":" + m_path.previous().value_or(""));
}

FakeMailClient::~FakeMailClient() = default;

void FakeMailClient::remove()
{
    std::filesystem::remove(m_dir.file("bin/xdg-email"));
    // PATH is left as the empty bin folder alone, so no other xdg-email on the system can be found
    // either.
    m_path.set(m_dir.file("bin"));
}

bool FakeMailClient::called() const
{
    return fileExists(m_dir.file("args"));
}

std::vector<std::string> FakeMailClient::arguments() const
{
    // The script ends every argument with a NUL, so each find succeeds, and an empty argument
    // comes back as an empty string.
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

pid_t FakeMailClient::pid() const
{
    return static_cast<pid_t>(std::atol(readFileBytes(m_dir.file("pid")).c_str()));
}

std::vector<std::pair<std::string, std::string>> FakeMailClient::linkFields() const
{
    const std::vector<std::string> args = arguments();
    static const std::string Scheme = "mailto:";
    // Anything but exactly one argument beginning "mailto:" throws, which fails the calling test.
    if (args.size() != 1 || args[0].compare(0, Scheme.size(), Scheme) != 0)
        throw std::runtime_error("the mail client was not given one mail link");
    const std::string link = args[0].substr(Scheme.size());
    const size_t question = link.find('?');
    std::vector<std::pair<std::string, std::string>> fields;
    if (const std::string first = link.substr(0, question); !first.empty())
        fields.emplace_back("to", percent_decoded(first));
    if (question == std::string::npos)
        return fields;
    size_t pos = question + 1;
    // The <= lets a trailing '&' or a bare '?' yield one empty field. A field without '=' gets an
    // empty value.
    while (pos <= link.size()) {
        size_t end = link.find('&', pos);
        if (end == std::string::npos)
            end = link.size();
        const std::string field = link.substr(pos, end - pos);
        const size_t eq = field.find('=');
        fields.emplace_back(percent_decoded(field.substr(0, eq)),
                            eq == std::string::npos ? std::string() : percent_decoded(field.substr(eq + 1)));
        pos = end + 1;
    }
    return fields;
}

std::vector<std::string> FakeMailClient::recipients() const
{
    std::vector<std::string> to;
    for (const auto& [name, value] : linkFields())
        if (name == "to")
            to.push_back(value);
    return to;
}

std::string FakeMailClient::subject() const
{
    for (const auto& [name, value] : linkFields())
        if (name == "subject")
            return value;
    return {};
}

std::string FakeMailClient::attachmentPath() const
{
    static const std::string Scheme = "file://";
    for (const auto& [name, value] : linkFields())
        if (name == "attach" && value.compare(0, Scheme.size(), Scheme) == 0)
            return percent_decoded(value.substr(Scheme.size()));
    return {};
}

std::string FakeMailClient::attachmentBytes() const
{
    return readFileBytes(attachmentPath());
}
