// Offscreen tests of Edit DataBase List and Add DataBase with scripted answers.
#include "CAdd_DataBase.h"
#include "CEdit_DataBaseList.h"
#include "DataBaseListFixture.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// True only when stat succeeds and the path is a directory; a missing path gives false.
bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Browse asks once for a folder with that caption and shows the answer without its trailing slash.
// Neither browsing nor Cancel may create the baseline folder.
TEST(AddDataBase, BrowsingSetsTheLocationAndCreatesNothing)
{
    TempDir where;
    ScriptedPrompt prompt;
    CAdd_DataBase dialog;
    EXPECT_EQ(QStringLiteral("Add DataBase"), dialog.windowTitle());
    EXPECT_TRUE(dialog.locationEdit()->isReadOnly());

    prompt.answerFolder(QString::fromStdString(where.path() + "/"));
    dialog.browseButton()->click();
    ASSERT_EQ(1, prompt.calls().size());
    EXPECT_EQ(QStringLiteral("folder"), prompt.calls()[0].kind);
    EXPECT_EQ(QStringLiteral("please select a location"), prompt.calls()[0].caption);
    EXPECT_EQ(QString::fromStdString(where.path()), dialog.locationEdit()->text());
    EXPECT_FALSE(isFolder(where.file("baseline")));

    // A cancelled browser leaves the location as it was.
    dialog.browseButton()->click();
    EXPECT_EQ(QString::fromStdString(where.path()), dialog.locationEdit()->text());

    dialog.nameEdit()->setText(QStringLiteral("Projects"));
    dialog.cancelButton()->click();
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    EXPECT_FALSE(isFolder(where.file("baseline")));
}

// Typed keys do not reach the read-only location box. The pixel checks at x = 1, 3 and the middle
// of the centre row compare each box with the palette colour it should show.
TEST(AddDataBase, LocationBoxLooksReadOnlyAndIgnoresTyping)
{
    ScriptedPrompt prompt;
    CAdd_DataBase dialog;
    dialog.show();
    QLineEdit* location = dialog.locationEdit();
    QLineEdit* name = dialog.nameEdit();
    location->setFocus();
    QTest::keyClicks(location, "/typed/folder");
    EXPECT_TRUE(location->text().isEmpty());

    // Inside the flat frame the name box shows the edit background and the location box the
    // dialog's face colour, frame rings included.
    const QImage nameLook = name->grab().toImage();
    const QImage locationLook = location->grab().toImage();
    const QRgb face = dialog.palette().color(QPalette::Active, QPalette::Window).rgb();
    const QRgb editBackground = dialog.palette().color(QPalette::Active, QPalette::Base).rgb();
    // If the two colours were equal, the pixel checks could not tell the boxes apart.
    ASSERT_NE(face, editBackground);
    for (int x : {1, 3, locationLook.width() / 2}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(locationLook.pixel(x, locationLook.height() / 2), face);
        EXPECT_EQ(nameLook.pixel(x, nameLook.height() / 2), editBackground);
    }
}

