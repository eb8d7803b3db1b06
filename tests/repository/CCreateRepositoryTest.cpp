// Tests of the repository name dialog.
#include "CCreateRepository.h"

#include "ScriptedPrompt.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(RepositoryNameDialog, AcceptsOnlyNamesThatPassTheChecks)
{
    // 100 characters is the limit: 101 is rejected and exactly 100 passes. A name of blanks
    // passes, and a slash is rejected with a message whose text is not pinned, so its message is
    // nullptr and the text check is skipped.
    const struct {
        std::string name;
        bool accepted;
        const char* caption;
        const char* message;
    } cases[] = {
        {"", false, "ERROR", "A repository name must be gaven!"},
        {std::string(101, 'x'), false, "ERROR", "The length of repository name can't be larger than 100 characters!"},
        {std::string(100, 'x'), true, "", ""},
        {"   ", true, "", ""},
        {"a/b", false, "ERROR", nullptr},
        {"docs", true, "", ""},
    };
    for (const auto& c : cases) {
        // Collects the prompts the dialog raises instead of showing them, and is made new in each
        // case so its message count starts at zero.
        ScriptedPrompt prompt;
        CCreateRepository dialog(CCreateRepository::Mode::Create, "/data", RepositoryKind::Version);
        dialog.nameEdit()->setText(QString::fromStdString(c.name));
        // Clicking OK runs the checks; the dialog closes as Accepted only when they all pass.
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(prompt.messages().isEmpty());
            // nameUtf8 gives back exactly the typed bytes, including the 100-character and
            // all-blank names.
            EXPECT_EQ(dialog.nameUtf8(), c.name);
        } else {
            ASSERT_EQ(prompt.messages().size(), 1) << c.name;
            EXPECT_EQ(prompt.messages().at(0).caption, c.caption);
            EXPECT_EQ(prompt.messages().at(0).icon, Prompt::Icon::Error);
            if (c.message) {
                EXPECT_EQ(prompt.messages().at(0).text, c.message);
            }
            // A rejected name leaves name() empty rather than holding the text that was typed.
            EXPECT_TRUE(dialog.name().isEmpty());
        }
    }
}

TEST(RepositoryNameDialog, CaptionsAndButtons)
{
    CCreateRepository create(CCreateRepository::Mode::Create, "/data", RepositoryKind::Version);
    CCreateRepository rename(CCreateRepository::Mode::Rename, "/data", RepositoryKind::Baseline);
    EXPECT_EQ(create.windowTitle(), "Create Repository");
    EXPECT_EQ(rename.windowTitle(), "Rename Repository");
    EXPECT_EQ(create.okButton()->text(), "OK");
    EXPECT_EQ(create.cancelButton()->text(), "CANCEL");
    create.nameEdit()->setText("docs");
    // Cancel rejects the dialog and discards "docs", so name() is still empty after text was
    // typed.
    create.cancelButton()->click();
    EXPECT_EQ(create.result(), QDialog::Rejected);
    EXPECT_TRUE(create.name().isEmpty());
}
