// Tests of the recipients dialog: its two sources, Add and Del, and what OK hands back.
#include "CMail.h"

#include "MailTexts.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The fixture writes two vCard files into home's configuration folder: addressbook.vcf feeds the
// first source, contacts.vcf the second, where Nobody has no EMAIL line.
class CMailTest : public ::testing::Test {
protected:
    // home is built from a path inside dir, which works only because dir is declared, and so
    // constructed, before home.
    CMailTest() : home(dir.file("home"))
    {
        // The configuration folder must exist before the files are written into it.
        std::filesystem::create_directories(home.conf());
        writeFileBytes(home.confFile("addressbook.vcf"),
                       "BEGIN:VCARD\nFN:Ann\nEMAIL:ann@x.org\nEND:VCARD\n"
                       "BEGIN:VCARD\nFN:Bob\nEMAIL:bob@x.org\nEND:VCARD\n"
                       "BEGIN:VCARD\nFN:Cy\nEMAIL:cy@x.org\nEND:VCARD\n");
        writeFileBytes(home.confFile("contacts.vcf"),
                       "BEGIN:VCARD\nFN:Dee\nEMAIL:dee@y.org\nEND:VCARD\n"
                       "BEGIN:VCARD\nFN:Nobody\nEND:VCARD\n");
    }
    // Collects column col of each top-level row, in display order, so that a whole list can be
    // compared at once.
    static QStringList column(const QTreeWidget* w, int col)
    {
        QStringList out;
        for (int i = 0; i < w->topLevelItemCount(); ++i)
            out << w->topLevelItem(i)->text(col);
        return out;
    }
    // Add works on the current item, so the row is made current before the click; with no current
    // item, Add adds nothing.
    void add(CMail& dialog, int row)
    {
        dialog.addressReport()->setCurrentItem(dialog.addressReport()->topLevelItem(row));
        dialog.addButton()->click();
    }

    TempDir dir;
    Home home;
    // The tests read back through prompt what the dialog reported, its caption, text and icon,
    // instead of showing a box.
    ScriptedPrompt prompt;
};

TEST_F(CMailTest, ShowsTheAddressBookAtOnceAndSwitchesSources)
{
    CMail dialog(home);
    EXPECT_EQ(dialog.windowTitle(), "Select E-Mail Address");
    EXPECT_EQ(dialog.addressBookButton()->text(), "OutLook Express Address");
    EXPECT_EQ(dialog.outlookButton()->text(), "OutLook Address");
    EXPECT_EQ(dialog.addressReport()->headerItem()->text(0), "Name");
    EXPECT_EQ(dialog.addressReport()->headerItem()->text(1), "Address");
    EXPECT_EQ(dialog.addedList()->headerItem()->text(0), "Added Address");
    EXPECT_TRUE(dialog.addressBookButton()->isChecked());
    // Rows keep the order of the cards in the file.
    EXPECT_EQ(column(dialog.addressReport(), 0), (QStringList{"Ann", "Bob", "Cy"}));

    dialog.outlookButton()->click();
    EXPECT_TRUE(dialog.outlookButton()->isChecked());
    EXPECT_EQ(column(dialog.addressReport(), 0), (QStringList{"Dee", "Nobody"}));
    // A contact without an address is still listed, with an empty address.
    EXPECT_EQ(column(dialog.addressReport(), 1), (QStringList{"dee@y.org", ""}));

    dialog.addressBookButton()->click();
    EXPECT_EQ(column(dialog.addressReport(), 1), (QStringList{"ann@x.org", "bob@x.org", "cy@x.org"}));
    // Switching between the sources raises no message.
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// Without contacts.vcf, choosing that source reports NoContactsFolder as an error and leaves the
// address-book rows shown instead of clearing them.
TEST_F(CMailTest, AnUnreadableSourceShowsItsMessageAndKeepsTheRows)
{
    std::filesystem::remove(home.confFile("contacts.vcf"));
    CMail dialog(home);
    dialog.outlookButton()->click();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, mail_text::NoContactsFolder);
    EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Error);
    EXPECT_EQ(column(dialog.addressReport(), 0), (QStringList{"Ann", "Bob", "Cy"}));

    std::filesystem::remove(home.confFile("addressbook.vcf"));
    prompt.clear();
    // When the address book itself is missing, the constructor reports the error, and the list
    // starts empty.
    CMail empty(home);
    EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::AddressBookError});
    EXPECT_EQ(empty.addressReport()->topLevelItemCount(), 0);
}

TEST_F(CMailTest, AddAndDelKeepTheOrderAddedAndOkHandsItBack)
{
    CMail dialog(home);
    dialog.addButton()->click();   // no focused row: nothing
    EXPECT_EQ(dialog.addedList()->topLevelItemCount(), 0);
    add(dialog, 1);
    add(dialog, 0);
    add(dialog, 1);                // the same address twice is allowed
    EXPECT_EQ(column(dialog.addedList(), 0), (QStringList{"bob@x.org", "ann@x.org", "bob@x.org"}));

    // Selecting the first added row, bob, and pressing Del leaves ann and bob.
    dialog.addedList()->topLevelItem(0)->setSelected(true);
    dialog.delButton()->click();
    dialog.delButton()->click();   // nothing selected any more: nothing
    // The new address goes after the last row: ann, bob, cy.
    add(dialog, 2);                // inserted past the end: last
    EXPECT_EQ(column(dialog.addedList(), 0), (QStringList{"ann@x.org", "bob@x.org", "cy@x.org"}));

    dialog.outlookButton()->click();
    // Row 1 in the second source is Nobody, whose address is empty, so the count stays at 3.
    add(dialog, 1);                // a contact without an address adds nothing
    EXPECT_EQ(dialog.addedList()->topLevelItemCount(), 3);

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // addresses() returns the added rows in their displayed order, duplicates included.
    EXPECT_EQ(dialog.addresses(), (std::vector<std::string>{"ann@x.org", "bob@x.org", "cy@x.org"}));
}

// What OK hands back is the address as the book holds it, byte for byte, so that one that is not
// UTF-8 reaches the checks unchanged (and is refused by name) instead of silently repaired.
TEST_F(CMailTest, OkHandsBackTheAddressesAsTheBookHoldsThem)
{
    writeFileBytes(home.confFile("addressbook.vcf"),
                   "BEGIN:VCARD\nFN:Caf\xE9\nEMAIL:caf\xE9@example.org\nEND:VCARD\n"
                   "BEGIN:VCARD\nFN:J\xC3\xBCrgen\nEMAIL:j\xC3\xBCrgen@example.de\nEND:VCARD\n");
    CMail dialog(home);
    // The list shows the text as QString::fromUtf8 turns these bytes into, which need not be the
    // bytes themselves.
    EXPECT_EQ(column(dialog.addressReport(), 1),
              (QStringList{QString::fromUtf8("caf\xE9@example.org"), QString::fromUtf8("j\xC3\xBCrgen@example.de")}));
    add(dialog, 0);
    add(dialog, 1);
    dialog.accept();
    // Whatever the list shows, addresses() must return the exact bytes of the file.
    EXPECT_EQ(dialog.addresses(), (std::vector<std::string>{"caf\xE9@example.org", "j\xC3\xBCrgen@example.de"}));
}

}  // namespace
