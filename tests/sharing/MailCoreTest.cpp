// Tests of the e-mail core: the address sources, the address checks and the mail client's start.
#include "AddressBook.h"
#include "FakeMailClient.h"
#include "MailAddress.h"
#include "MailClient.h"
#include "MailTexts.h"
#include "ProcessRun.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AddressSourceTest : public ::testing::Test {
protected:
    // The home field is built from dir.file("home"), which works only because dir is declared
    // before home; fields are built in declaration order, so swapping the two would use an unbuilt
    // TempDir. The body creates home.conf() so tests can write address files straight into it.
    AddressSourceTest() : home(dir.file("home")) { std::filesystem::create_directories(home.conf()); }
    TempDir dir;
    Home home;
};

TEST_F(AddressSourceTest, EachSourceReadsItsOwnFile)
{
    // The book's name is folded over a continuation line: dropping the line break and one leading
    // blank turns "Book" and "  One" into "Book One", which is the name expected below.
    ASSERT_TRUE(writeFileBytes(home.confFile("addressbook.vcf"),
                               "BEGIN:VCARD\r\nFN:Book\r\n  One\r\nEMAIL:book@x.org\r\nEND:VCARD\r\n"));
    // contacts.vcf uses bare line feeds and holds two cards, the first without EMAIL; the test
    // expects that card kept with an empty address and the file order preserved.
    ASSERT_TRUE(writeFileBytes(home.confFile("contacts.vcf"),
                               "BEGIN:VCARD\nFN:Contact\nEND:VCARD\nBEGIN:VCARD\nFN:Two\nEMAIL:two@x.org\nEND:VCARD\n"));
    // Each source must read only its own file: the address book yields one contact although
    // contacts.vcf holds two.
    const AddressBookResult book = load_address_source(AddressSource::AddressBook, home);
    ASSERT_EQ(book.error, "");
    ASSERT_EQ(book.contacts.size(), 1u);
    EXPECT_EQ(book.contacts[0].name, "Book One");
    EXPECT_EQ(book.contacts[0].email, "book@x.org");

    const AddressBookResult contacts = load_address_source(AddressSource::Contacts, home);
    ASSERT_EQ(contacts.error, "");
    ASSERT_EQ(contacts.contacts.size(), 2u);
    EXPECT_EQ(contacts.contacts[0].email, "");
    EXPECT_EQ(contacts.contacts[1].email, "two@x.org");
}

