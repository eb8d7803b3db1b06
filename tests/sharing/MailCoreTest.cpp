// Tests of the e-mail core: the address sources, the address checks and the mail client's start.
#include "AddressBook.h"
#include "FakeMailClient.h"
#include "MailAddress.h"
#include "MailClient.h"
#include "MailTexts.h"
#include "TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class AddressSourceTest : public ::testing::Test {
protected:
    AddressSourceTest() : home(dir.file("home")) { std::filesystem::create_directories(home.conf()); }
    TempDir dir;
    Home home;
};

TEST_F(AddressSourceTest, EachSourceReadsItsOwnFile)
{
    ASSERT_TRUE(writeFileBytes(home.confFile("addressbook.vcf"),
                               "BEGIN:VCARD\r\nFN:Book\r\n  One\r\nEMAIL:book@x.org\r\nEND:VCARD\r\n"));
    ASSERT_TRUE(writeFileBytes(home.confFile("contacts.vcf"),
                               "BEGIN:VCARD\nFN:Contact\nEND:VCARD\nBEGIN:VCARD\nFN:Two\nEMAIL:two@x.org\nEND:VCARD\n"));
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
    enum State { Missing, Folder, NoCard, NotText };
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
    const Case cases[] = {
        {"missing address book", AddressSource::AddressBook, Missing, mail_text::AddressBookError},
        {"address book is a folder", AddressSource::AddressBook, Folder, unreadableBook},
        {"empty address book is no error", AddressSource::AddressBook, NoCard, ""},
        {"address book in UTF-16 without a byte-order mark", AddressSource::AddressBook, NotText, undecodableBook},
        {"missing contacts", AddressSource::Contacts, Missing, mail_text::NoContactsFolder},
        {"contacts is a folder", AddressSource::Contacts, Folder, unreadableContacts},
        {"contacts without a card", AddressSource::Contacts, NoCard, mail_text::NoContacts},
        {"contacts in UTF-16 without a byte-order mark", AddressSource::Contacts, NotText, undecodableContacts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = address_source_path(c.source, home);
        std::filesystem::remove_all(path);
        if (c.state == Folder)
            std::filesystem::create_directory(path);
        if (c.state == NoCard) {
            ASSERT_TRUE(writeFileBytes(path, "VERSION:3.0\n"));
        }
        if (c.state == NotText) {
            static constexpr char Utf16[] = "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0A\0\n\0";
            ASSERT_TRUE(writeFileBytes(path, std::string(Utf16, sizeof Utf16 - 1)));
        }
        const AddressBookResult r = load_address_source(c.source, home);
        EXPECT_EQ(r.error, c.message);
        EXPECT_TRUE(r.contacts.empty());
    }
    EXPECT_EQ(unreadableContacts, "The address book " + home.confFile("contacts.vcf") + " cannot be read: Is a directory!");
    EXPECT_EQ(undecodableBook, "The address book " + home.confFile("addressbook.vcf") +
                                   " cannot be read: it is neither UTF-8 nor UTF-16 with a byte-order mark!");

    // The same book with a byte-order mark is read.
    ASSERT_TRUE(writeFileBytes(home.confFile("contacts.vcf"),
                               std::string("\xFF\xFE" "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0A\0\n\0", 36)));
    const AddressBookResult utf16 = load_address_source(AddressSource::Contacts, home);
    EXPECT_EQ(utf16.error, "");
    EXPECT_EQ(utf16.contacts, (std::vector<VCardContact>{{"A", ""}}));
}

TEST(MailAddress, OnlyPlainAddressesPass)
{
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
    };
    for (const auto& [address, usable] : cases)
        EXPECT_EQ(usable_mail_address(address), usable) << address;

    const AddressCheck check = check_mail_addresses({"b@x", "-x@y", "a@x", "bad"});
    EXPECT_EQ(check.usable, (std::vector<std::string>{"b@x", "a@x"}));
    EXPECT_EQ(check.refused, (std::vector<std::string>{"-x@y", "bad"}));
    EXPECT_EQ(refused_addresses_message(check.refused),
              "these e-mail addresses can not be used: \"-x@y\", \"bad\"!");
}

TEST(MailClient, StartsTheClientWithAnArgumentVectorAndReadsItsStatus)
{
    TempDir dir;
    // A subject and an attachment that a shell would split or expand reach the client unchanged.
    const std::string attachment = dir.file("a b;$(touch x).doc");
    ASSERT_TRUE(writeFileBytes(attachment, "bytes"));
    {
        FakeMailClient fake;
        const MailClientResult r = MailClient().compose("a b;$(touch x).doc", attachment, {"one@x", "two@x"});
        EXPECT_EQ(r.status, MailClientResult::Status::Composed);
        EXPECT_FALSE(r.failed());
        EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"--subject", "a b;$(touch x).doc", "--attach",
                                                               attachment, "one@x", "two@x"}));
        EXPECT_EQ(fake.attachmentBytes(), "bytes");
        EXPECT_FALSE(fileExists("x"));
    }
    {
        FakeMailClient fake(3);
        const MailClientResult r = MailClient().compose("s", attachment, {});
        EXPECT_EQ(r.status, MailClientResult::Status::Failed);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"--subject", "s", "--attach", attachment}));
    }
    {
        FakeMailClient fake;
        fake.remove();
        const MailClientResult r = MailClient().compose("s", attachment, {"a@b"});
        EXPECT_EQ(r.status, MailClientResult::Status::NotStarted);
        EXPECT_TRUE(r.failed());
    }
}

TEST(MailClient, AnInterruptedClientIsAUserAbort)
{
    TempDir dir;
    const std::string program = dir.file("client");
    ASSERT_TRUE(writeFileBytes(program, "#!/bin/sh\nkill -INT $$\nsleep 5\n"));
    chmod(program.c_str(), 0700);
    const MailClientResult r = MailClient(program).compose("s", "f", {});
    EXPECT_EQ(r.status, MailClientResult::Status::UserAbort);
    EXPECT_FALSE(r.failed());
}

}  // namespace
