// Tests of the e-mail road of a stored version, with a recording mail client first on PATH.
#include "EmailSend.h"

#include "FakeMailClient.h"
#include "RepositoryHome.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class EmailSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        payload.resize(300000);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 131 + (i >> 9));
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "other.doc", "other", "");
        id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "report.doc", payload, "memo");
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    }
    EmailSendResult send(EmailSendResult mail) const
    {
        finish_version_mail(mail, MailClient().compose(mail.extracted.fileName, mail.extracted.path,
                                                       mail.addresses.usable));
        return mail;
    }
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string payload;
    int32_t id = 0;
};

TEST_F(EmailSendTest, TheVersionTheSubjectAndTheRecipientsInOrder)
{
    FakeMailClient fake;
    const EmailSendResult ready = prepare_version_mail(t.repository(), id, t.home(), {"b@x.org", "-x@y", "a@x.org"});
    ASSERT_EQ(ready.status, EmailSendResult::Status::Ready);
    EXPECT_FALSE(fake.called());
    // The version waits under its own name in a folder of the mail's own in the temporary folder.
    const std::filesystem::path attachment = ready.extracted.path;
    EXPECT_EQ(attachment.filename(), "report.doc");
    EXPECT_EQ(attachment.parent_path(), ready.folder);
    EXPECT_EQ(attachment.parent_path().parent_path(), t.home().temp());
    EXPECT_TRUE(isOutgoingMailFolderName(attachment.parent_path().filename().string())) << attachment;

    const EmailSendResult r = send(ready);
    EXPECT_EQ(r.status, EmailSendResult::Status::Composed);
    EXPECT_EQ(fake.subject(), "report.doc");
    EXPECT_EQ(fake.recipients(), (std::vector<std::string>{"b@x.org", "a@x.org"}));
    EXPECT_EQ(fake.attachmentPath(), attachment);
    EXPECT_EQ(r.addresses.refused, std::vector<std::string>{"-x@y"});
    EXPECT_EQ(fake.attachmentBytes(), payload);

    // A second mail of the same version does not touch the first one's attachment, which the
    // mail client may not have sent yet.
    const EmailSendResult second = prepare_version_mail(t.repository(), id, t.home(), {});
    ASSERT_EQ(second.status, EmailSendResult::Status::Ready);
    EXPECT_NE(second.folder, ready.folder);
    EXPECT_EQ(readFileBytes(ready.extracted.path), payload);
}

TEST_F(EmailSendTest, NothingToSendAndAClientThatCannotRun)
{
    FakeMailClient fake;
    EXPECT_EQ(prepare_version_mail(t.repository(), 12345, t.home(), {"a@x.org"}).status,
              EmailSendResult::Status::NoVersion);
    EXPECT_FALSE(std::filesystem::exists(t.home().temp()));

    // A client that cannot run leaves no folder behind: nothing will read it.
    fake.remove();
    const EmailSendResult r = send(prepare_version_mail(t.repository(), id, t.home(), {"a@x.org"}));
    EXPECT_EQ(r.status, EmailSendResult::Status::SendFailed);
    EXPECT_EQ(r.client.status, MailClientResult::Status::NotStarted);
    EXPECT_FALSE(r.folder.empty());
    EXPECT_FALSE(std::filesystem::exists(r.folder));

    // Neither does an extraction that fails.
    std::filesystem::remove_all(t.home().temp());
    ASSERT_TRUE(writeFileBytes(t.home().temp(), "not a folder"));
    const EmailSendResult blocked = prepare_version_mail(t.repository(), id, t.home(), {"a@x.org"});
    EXPECT_EQ(blocked.status, EmailSendResult::Status::ExtractFailed);
    EXPECT_EQ(blocked.extracted.status, VersionViewer::Status::TempFolderFailed);
    EXPECT_EQ(blocked.extracted.error, ENOTDIR);
    EXPECT_EQ(VersionViewer::message(blocked.extracted),
              "The temporary folder " + t.home().temp() + " cannot be created!");
}

}  // namespace