// Each refused case gets its own dialog and prompt, so exactly one message is expected per case
// and the dialog is not accepted. A name with trailing blanks is accepted and trimmed.
TEST(AddDataBase, OkRefusesWhatCannotBeAddedAndStaysOpen)
{
    struct Case {
        QString name;
        QString location;
        QString message;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("/srv"), QStringLiteral("you must input a database name!")},
        {QStringLiteral("   "), QStringLiteral("/srv"), QStringLiteral("you must input a database name!")},
        {QStringLiteral("Default"), QStringLiteral("/srv"),
         QStringLiteral("default database is already exist, please change the name")},
        {QStringLiteral("default database "), QStringLiteral("/srv"),
         QStringLiteral("default database is already exist, please change the name")},
        {QStringLiteral("a|b"), QStringLiteral("/srv"),
         QStringLiteral("A database name can't hold \"|\", line ends or control characters!")},
        {QStringLiteral("Projects"), QString(), QStringLiteral("you must select a location for this database!")},
        {QStringLiteral("Projects"), QStringLiteral("/srv/a|b"),
         QStringLiteral("The location of a database can't hold \"|\" or line ends!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " @ " + c.location.toStdString());
        ScriptedPrompt prompt;
        CAdd_DataBase dialog;
        dialog.nameEdit()->setText(c.name);
        dialog.locationEdit()->setText(c.location);
        dialog.okButton()->click();
        // A refused OK leaves the dialog unaccepted, so the user can correct it.
        EXPECT_NE(QDialog::Accepted, dialog.result());
        ASSERT_EQ(1, prompt.messages().size());
        EXPECT_EQ(c.message, prompt.messages()[0].text);
        EXPECT_EQ(QStringLiteral("ERROR!"), prompt.messages()[0].caption);
        EXPECT_EQ(Prompt::Icon::Error, prompt.messages()[0].icon);
    }

    ScriptedPrompt prompt;
    CAdd_DataBase dialog;
    dialog.nameEdit()->setText(QStringLiteral("Projects  "));
    dialog.locationEdit()->setText(QStringLiteral("/srv/projects"));
    dialog.okButton()->click();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(QStringLiteral("Projects"), dialog.name());
    EXPECT_EQ(QStringLiteral("/srv/projects"), dialog.location());
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// A home with database.list naming one database whose folder exists and one whose folder is
// gone; the pages hold what the main window builds from it: the default one and the first.
class EditDataBaseListTest : public DataBaseListFixture {
protected:
    // The list gets two name|location| lines, the second pointing to a folder that does not exist.
    // Projects is shown at page 1, and both current and openDb start at that page; page 0 is the
    // default database.
    void SetUp() override
    {
        DataBaseListFixture::SetUp();
        writeFileBytes(listPath, "Projects|" + projects + "|\r\nGone|" + elsewhere.file("gone") + "|\r\n");
        pages.addShown("Projects", projects);
        pages.current = 1;
        pages.openDb = 1;
    }
    // Selects every row whose first column equals name; with unique names that is one row.
    static void selectRowNamed(CEdit_DataBaseList& dialog, const QString& name)
    {
        for (int row = 0; row < dialog.list()->rowCount(); ++row) {
            if (dialog.list()->item(row, 0)->text() == name)
                dialog.list()->selectRow(row);
        }
    }
    std::vector<std::string> rowNames(const CEdit_DataBaseList& dialog) const
    {
        std::vector<std::string> names;
        for (const DataBaseEntry& e : dialog.rows())
            names.push_back(e.name);
        return names;
    }

    ScriptedPrompt prompt;
};

// A line whose folder is gone is still listed as a row with its location.
TEST_F(EditDataBaseListTest, ShowsEveryLineAlsoOneWhoseFolderIsGone)
{
    CEdit_DataBaseList dialog(listPath, pages);
    EXPECT_EQ(QStringLiteral("Edit DataBase List"), dialog.windowTitle());
    const std::vector<DataBaseEntry> rows = dialog.rows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("Projects", rows[0].name);
    EXPECT_EQ(projects, rows[0].location);
    EXPECT_EQ("Gone", rows[1].name);
    EXPECT_EQ(elsewhere.file("gone"), rows[1].location);
}

// A listed name gives the duplicate message and Cancel adds nothing. The accepted entry adds a
// row, a page logged as "add Archive", a baseline folder at its location and a third list line,
// while the current page stays 1.
TEST_F(EditDataBaseListTest, AddAppendsTheRowThePageAndTheLine)
{
    CEdit_DataBaseList dialog(listPath, pages);
    std::vector<std::optional<DataBaseEntry>> answers{DataBaseEntry{"Projects", archive}, std::nullopt,
                                                      DataBaseEntry{"Archive", archive}};
    size_t next = 0;
    // answers.at throws if Add asks more often than there are answers.
    dialog.setDataBaseAsker([&](QWidget*) { return answers.at(next++); });

    dialog.addButton()->click();   // a name that is listed already
    ASSERT_EQ(1, prompt.messages().size());
    EXPECT_EQ(QStringLiteral("The database name is already exist,please change the name!"), prompt.messages()[0].text);
    dialog.addButton()->click();   // cancelled
    dialog.addButton()->click();
    EXPECT_EQ(1, prompt.messages().size());

    EXPECT_EQ((std::vector<std::string>{"Projects", "Gone", "Archive"}), rowNames(dialog));
    EXPECT_EQ((std::vector<std::string>{"add Archive"}), pages.log);
    EXPECT_EQ(1, pages.current);
    EXPECT_TRUE(isFolder(archive + "/baseline"));
    EXPECT_EQ(3u, read_database_list_rows(listPath).size());
}

// The list becomes a folder after it was read, so the add must report that it cannot be opened. It
// must not add a row or page or create any folder.
TEST_F(EditDataBaseListTest, AListThatCannotBeOpenedIsNotCalledADuplicate)
{
    CEdit_DataBaseList dialog(listPath, pages);
    ASSERT_EQ(0, ::unlink(listPath.c_str()));
    ASSERT_EQ(0, ::mkdir(listPath.c_str(), 0777));
    dialog.setDataBaseAsker([&](QWidget*) { return DataBaseEntry{"Archive", archive}; });
    dialog.addButton()->click();
    ASSERT_EQ(1, prompt.messages().size());
    EXPECT_EQ(QStringLiteral("The database list can not be opened!"), prompt.messages()[0].text);
    EXPECT_EQ(2u, dialog.rows().size());
    EXPECT_TRUE(pages.log.empty());
    EXPECT_FALSE(isFolder(archive + "/baseline"));
}

// Removing the current database hides its page, clears and makes the first shown page, 0, current,
// and sets openDb to -1. Only its list line goes; the folder stays.
TEST_F(EditDataBaseListTest, RemovingTheCurrentDatabaseHidesItsPageAndMakesTheFirstShownCurrent)
{
    CEdit_DataBaseList dialog(listPath, pages);
    selectRowNamed(dialog, QStringLiteral("Projects"));
    dialog.deleteButton()->click();
    EXPECT_EQ(std::vector<std::string>{"Gone"}, rowNames(dialog));
    EXPECT_EQ((std::vector<std::string>{"hide 1", "clear", "current 0"}), pages.log);
    EXPECT_EQ(0, pages.current);
    EXPECT_EQ(-1, pages.openDb);
    EXPECT_EQ(1u, read_database_list_rows(listPath).size());
    EXPECT_TRUE(isFolder(projects));   // the folder and its files stay
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// No other page is shown, so current becomes -1.
TEST_F(EditDataBaseListTest, RemovingTheLastShownDatabaseLeavesNoneCurrent)
{
    pages.shown[0] = false;   // the default database is not shown
    CEdit_DataBaseList dialog(listPath, pages);
    selectRowNamed(dialog, QStringLiteral("Projects"));
    dialog.deleteButton()->click();
    EXPECT_EQ((std::vector<std::string>{"hide 1", "clear", "current -1"}), pages.log);
    EXPECT_EQ(-1, pages.current);
}

// The removed row has no page, so the page log stays empty and Projects stays current; its line is
// the one left in the file.
TEST_F(EditDataBaseListTest, RemovingARowWhoseFolderIsGoneKeepsTheCurrentDatabase)
{
    pages.shown[0] = false;
    CEdit_DataBaseList dialog(listPath, pages);
    selectRowNamed(dialog, QStringLiteral("Gone"));
    dialog.deleteButton()->click();
    EXPECT_EQ(std::vector<std::string>{"Projects"}, rowNames(dialog));
    EXPECT_TRUE(pages.log.empty());
    EXPECT_EQ(1, pages.current);
    const std::vector<DataBaseEntry> left = read_database_list_rows(listPath);
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ("Projects", left[0].name);

    // Delete with no row selected does nothing.
    dialog.list()->clearSelection();
    dialog.deleteButton()->click();
    EXPECT_EQ(1u, dialog.rows().size());
}

// Without setDataBaseAsker, Add opens a real modal CAdd_DataBase. The zero-time single shot fills
// in a name with a trailing blank, browses to the folder answer the prompt holds and presses OK;
// the name shows up trimmed.
TEST_F(EditDataBaseListTest, AddAsksWithTheAddDataBaseDialog)
{
    CEdit_DataBaseList dialog(listPath, pages);
    prompt.answerFolder(QString::fromStdString(archive));
    bool answered = false;
    QTimer::singleShot(0, [&answered] {
        auto* add = qobject_cast<CAdd_DataBase*>(QApplication::activeModalWidget());
        if (!add)
            return;
        add->nameEdit()->setText(QStringLiteral("Archive "));
        add->browseButton()->click();
        add->okButton()->click();
        answered = true;
    });
    dialog.addButton()->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ((std::vector<std::string>{"Projects", "Gone", "Archive"}), rowNames(dialog));
    EXPECT_EQ(archive, dialog.rows().back().location);
    EXPECT_EQ((std::vector<std::string>{"add Archive"}), pages.log);
}

}  // namespace
