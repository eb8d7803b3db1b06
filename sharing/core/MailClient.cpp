// Handing a mail to the desktop's mail client.
#include "MailClient.h"

#include <filesystem>
#include <future>

namespace {

// Every byte but the unreserved characters and those of `keep` as %HH.
std::string percent_encoded(std::string_view bytes, std::string_view keep)
{
    // Used as Hex[c >> 4] and Hex[c & 15], so byte 0x3F becomes "%3F", with upper-case digits.
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        // Bytes are taken one at a time, so a UTF-8 character such as "é" (C3 A9) becomes
        // "%C3%A9"; an empty `keep` leaves only the unreserved characters as they are.
        if (unreserved || keep.find(ch) != std::string_view::npos)
            out += ch;
        else
            out += {'%', Hex[c >> 4], Hex[c & 15]};
    }
    return out;
}

}  // namespace

MailClient::MailClient(std::string program) : m_program(std::move(program)) {}

std::string MailClient::fileUrl(const std::string& path)
{
    std::error_code ec;
    // The error_code form does not throw: when no absolute path can be made, the path is used as
    // given.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return "file://" + percent_encoded(ec ? path : absolute.string(), "/");
}

std::vector<std::string> MailClient::arguments(const std::string& subject, const std::string& attachment,
                                               const std::vector<std::string>& addresses) const
{
    // The first address follows "mailto:" and each later one becomes a "to=" parameter ending in
    // '&', so the subject always follows straight after; '?' is added even with no addresses.
    std::string link = "mailto:";
    if (!addresses.empty())
        link += percent_encoded(addresses.front(), "@");
    link += '?';
    for (size_t i = 1; i < addresses.size(); ++i)
        link += "to=" + percent_encoded(addresses[i], "@") + "&";
    // With nothing kept, '&', '=' and '@' in the subject are escaped and cannot start a parameter
    // of their own; the file URL is encoded again, so a blank already written "%20" becomes
    // "%2520".
    link += "subject=" + percent_encoded(subject, {}) + "&attach=" + percent_encoded(fileUrl(attachment), {});
    return {m_program, link};
}

std::unique_ptr<MailClientRun> MailClient::start(const std::string& subject, const std::string& attachment,
                                                 const std::vector<std::string>& addresses,
                                                 MailClientRun::Ended ended) const
{
    return std::make_unique<MailClientRun>(arguments(subject, attachment, addresses), std::move(ended));
}

MailClientResult MailClient::compose(const std::string& subject, const std::string& attachment,
                                     const std::vector<std::string>& addresses) const
{
    // `run` is declared after `end`, so it is destroyed first: its thread is joined before the
    // promise the callback writes to goes away.
    std::promise<MailClientResult> end;
    const std::unique_ptr<MailClientRun> run =
        start(subject, attachment, addresses, [&end](const MailClientResult& r) { end.set_value(r); });
    // A client that was never started has no watching thread, so the callback never runs and
    // waiting on the future would not end.
    if (!run->started())
        return run->startFailure();
    return end.get_future().get();
}
