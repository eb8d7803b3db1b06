// The Options dialog offscreen: its set-up from the two settings, its answer, and the command's writes and panel.
#include "CGlobalOptions.h"
#include "COption.h"
#include "CTaskPanel.h"
#include "OptionsCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// One set-up row: show and theme go to the constructor; checked is the expected state of the
// show-default box, and radio is the expected theme button.
struct SetUpCase {
    int show;
    int theme;
    bool checked;
    const char* radio;   // object name of the checked radio button
};

// Runs `drive` on the Options dialog as soon as it is shown modally.
void whenShown(const std::function<void(COption&)>& drive)
{
    // A zero-delay single shot runs when the event loop next turns, which is inside the modal
    // dialog's own loop. whenShown must therefore be called before the call that shows the dialog.
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<COption*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda ends only the lambda; the failure is still recorded for the
        // test.
        ASSERT_NE(dialog, nullptr);
        drive(*dialog);
    });
}

// One database, the default, which is current and whose group is shown, expanded and special.
OptionsState oneDatabase(int show, int theme)
{
    OptionsState s;
    s.showDefault = show;
    s.theme = theme;
    s.currentDb = 0;
    s.dataRoot = "/h/data/";
    s.locations = {"/h/data"};
    s.groups = {DataBaseGroupState{true, true, true}};
    return s;
}

}  // namespace

TEST(COption, ShowsTheSettingsItWasOpenedWith)
{
    // Style 2 maps to WinXPTheme and 0 to Office2000Theme; 6, and any other value such as 7, map
    // to WinXPClassicTheme.
    const SetUpCase cases[] = {
        {1, 2, true, "WinXPTheme"},
        {0, 0, false, "Office2000Theme"},
        {1, 6, true, "WinXPClassicTheme"},
        {1, 7, true, "WinXPClassicTheme"},   // any other style shows the classic theme
    };
    for (const SetUpCase& c : cases) {
        // The dialog is built but never shown; its widgets are read directly.
        COption dialog(c.show, c.theme);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
        ASSERT_EQ(dialog.tabs()->count(), 1);
        EXPECT_EQ(dialog.tabs()->tabText(0), QStringLiteral("Global Options"));
        EXPECT_EQ(dialog.page()->showDefaultDataBase()->isChecked(), c.checked);
        // The radio button is found by its object name, so the object names are part of what is
        // tested.
        auto* radio = dialog.page()->findChild<QRadioButton*>(QString::fromLatin1(c.radio));
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->isChecked()) << c.theme;
        EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("CANCEL"));
    }
}

TEST(COption, AnswersWithTheCheckedSettings)
{
    // Style 7 checks the classic button, so choice reports 6 rather than 7.
    COption dialog(1, 7);
    EXPECT_EQ(dialog.choice().showDefault, 1);
    EXPECT_EQ(dialog.choice().theme, 6);   // stored as 6 once OK is pressed
    // choice reads the widgets on each call; no OK press is needed to see a change.
    dialog.page()->office2000Theme()->setChecked(true);
    dialog.page()->showDefaultDataBase()->setChecked(false);
    EXPECT_EQ(dialog.choice().showDefault, 0);
    EXPECT_EQ(dialog.choice().theme, 0);
    dialog.page()->winXPTheme()->setChecked(true);
    EXPECT_EQ(dialog.choice().theme, 2);
}

TEST(COption, OkAndCancelOfTheModalDialog)
{
    // Queued before run_option_dialog so that it fires inside the dialog's modal loop.
    whenShown([](COption& d) {
        d.page()->office2000Theme()->setChecked(true);
        d.okButton()->click();
    });
    std::optional<OptionsChoice> answer = run_option_dialog(nullptr, 1, 2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->showDefault, 1);
    // The theme follows the checked Office 2000 button (0), and showDefault keeps the 1 it was
    // opened with.
    EXPECT_EQ(answer->theme, 0);

    whenShown([](COption& d) {
        d.page()->showDefaultDataBase()->setChecked(false);
        d.cancelButton()->click();
    });
    // Cancel gives an empty optional, even though the box was unchecked.
    EXPECT_FALSE(run_option_dialog(nullptr, 1, 2));
}

TEST(OptionsCommand, OkWithoutChangesLeavesConfigIniByteIdentical)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    // The file uses \n endings. An unchanged OK must leave it alone, whereas a rewrite produces
    // \r\n, as the next test shows.
    const std::string bytes = "[Global]\nshow_default_database=1\n[DataBaseTheme]\nstyle=2\n";
    ASSERT_TRUE(writeFileBytes(ini, bytes));

    whenShown([](COption& d) { d.okButton()->click(); });
    // The real dialog runner is used, driven by the queued click.
    std::optional<OptionsOutcome> outcome = run_options_command(nullptr, oneDatabase(1, 2), ini, run_option_dialog);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->writeStatus, 0);
    EXPECT_FALSE(outcome->change.showChanged);
    EXPECT_FALSE(outcome->change.themeChanged);
    EXPECT_EQ(readFileBytes(ini), bytes);

    // Cancel stores nothing even when the page was changed.
    whenShown([](COption& d) {
        d.page()->showDefaultDataBase()->setChecked(false);
        d.page()->office2000Theme()->setChecked(true);
        d.cancelButton()->click();
    });
    // Cancel yields no outcome and stores nothing.
    EXPECT_FALSE(run_options_command(nullptr, oneDatabase(1, 2), ini, run_option_dialog));
    EXPECT_EQ(readFileBytes(ini), bytes);
}

TEST(OptionsCommand, ChangesReachConfigIniAndThePanel)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    // A stub runner answers at once with show off and the Office 2000 theme, so no dialog appears.
    const OptionsDialogRunner office = [](QWidget*, int, int) { return OptionsChoice{0, ThemeOffice2000}; };
    std::optional<OptionsOutcome> outcome = run_options_command(nullptr, oneDatabase(1, 2), ini, office);
    ASSERT_TRUE(outcome);
    // config.ini did not exist; both keys are written with \r\n endings.
    EXPECT_EQ(readFileBytes(ini), "[Global]\r\nshow_default_database=0\r\n[DataBaseTheme]\r\nstyle=0\r\n");

    CTaskPanel panel;
    // A single group stands for the default database.
    panel.addGroup(QStringLiteral("Default DataBase"), new QLabel);
    // Applying the change sets the panel theme to 0 and hides, collapses and un-highlights the
    // default group.
    apply_options_to_panel(panel, outcome->change);
    EXPECT_EQ(panel.theme(), 0);
    EXPECT_FALSE(panel.group(0)->isShown());
    EXPECT_FALSE(panel.group(0)->isExpanded());
    EXPECT_FALSE(panel.group(0)->isSpecial());
    // Hiding the only database leaves none current and clears the repository, the same as the
    // HideTheOnlyDatabase case.
    EXPECT_EQ(outcome->change.currentDb, -1);
    EXPECT_TRUE(outcome->change.clearRepository);
}
