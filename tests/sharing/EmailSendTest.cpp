// Tests of the e-mail road of a stored version, with a recording mail client first on PATH.
#include "EmailSend.h"

#include "FakeMailClient.h"
#include "RepositoryHome.h"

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
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string payload;
    int32_t id = 0;
};

TEST_F(EmailSendTest, TheVersionTheSubjectAndTheRecipientsInOrder)
{
    FakeMailClient fake;
    const EmailSendResult r =
        send_version_by_email(t.repository(), id, t.home(), {"b@x.org", "-x@y", "a@x.org"}, MailClient());
    EXPECT_EQ(r.status, EmailSendResult::Status::Composed);
    const std::string attachment = t.home().temp() + "/report.doc";
    EXPECT_EQ(fake.arguments(),
              (std::vector<std::string>{"--subject", "report.doc", "--attach", attachment, "b@x.org", "a@x.org"}));
    EXPECT_EQ(r.addresses.refused, std::vector<std::string>{"-x@y"});
    EXPECT_EQ(fake.attachmentBytes(), payload);
}

TEST_F(EmailSendTest, NothingToSendAndAClientThatCannotRun)
{
    FakeMailClient fake;
    EXPECT_EQ(send_version_by_email(t.repository(), 12345, t.home(), {"a@x.org"}, MailClient()).status,
              EmailSendResult::Status::NoVersion);
    EXPECT_FALSE(fake.called());
    fake.remove();
    const EmailSendResult r = send_version_by_email(t.repository(), id, t.home(), {"a@x.org"}, MailClient());
    EXPECT_EQ(r.status, EmailSendResult::Status::SendFailed);
    EXPECT_EQ(r.client.status, MailClientResult::Status::NotStarted);
}

}  // namespace