TEST_F(AddressSourceTest, FailuresGiveEachSourceItsMessage)
{
    // The kind of entry each case puts at the source path before loading; Missing leaves the path
    // absent after the removal below.
    enum State { Missing, Folder, Pipe, NoCard, NotText };
    const std::string unreadableBook = unreadable_address_book_message(address_source_path(AddressSource::AddressBook, home), EISDIR);
    const std::string unreadableContacts = unreadable_address_book_message(address_source_path(AddressSource::Contacts, home), EISDIR);
    const std::string undecodableBook = unreadable_address_book_message(address_source_path(AddressSource::AddressBook, home), 0);
    const std::string undecodableContacts = unreadable_address_book_message(address_source_path(AddressSource::Contacts, home), 0);
    struct Case {
        const char* what;
        AddressSource source;
        State state;
        std::string message;
    };
    // Missing gives each source its own fixed text rather than a system error, and a file without
    // cards is no error for the address book but gives NoContacts for contacts.
    const Case cases[] = {
        {"missing address book", AddressSource::AddressBook, Missing, mail_text::AddressBookError},
        {"address book is a folder", AddressSource::AddressBook, Folder, unreadableBook},
        // A pipe is neither waited on nor read as an empty book, and the message names the cause.
        {"address book is a pipe", AddressSource::AddressBook, Pipe,
         "The address book " + home.confFile("addressbook.vcf") + " cannot be read: not a regular file!"},
        {"empty address book is no error", AddressSource::AddressBook, NoCard, ""},
        {"address book in UTF-16 without a byte-order mark", AddressSource::AddressBook, NotText, undecodableBook},
        {"missing contacts", AddressSource::Contacts, Missing, mail_text::NoContactsFolder},
        {"contacts is a folder", AddressSource::Contacts, Folder, unreadableContacts},
        {"contacts without a card", AddressSource::Contacts, NoCard, mail_text::NoContacts},
        {"contacts in UTF-16 without a byte-order mark", AddressSource::Contacts, NotText, undecodableContacts},
    };
    // All cases reuse one path per source, so each starts with remove_all to clear the file,
    // folder or pipe the previous case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = address_source_path(c.source, home);
        std::filesystem::remove_all(path);
        if (c.state == Folder)
            std::filesystem::create_directory(path);
        if (c.state == Pipe) {
            // A pipe with no writer: opening it for reading would block, so this case can only
            // finish if the loader refuses the path before reading it.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (c.state == NoCard) {
            // A line with no BEGIN:VCARD, so the file holds zero cards.
            ASSERT_TRUE(writeFileBytes(path, "VERSION:3.0\n"));
        }
        if (c.state == NotText) {
            // A small card in UTF-16 little-endian without a byte-order mark. sizeof Utf16 is 35,
            // and the minus one drops the literal's closing terminator; the explicit length keeps
            // the embedded NULs that a plain C-string constructor would stop at.
            static constexpr char Utf16[] = "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0A\0\n\0";
            ASSERT_TRUE(writeFileBytes(path, std::string(Utf16, sizeof Utf16 - 1)));
        }
        // Every case, the empty-book one included, expects no contacts alongside its message.
        const AddressBookResult r = load_address_source(c.source, home);
        EXPECT_EQ(r.error, c.message);
        EXPECT_TRUE(r.contacts.empty());
    }
    // The folder case ends with the system's text for EISDIR, placed between the path and "!".
    EXPECT_EQ(unreadableContacts, "The address book " + home.confFile("contacts.vcf") + " cannot be read: Is a directory!");
    // errno 0 selects the encoding message instead of a system error text.
    EXPECT_EQ(undecodableBook, "The address book " + home.confFile("addressbook.vcf") +
                                   " cannot be read: it is neither UTF-8 nor UTF-16 with a byte-order mark!");

    // The same book with a byte-order mark is read.
    ASSERT_TRUE(writeFileBytes(home.confFile("contacts.vcf"),
                               std::string("\xFF\xFE" "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0A\0\n\0", 36)));
    // The 34 bytes of the NotText case behind the two bytes FF FE, 36 in all, are expected to load
    // as one contact named "A" with no address.
    const AddressBookResult utf16 = load_address_source(AddressSource::Contacts, home);
    EXPECT_EQ(utf16.error, "");
    EXPECT_EQ(utf16.contacts, (std::vector<VCardContact>{{"A", ""}}));
}

