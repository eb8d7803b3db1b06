// The Help menu's commands and the program's look in the running frame: theme, flat frames, About box.
#include "AppTestSupport.h"
#include "CChildView.h"
#include "CFlatCtrl.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CMyCommandBarsTheme.h"
#include "CMyTabCtrl.h"
#include "CNAboutDlg.h"
#include "CQuilletApp.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "DesktopOpener.h"
#include "FlatDialogFilter.h"
#include "ScriptedPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Runs `inspect` on the next modal dialog of type T once it is up, then closes it, so that a
// command running the dialog with exec() returns. Returns a flag that is set when it ran.
template <typename T>
std::shared_ptr<bool> onNextModal(std::function<void(T*)> inspect)
{
    return whenShown<T>([inspect](T* dialog) {
        inspect(dialog);
        dialog->reject();
    });
}

// Counts the frames laid over one control; a control never carries more than one.
int frameCount(const QWidget* control)
{
    return static_cast<int>(control->findChildren<CFlatCtrl*>(QString(), Qt::FindDirectChildrenOnly).size());
}

class HelpMenuTest : public FrameTest {
protected:
    ScriptedPrompt prompt;
    QStringList opened;
    bool failing = false;

    void SetUp() override
    {
        DesktopOpener::install([this](const QString& target) {
            opened << target;
            return int(failing ? DesktopOpener::CannotStart : DesktopOpener::Opened);
        });
    }
    void TearDown() override { DesktopOpener::install({}); }

    std::unique_ptr<CMainFrame> makeFrame() { return std::make_unique<CMainFrame>(Home(home.root()), 0); }
};

}  // namespace

TEST_F(HelpMenuTest, HelpTopicsAndWebPageGoToTheDesktopOpener)
{
    writeFileBytes(home.path("bin/help.chm"), "<!DOCTYPE html><html></html>");
    auto frame = makeFrame();
    frame->commands()->action(cmd::HelpTopics)->trigger();
    frame->commands()->action(cmd::WebPage)->trigger();
    const QStringList expected = {QString::fromStdString(home.path("bin/help.chm")), CNAboutDlg::webAddress()};
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(HelpMenuTest, HelpTopicsShowsAFailingOpenerOverTheFrame)
{
    writeFileBytes(home.path("bin/help.chm"), "<!DOCTYPE html><html></html>");
    auto frame = makeFrame();
    failing = true;
    frame->commands()->action(cmd::HelpTopics)->trigger();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text.toStdString(),
              "The help file " + home.path("bin/help.chm") +
                  " cannot be opened: the desktop opener xdg-open cannot be started!");
}

TEST_F(HelpMenuTest, MissingHelpFileOpensNothingAndShowsNothing)
{
    auto frame = makeFrame();
    frame->commands()->action(cmd::HelpTopics)->trigger();
    EXPECT_EQ(frame->showHelpTopics(), DesktopOpener::NoSuchFile);
    // A folder of that name is no help file either.
    std::filesystem::create_directories(home.path("bin/help.chm"));
    EXPECT_EQ(frame->showHelpTopics(), DesktopOpener::NoSuchFile);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(HelpMenuTest, AboutRunsTheAboutBoxWithoutParent)
{
    auto frame = makeFrame();
    QString version;
    QWidget* parent = frame.get();
    auto seen = onNextModal<CNAboutDlg>([&](CNAboutDlg* dialog) {
        version = dialog->findChild<QLabel*>(QStringLiteral("version"))->text();
        parent = dialog->parentWidget();
    });
    frame->commands()->action(cmd::About)->trigger();
    ASSERT_TRUE(*seen);
    EXPECT_EQ(version, "Version 4.7.0 Build on 11-14-2007");
    EXPECT_EQ(parent, nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

// Start-up installs the theme and the dialog filter; the frame and its dialogs show them.
TEST(ProgramLook, StartInstallsThemeAndFlatFramesOnTheProgramsDialogs)
{
    TestHome home;
    TempDir runtime;
    ScopedEnv env("FENNIMO_HOME", home.root());
    ScopedEnv reg("TESSALY_REGISTRY_DIR", home.registryFolder());
    ScriptedPrompt prompt;
    CQuilletApp app(QString::fromStdString(runtime.path()));
    ASSERT_EQ(app.initInstance(), CQuilletApp::StartResult::Run);
    CMainFrame* frame = app.mainFrame();

    EXPECT_NE(qobject_cast<CMyCommandBarsTheme*>(QApplication::style()), nullptr);
    EXPECT_EQ(frame->standardToolBar()->iconSize(), QSize(24, 22));
    EXPECT_NE(CFlatCtrl::of(frame->childView()->memoView()->edit()), nullptr);

    // A dialog of the program, run through its command.
    CMyTabCtrl* page = frame->dataBasePage(0);
    page->versionTree()->setCurrentItem(page->versionTree()->rootItem());
    int nameFrames = -1, okFrames = -1, cancelFrames = -1;
    auto seen = onNextModal<CCreateRepository>([&](CCreateRepository* dialog) {
        nameFrames = frameCount(dialog->nameEdit());
        okFrames = frameCount(dialog->okButton());
        cancelFrames = frameCount(dialog->cancelButton());
    });
    frame->commands()->action(cmd::CreateRepository)->trigger();
    ASSERT_TRUE(*seen);
    EXPECT_EQ(nameFrames, 1);
    EXPECT_EQ(okFrames, 1);
    EXPECT_EQ(cancelFrames, 1);
    EXPECT_TRUE(prompt.calls().isEmpty());

    // Any dialog of the program gets the frames once, however often it is shown.
    QDialog own;
    auto* edit = new QLineEdit(&own);
    auto* plain = new QLabel(QStringLiteral("no frame of its own"), &own);
    own.show();
    own.hide();
    own.show();
    EXPECT_EQ(frameCount(edit), 1);
    EXPECT_EQ(frameCount(plain), 0);
    own.hide();

    // The toolkit's standard dialogs keep their own look.
    QMessageBox box(QMessageBox::Information, QStringLiteral("caption"), QStringLiteral("text"), QMessageBox::Ok);
    box.show();
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    for (const QDialog* standard : {static_cast<QDialog*>(&box), static_cast<QDialog*>(&files)}) {
        for (const QWidget* w : standard->findChildren<QWidget*>())
            EXPECT_EQ(qobject_cast<const CFlatCtrl*>(w), nullptr) << standard->metaObject()->className();
    }
    box.hide();
    files.hide();
}

TEST(ProgramLook, OnlyTheProgramsOwnDialogsCount)
{
    QDialog own;
    CNAboutDlg about;
    QMessageBox box;
    QFileDialog files;
    EXPECT_TRUE(FlatDialogFilter::isOwnDialog(&own));
    EXPECT_TRUE(FlatDialogFilter::isOwnDialog(&about));
    EXPECT_FALSE(FlatDialogFilter::isOwnDialog(&box));
    EXPECT_FALSE(FlatDialogFilter::isOwnDialog(&files));
    EXPECT_FALSE(FlatDialogFilter::isOwnDialog(nullptr));
    // The About box frames its banner itself; the filter adds the rest and never a second frame.
    EXPECT_GT(FlatDialogFilter::applyOnce(&about), 0);
    EXPECT_EQ(FlatDialogFilter::applyOnce(&about), 0);
    for (const QWidget* w : about.findChildren<QWidget*>())
        EXPECT_LE(frameCount(w), 1) << w->objectName().toStdString();
    EXPECT_EQ(FlatDialogFilter::applyOnce(&box), 0);
}
