// Send By E-Mail inside the main frame: a checked-in document mailed to two picked addresses.
#include "AppTestSupport.h"
#include "CInputMemo.h"
#include "CMail.h"
#include "CMainFrame.h"
#include "CMyTabCtrl.h"
#include "CVersionTreeView.h"
#include "CReportView.h"
#include "CommandIds.h"
#include "FakeMailClient.h"
#include "ScriptedPrompt.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Frame fixture plus a scripted prompt that answers the file question and records every message
// box raised during the test.
class EmailFrameTest : public FrameTest {
protected:
    ScriptedPrompt prompt;
};

}  // namespace

TEST_F(EmailFrameTest, MailsTheFocusedVersionToThePickedContacts)
{
    // Two address sources with one contact each; the dialog script below takes Ann from the first
    // and Bob from the second.
    home.writeConf("addressbook.vcf", "BEGIN:VCARD\nFN:Ann\nEMAIL:ann@x.org\nEND:VCARD\n");
    home.writeConf("contacts.vcf", "BEGIN:VCARD\nFN:Bob\nEMAIL:bob@y.org\nEND:VCARD\n");
    // An empty Version store "docs" in the default database gives the version tree an item to
    // select; the baseline folder is created before the store is opened.
    std::filesystem::create_directories(home.path("data") + "/baseline");
    {
        mylib_dbm store(repository_base_path(home.path("data"), RepositoryKind::Version, "docs").c_str());
        // The repository must exist on disk before the frame is built, so that the frame lists it.
        ASSERT_TRUE(store.is_open());
    }
    CMainFrame frame{Home(home.root()), 1};
    CVersionTreeView* tree = frame.dataBasePage(0)->versionTree();
    // The version tree gets focus and docs is made current, so Add File has a repository to check
    // into.
    tree->setFocus();
    tree->setCurrentItem(findItem(tree, "docs"));

    const std::string document = home.makeFolder("work") + "/plan.odt";
    // Ten bytes with an embedded NUL; the same ten bytes are expected in the attachment, so a copy
    // that stopped at the first zero byte would fail the last check.
    writeFileBytes(document, std::string("plan\0bytes", 10));
    prompt.answerFile(QString::fromStdString(document));
    // Add File opens a memo dialog, which is accepted as it is.
    whenShown<CInputMemo>([](CInputMemo* d) { d->okButton()->click(); });
    // Command states are refreshed after each change of focus or content, before a command is
    // triggered.
    frame.updateCommandStates();
    trigger(frame, cmd::AddFile);
    ASSERT_EQ(frame.reportView()->reportModel()->rowCount(), 1);
    // Focusing the only record gives Send By E-Mail the checked-in version to mail.
    frame.reportView()->focusRecord(frame.reportView()->reportModel()->rowAt(0)->id);
    frame.updateCommandStates();

    FakeMailClient client;
    // Picks the top contact, switches to the other source with the outlook button, picks its top
    // contact, then accepts; the expected recipient order, ann then bob, follows from these steps.
    whenShown<CMail>([](CMail* d) {
        d->addressReport()->setCurrentItem(d->addressReport()->topLevelItem(0));
        d->addButton()->click();
        d->outlookButton()->click();
        d->addressReport()->setCurrentItem(d->addressReport()->topLevelItem(0));
        d->addButton()->click();
        d->findChild<QPushButton*>("IDOK")->click();
    });
    trigger(frame, cmd::SendByEMail);
    // The mail client is started asynchronously, so the test polls until it has been called.
    ASSERT_TRUE(waitFor([&] { return client.called(); })) << "the mail client did not start";
    // No message box may appear; if one does, all their texts are joined into the failure output.
    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messageTexts().join("|").toStdString();
    EXPECT_EQ(client.subject(), "plan.odt");
    EXPECT_EQ(client.recipients(), (std::vector<std::string>{"ann@x.org", "bob@y.org"}));
    const std::filesystem::path attachment = client.attachmentPath();
    EXPECT_EQ(attachment.filename(), "plan.odt");
    // The attachment is placed one folder below home's temp folder and keeps the document's name,
    // which is also the subject.
    EXPECT_EQ(attachment.parent_path().parent_path(), home.path("temp"));
    EXPECT_EQ(client.attachmentBytes(), std::string("plan\0bytes", 10));
}