TEST(MailAddress, OnlyPlainAddressesPass)
{
    // Each address is paired with the verdict usable_mail_address must give: anything starting
    // with a dash, carrying a scheme or a query, holding blanks or control bytes, or not valid
    // UTF-8 is refused, while valid multi-byte UTF-8 passes.
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.org", true},
        {"first.last+tag@sub.example.org", true},
        {"J\xC3\xBCrgen@example.de", true},
        {"", false},
        {"no-at-sign", false},
        {"-oProxyCommand=x@y", false},
        {"--attach=/etc/passwd@x", false},
        {"mailto:a@b?attach=/etc/passwd", false},
        {"MAILTO:a@b", false},
        {"a@b?subject=x", false},
        {"a b@c", false},
        {"a\t@b", false},
        {"a@b\n", false},
        {"a@b\x7f", false},
        // Only UTF-8 passes: the mail client would replace other bytes silently.
        {"caf\xE9@example.org", false},
        {"J\xC3@example.de", false},                 // a character cut short
        {"\xC0\xAE@example.org", false},             // an overlong form
        {"\xED\xA0\x80@example.org", false},         // a surrogate
        {"\xF4\x90\x80\x80@example.org", false},     // past U+10FFFF
        {"\xF0\x9F\x98\x80@example.org", true},
    };
    // The address is printed on failure so the output names the failing case.
    for (const auto& [address, usable] : cases)
        EXPECT_EQ(usable_mail_address(address), usable) << address;

    // The split keeps input order within each list, as "b@x" stays ahead of "a@x", so nothing is
    // sorted.
    const AddressCheck check = check_mail_addresses({"b@x", "-x@y", "a@x", "bad"});
    EXPECT_EQ(check.usable, (std::vector<std::string>{"b@x", "a@x"}));
    EXPECT_EQ(check.refused, (std::vector<std::string>{"-x@y", "bad"}));
    // Refused addresses are quoted and joined with ", " in the order given.
    EXPECT_EQ(refused_addresses_message(check.refused),
              "these e-mail addresses can not be used: \"-x@y\", \"bad\"!");
    // An address that is not UTF-8 is named with its stray bytes written out.
    EXPECT_EQ(refused_addresses_message({"caf\xE9@b\xC3\xBCro.de"}),
              "these e-mail addresses can not be used: \"caf\\xE9@b\xC3\xBCro.de\"!");
}

TEST(MailClient, StartsTheClientWithAnArgumentVectorAndReadsItsStatus)
{
    TempDir dir;
    // A subject and an attachment that a shell would split or expand reach the client unchanged.
    const std::string attachment = dir.file("a b;$(touch x)&subject=y.doc");
    ASSERT_TRUE(writeFileBytes(attachment, "bytes"));
    {
        // Within this block the test expects MailClient() to reach fake, which then reports the
        // arguments, subject, recipients and attachment it was started with.
        FakeMailClient fake;
        const MailClientResult r = MailClient().compose("a b;$(touch x)&to=z@z.doc", attachment, {"one@x", "two@x"});
        EXPECT_EQ(r.status, MailClientResult::Status::Composed);
        EXPECT_FALSE(r.failed());
        // One recorded argument list means a single start; the fileExists check afterwards shows
        // that the $(touch x) in the subject and file name was never run by a shell.
        ASSERT_EQ(fake.arguments().size(), 1u);
        EXPECT_EQ(fake.subject(), "a b;$(touch x)&to=z@z.doc");
        EXPECT_EQ(fake.recipients(), (std::vector<std::string>{"one@x", "two@x"}));
        EXPECT_EQ(fake.attachmentPath(), attachment);
        EXPECT_EQ(fake.attachmentBytes(), "bytes");
        EXPECT_FALSE(fileExists("x"));
    }
    {
        // Built with 3, fake is expected to end with exit status 3, which compose reports as
        // Failed with exitCode 3; an empty recipient list still starts it.
        FakeMailClient fake(3);
        const MailClientResult r = MailClient().compose("s", attachment, {});
        EXPECT_EQ(r.status, MailClientResult::Status::Failed);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(fake.recipients(), std::vector<std::string>{});
        EXPECT_EQ(fake.subject(), "s");
        EXPECT_EQ(fake.attachmentPath(), attachment);
    }
    {
        FakeMailClient fake;
        // After remove() the client cannot be started; NotStarted counts as failed(), unlike
        // UserAbort in the last test.
        fake.remove();
        const MailClientResult r = MailClient().compose("s", attachment, {"a@b"});
        EXPECT_EQ(r.status, MailClientResult::Status::NotStarted);
        EXPECT_TRUE(r.failed());
    }
}

