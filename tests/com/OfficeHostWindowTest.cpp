// Tests of office-host's window: the add-in's bar as a toolbar whose button checks the document
// in, and the add-in's boxes as dialogs, Escape answering Cancel.
#include "FakeHome.h"
#include "OfficeWindow.h"
#include "ProcessRun.h"
#include "Prompt.h"
#include "ScopedEnv.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Registers the add-in library into this test's registry, puts a document with blanks in its name
// in the fake home, and builds the loader, host and window in that order. The host gets the loader
// and registry by reference, and loadAddins must report exactly one add-in. The window is built
// last, over a host whose add-ins are already loaded and connected.
class OfficeHostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, ESTREL_LIBRARY}).exitCode, 0);
        m_document = m_home.path() + "/temp/Quarterly Report.docx";
        std::ofstream(m_document) << "report";
        m_loader = std::make_unique<InprocLoader>();
        m_host = std::make_unique<OfficeHost>(*officeAppByName("word"), false, *m_loader, m_registry, m_transcript);
        ASSERT_EQ(m_host->loadAddins(), 1);
        m_host->connect();
        m_window = std::make_unique<OfficeWindow>(*m_host, m_transcript);
    }
    void TearDown() override
    {
        // Tears down in reverse of construction: the window before the host it was built from, and
        // the host before the loader it was given, while the registry, home and environment
        // members still exist.
        m_window.reset();
        m_host.reset();
        m_loader.reset();
    }

    // Searches every menu of the menu bar for an item whose text equals text exactly, mnemonic
    // ampersand included, and returns null when none does.
    QAction* menuAction(const QString& text)
    {
        for (QAction* menu : m_window->menuBar()->actions()) {
            for (QAction* action : menu->menu()->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
        return nullptr;
    }
    // Returns the only action of the only visible toolbar. Any other count of visible bars or of
    // their actions gives null, so a test fails instead of pressing some other button.
    QAction* button()
    {
        QList<QToolBar*> bars;
        for (QToolBar* bar : m_window->findChildren<QToolBar*>()) {
            if (!bar->isHidden())
                bars.push_back(bar);
        }
        if (bars.size() != 1 || bars[0]->actions().size() != 1)
            return nullptr;
        return bars[0]->actions()[0];
    }

    // Clicks the one button and lets the queued click run.
    void click()
    {
        QAction* action = button();
        ASSERT_TRUE(action);
        action->trigger();
        QCoreApplication::processEvents();
    }

    TempDir m_registryDir;
    FakeHome m_home;
    // Set before the registry below is made, so it reads this test's folder, never the user's.
    ScopedEnv m_registryVar{"TESSALY_REGISTRY_DIR", m_registryDir.path()};
    ScopedEnv m_homeVar{"FENNIMO_HOME", m_home.path()};
    std::string m_document;
    Registry m_registry{m_registryDir.path()};   // the test's own, whatever the environment held before
    std::ostringstream m_transcript;
    std::unique_ptr<InprocLoader> m_loader;
    std::unique_ptr<OfficeHost> m_host;
    std::unique_ptr<OfficeWindow> m_window;
};

TEST_F(OfficeHostWindow, TheButtonChecksTheOpenedDocumentIn)
{
    QAction* action = button();
    ASSERT_TRUE(action);
    EXPECT_EQ(qobject_cast<QToolBar*>(action->parent())->windowTitle(), "Check into Quillet");
    EXPECT_EQ(action->text(), "Check into Quillet");
    EXPECT_EQ(action->toolTip(), "Check into Quillet");
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(action->icon().isNull());

    // The scripted prompt answers file dialogs from a queue and records every message box instead
    // of showing it.
    ScriptedPrompt prompt;
    prompt.answerFile(QString::fromStdString(m_document));
    QAction* open = menuAction("&Open...");
    ASSERT_TRUE(open);
    open->trigger();
    EXPECT_EQ(m_window->documentText().toStdString(), m_document);

    // The document is writable, so checking in asks nothing and starts Stowlet with -f and the
    // full path. The transcript shows that Save ran before FullName was read, each returning
    // 0x00000000.
    click();
    const auto args = m_home.arguments("Stowlet", 10);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"-f", m_document}));
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_TRUE(m_window->transcriptText().contains("  Document.Save(): 0x00000000\n  Document.FullName: 0x00000000"));

    // Read-only: the question, with OK and Cancel; Cancel starts nothing more.
    prompt.answerFile(QString::fromStdString(m_document));
    menuAction("Open &Read-Only...")->trigger();
    // Queued before the click, so the read-only warning takes Cancel.
    prompt.answer(Prompt::Answer::Cancel);
    click();
    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Call box = prompt.messages()[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.icon, Prompt::Icon::Warning);
    EXPECT_EQ(box.buttons, Prompt::Buttons::OkCancel);
    EXPECT_TRUE(box.text.startsWith("The file you are checking into is readonly"));
    // Still one start: only the earlier check-in launched Stowlet.
    EXPECT_EQ(m_home.settledStarts("Stowlet").size(), 1u);

    // Closing the window unloads the one add-in library the host loaded.
    m_window->close();
    EXPECT_TRUE(m_window->transcriptText().endsWith("unloaded 1 libraries\n"));
}

TEST_F(OfficeHostWindow, EscapeOnTheRealQuestionIsCancel)
{
    // Real dialogs replace the scripted prompt for this test; the earlier prompt is put back right
    // after the click.
    DialogPrompt dialogs;
    Prompt* previous = Prompt::installed();
    Prompt::install(&dialogs);
    // Opened read-only through the host; refresh lets the window take up the document.
    m_host->openDocument(m_document, true);
    m_window->refresh();
    QString shown;
    // The click's handler opens a modal box, and the box's own event loop runs this timer. The
    // timer records the title and text, then presses Escape, which the box answers as Cancel. If
    // no modal box is active, shown stays empty and the check below fails.
    QTimer::singleShot(100, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->windowTitle() + "|" + box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    click();
    Prompt::install(previous);
    EXPECT_TRUE(shown.startsWith("Warning|The file you are checking into is readonly")) << shown.toStdString();
    // Cancel is what the add-in received, and no Stowlet start followed.
    EXPECT_TRUE(m_window->transcriptText().contains("0x31): Cancel\n"));
    EXPECT_TRUE(m_home.settledStarts("Stowlet").empty());
}

}  // namespace
