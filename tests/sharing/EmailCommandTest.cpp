// Tests of Send By E-Mail as the main window runs it, with a recording mail client first on PATH.
#include "EmailCommand.h"

#include "FakeMailClient.h"
#include "MailTexts.h"
#include "ScriptedPrompt.h"
#include "RepositoryHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The host of the command: no window, the test home and its open repository.
CommandHost hostOf(RepositoryHome& t)
{
    CommandHost host;
    host.home = t.home();
    host.repository = [&t] { return &t.repository(); };
    return host;
}

class EmailCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        payload.assign(70000, '\0');
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 31 + 7);
        id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "report.doc", payload, "memo");
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "other.doc", "other", "");
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
        focusedId = id;
        command.setAddressDialog([this](QWidget*, const Home&) -> std::optional<std::vector<std::string>> {
            ++dialogRuns;
            return chosen;
        });
    }

    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string payload;
    int32_t id = 0;
    std::optional<qint32> focusedId;
    EmailCommand command{hostOf(t)};
    std::optional<std::vector<std::string>> chosen = std::vector<std::string>{"b@x.org", "a@x.org", "c@x.org"};
    int dialogRuns = 0;
    ScriptedPrompt prompt;
};

TEST_F(EmailCommandTest, HandsTheExtractedVersionAndTheRecipientsToTheMailClient)
{
    FakeMailClient fake;
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Composed);
    EXPECT_EQ(dialogRuns, 1);
    const std::string attachment = t.home().temp() + "/report.doc";
    EXPECT_EQ(fake.arguments(), (std::vector<std::string>{"--subject", "report.doc", "--attach", attachment,
                                                           "b@x.org", "a@x.org", "c@x.org"}));
    EXPECT_EQ(readFileBytes(attachment), payload);   // left in the temporary folder
    EXPECT_TRUE(prompt.messages().isEmpty());

    // No recipients still opens the compose window with the attachment.
    chosen = std::vector<std::string>{};
    FakeMailClient second;
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Composed);
    EXPECT_EQ(second.arguments().size(), 4u);
}

TEST_F(EmailCommandTest, RefusedAddressesAreNamedAndLeftOut)
{
    FakeMailClient fake;
    chosen = std::vector<std::string>{"-oQ@x", "ok@x.org", "mailto:a@b?attach=/etc/passwd"};
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Composed);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_TRUE(prompt.messages()[0].text.contains("\"-oQ@x\""));
    EXPECT_TRUE(prompt.messages()[0].text.contains("\"mailto:a@b?attach=/etc/passwd\""));
    const std::vector<std::string> args = fake.arguments();
    EXPECT_EQ(std::vector<std::string>(args.begin() + 4, args.end()), std::vector<std::string>{"ok@x.org"});
}

TEST_F(EmailCommandTest, FailuresAndNothingToDo)
{
    {
        // The mail client is missing, or ends with a failure.
        FakeMailClient fake;
        fake.remove();
        EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::SendFailed);
        EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::SendFailed});
        prompt.clear();
        FakeMailClient failing(4);
        EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::SendFailed);
        EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::SendFailed});
        EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    }
    prompt.clear();
    FakeMailClient fake;
    // Cancelled dialog: nothing extracted, no client.
    chosen.reset();
    std::filesystem::remove_all(t.home().temp());
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Cancelled);
    EXPECT_FALSE(fake.called());
    EXPECT_FALSE(std::filesystem::exists(t.home().temp() + "/report.doc"));

    // No focused version, or one that is not among the records: no dialog at all.
    const int runs = dialogRuns;
    focusedId.reset();
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::NoVersion);
    focusedId = 9999;
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::NoVersion);
    EXPECT_EQ(dialogRuns, runs);

    // The temporary folder cannot be made: the extraction's message, no client.
    chosen = std::vector<std::string>{"a@x.org"};
    focusedId = id;
    ASSERT_TRUE(writeFileBytes(t.home().temp(), "not a folder"));
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::ExtractFailed);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_TRUE(prompt.messages()[0].text.contains("temporary folder"));
    EXPECT_FALSE(fake.called());
    EXPECT_TRUE(prompt.messages().size() == 1);
}

}  // namespace