// The compose argument Thunderbird is started with, read as Thunderbird reads it: fields split at
// commas outside quotes, a value in quotes taken as it is and any other one percent-decoded.
std::map<std::string, std::string> thunderbirdFields(const std::string& compose)
{
    // pairs starts with one empty entry so the first character always has a field to join, and
    // each unquoted comma opens a new one.
    std::vector<std::string> pairs(1);
    char quote = 0;
    for (size_t i = 0; i < compose.size(); ++i) {
        const char c = compose[i];
        const char next = i + 1 < compose.size() ? compose[i + 1] : 0;
        const char previous = i > 0 ? compose[i - 1] : 0;
        // A quote closes only before a comma or the end of the string. In subject='Bericht,
        // final's.odt' the comma lies inside the quotes and the ' before "s" is followed by a
        // letter, so only the last mark closes the value.
        if (quote && c == quote && (next == ',' || next == 0))
            quote = 0;
        else if ((c == '\'' || c == '"') && previous == '=' && !quote)
            quote = c;
        else if (c == ',' && !quote) {
            pairs.emplace_back();
            continue;
        }
        pairs.back() += c;
    }
    std::map<std::string, std::string> fields;
    for (const std::string& pair : pairs) {
        // Splitting at the first '=' keeps any later '=' in the value, as in the "=&amp;" name; a
        // piece without '=' is dropped.
        const size_t eq = pair.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string value = pair.substr(eq + 1);
        // A value wrapped in the same mark at both ends is taken verbatim; any other value is
        // percent-decoded, so "100%25" becomes "100%".
        const bool quoted = value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front();
        fields[pair.substr(0, eq)] = quoted ? value.substr(1, value.size() - 2) : percent_decoded(value);
    }
    return fields;
}

