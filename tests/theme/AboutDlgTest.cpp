// The About box: its texts, its two links and what a link does when the desktop cannot open it.
#include "CFlatCtrl.h"
#include "CNAboutDlg.h"
#include "DesktopOpener.h"
#include "ScriptedPrompt.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// The fixture swaps the desktop opener for a recorder. Each target a link would open is appended
// to `opened`, and the call answers openResult, so no real program starts. The tests read the
// prompt's recorded calls to see which messages the dialog showed.
class AboutDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopOpener::install([this](const QString& target) {
            opened << target;
            return openResult;
        });
    }
    // Installing an empty function removes the recorder, so a later test cannot append to this
    // fixture's destroyed list.
    void TearDown() override { DesktopOpener::install({}); }

    QStringList opened;
    int openResult = DesktopOpener::Opened;
    ScriptedPrompt prompt;
};

TEST_F(AboutDlg, ShowsBannerVersionMakerAndLinks)
{
    CNAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("version"))->text(),
              QStringLiteral("Version 4.7.0 Build on 11-14-2007"));
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("maker"))->text().isEmpty());

    auto* banner = dialog.findChild<QLabel*>(QStringLiteral("banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->pixmap().isNull());
    EXPECT_NE(CFlatCtrl::of(banner), nullptr);

    const QString mail = dialog.mailLink()->text();
    EXPECT_TRUE(mail.contains(QStringLiteral("href=\"mailto:") + CNAboutDlg::supportAddress() + "\"")) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QStringLiteral(">") + CNAboutDlg::supportAddress() + "<"));
    const QString web = dialog.webLink()->text();
    EXPECT_TRUE(web.contains(QStringLiteral("href=\"") + CNAboutDlg::webAddress() + "\"")) << web.toStdString();
    EXPECT_TRUE(CNAboutDlg::webAddress().startsWith(QStringLiteral("https://")));
    // With external opening off, activating a link goes only through linkActivated, and so through
    // the desktop opener the fixture records.
    EXPECT_FALSE(dialog.mailLink()->openExternalLinks());
    EXPECT_FALSE(dialog.webLink()->openExternalLinks());

    // OK closes the box with acceptance.
    auto* ok = dialog.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AboutDlg, ClickedLinksGoToTheDesktopOpener)
{
    CNAboutDlg dialog;
    // The signals are emitted directly, as a click would emit them. Both targets must reach the
    // opener in order, and no message may be shown.
    emit dialog.mailLink()->linkActivated(CNAboutDlg::supportUrl());
    emit dialog.webLink()->linkActivated(CNAboutDlg::webAddress());
    EXPECT_EQ(opened, QStringList({QStringLiteral("mailto:support@tessaly.example"), CNAboutDlg::webAddress()}));
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(AboutDlg, LinkThatCannotOpenSaysSo)
{
    // The failing result is set before the dialog is built. openLink must pass the opener's result
    // on and show exactly one message naming the target.
    openResult = DesktopOpener::CannotStart;
    CNAboutDlg dialog;
    EXPECT_EQ(dialog.openLink(CNAboutDlg::webAddress()), DesktopOpener::CannotStart);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_TRUE(prompt.messageTexts().first().contains(CNAboutDlg::webAddress()));
}
} // namespace