// The real xdg-email, in a desktop whose mail program is Thunderbird (a stand-in that records
// how it is started): the command line it builds carries every recipient, the subject and the
// attachment intact, whatever the file is called.
TEST(MailClient, ThunderbirdThroughXdgEmailGetsEveryNameIntact)
{
    // A missing helper fails the test instead of skipping it.
    ASSERT_EQ(::access("/usr/bin/xdg-email", X_OK), 0) << "xdg-email is missing; scripts/install-deps.sh installs xdg-utils";
    TempDir desktop;
    std::filesystem::create_directories(desktop.file("bin"));
    std::filesystem::create_directories(desktop.file("share/applications"));
    std::filesystem::create_directories(desktop.file("config"));
    std::filesystem::create_directories(desktop.file("empty"));
    std::filesystem::create_directories(desktop.file("mail"));
    ASSERT_TRUE(writeFileBytes(desktop.file("bin/thunderbird"),
                               "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + desktop.file("compose") + "'\n"));
    std::filesystem::permissions(desktop.file("bin/thunderbird"), std::filesystem::perms::owner_all);
    ASSERT_TRUE(writeFileBytes(desktop.file("share/applications/thunderbird.desktop"),
                               "[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %u\n"
                               "MimeType=x-scheme-handler/mailto;\n"));
    ASSERT_TRUE(writeFileBytes(desktop.file("config/mimeapps.list"),
                               "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n"));
    // Each ScopedEnv is held through unique_ptr, so growing the vector never moves one, and all of
    // them live until the test ends.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
             {"PATH", desktop.file("bin") + ":/usr/bin:/bin"},
             {"HOME", desktop.path()},
             {"XDG_CONFIG_HOME", desktop.file("config")},
             {"XDG_DATA_HOME", desktop.file("share")},
             {"XDG_CONFIG_DIRS", desktop.file("empty")},
             {"XDG_DATA_DIRS", desktop.file("empty")},
             {"LANG", "C.UTF-8"},
         })
        env.push_back(std::make_unique<ScopedEnv>(name, value));
    // The helper's generic way, which asks for the default mail program, and nothing of the
    // desktop the tests run in.
    env.push_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", "X-Generic"));
    // A nullopt value unsets the variable; these could otherwise steer the helper to a
    // desktop-specific route or another mail program, or change its locale or debug output.
    for (const char* name : {"DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP",
                             "DISPLAY", "WAYLAND_DISPLAY", "MAILER", "BROWSER", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_UTILS_DEBUG_LEVEL", "LC_ALL"})
        env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));

    // An apostrophe, a plus and non-ASCII bytes must all come back intact and in this order.
    const std::vector<std::string> recipients = {"anna@example.org", "o'brien+docs@example.ie",
                                                 "j\xC3\xBCrgen@b\xC3\xBCro.example"};
    // Each name holds what breaks a plain path on its way: commas and quotes end Thunderbird's
    // fields, the helper's shell runs blanks together, reads backslashes as escapes and expands
    // patterns, and '%' starts an escape.
    const char* const names[] = {
        "Bericht, final's.odt",
        "say \"hi\", then 'bye' Budget 100%final %41%.txt",
        "two  spaces   and a tab\t J\xC3\xBCrgen M\xC3\xBCller \xE2\x80\x93 \xE6\x8A\xA5\xE5\x91\x8A.pdf",
        "back\\slash \\n \\x41 \\c glob * ? [ab] ~ $HOME `x` ;&|=&amp;?.txt",
    };
    // Each name serves as both the subject and the attachment's file name.
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const std::string path = desktop.file("mail/" + name);
        ASSERT_TRUE(writeFileBytes(path, "attachment of " + name));
        std::filesystem::remove(desktop.file("compose"));
        const MailClientResult r = MailClient("/usr/bin/xdg-email").compose(name, path, recipients);
        ASSERT_EQ(r.status, MailClientResult::Status::Composed) << "exit " << r.exitCode;

        // Exactly two arguments are expected: the switch and one string carrying all fields.
        const std::vector<std::string> argv = splitNulTerminated(readFileBytes(desktop.file("compose")));
        ASSERT_EQ(argv.size(), 2u);
        EXPECT_EQ(argv[0], "-compose");
        const std::map<std::string, std::string> fields = thunderbirdFields(argv[1]);
        // Only attachment, subject and to may appear; a fourth field would mean a value was split.
        EXPECT_EQ(fields.size(), 3u) << argv[1];
        // Thunderbird takes an attachment that is not an absolute path for a URL.
        const std::string attachment = fields.count("attachment") ? fields.at("attachment") : "";
        ASSERT_EQ(attachment.rfind("file://", 0), 0u) << argv[1];
        EXPECT_EQ(percent_decoded(attachment.substr(7)), path) << argv[1];
        // Without a comma, quote or blank, the attachment field cannot end early even though it is
        // unquoted.
        EXPECT_EQ(attachment.find_first_of(",'\" "), std::string::npos) << argv[1];
        EXPECT_EQ(fields.count("subject") ? fields.at("subject") : "", name) << argv[1];
        std::vector<std::string> to;
        std::string list = fields.count("to") ? fields.at("to") : "";
        // Each pass takes the text before the next comma, skips empty pieces and erases through
        // that comma. Text after the last comma is never taken, so "a,b," gives {a, b} while "a,b"
        // gives only {a}.
        for (size_t comma; (comma = list.find(',')) != std::string::npos; list.erase(0, comma + 1))
            if (comma > 0)
                to.push_back(list.substr(0, comma));
        EXPECT_EQ(to, recipients) << argv[1];
    }
}

TEST(MailClient, AnInterruptedClientIsAUserAbort)
{
    TempDir dir;
    const std::string program = dir.file("client");
    // The script sends SIGINT to its own shell; the sleep keeps it running only if the signal does
    // not end it.
    ASSERT_TRUE(writeFileBytes(program, "#!/bin/sh\nkill -INT $$\nsleep 5\n"));
    chmod(program.c_str(), 0700);
    // The test expects a client ended by SIGINT to count as UserAbort, which failed() does not
    // treat as a failure.
    const MailClientResult r = MailClient(program).compose("s", "f", {});
    EXPECT_EQ(r.status, MailClientResult::Status::UserAbort);
    EXPECT_FALSE(r.failed());
}

}  // namespace
