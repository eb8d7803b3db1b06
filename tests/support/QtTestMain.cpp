// Entry point of the Qt test programs: one offscreen QApplication, a configuration folder of their
// own, a prompt that fails the test instead of opening a box nobody can answer, and the
// application-wide settings that tests change put back after each test.
#include "Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Any message or dialog that a test did not script is a failure, answered with Cancel at once.
class UnscriptedPrompt : public Prompt {
public:
    Answer message(QWidget*, const QString& caption, const QString& text, Icon, Buttons) override
    {
        ADD_FAILURE() << "unscripted message box \"" << caption.toStdString() << "\": " << text.toStdString();
        return Answer::Cancel;
    }
    QString openFile(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        ADD_FAILURE() << "unscripted file dialog \"" << caption.toStdString() << "\"";
        return {};
    }
    QStringList openFiles(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        ADD_FAILURE() << "unscripted file dialog \"" << caption.toStdString() << "\"";
        return {};
    }
    QString saveFile(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        ADD_FAILURE() << "unscripted save dialog \"" << caption.toStdString() << "\"";
        return {};
    }
    QString folder(QWidget*, const QString& caption, const QString&) override
    {
        ADD_FAILURE() << "unscripted folder dialog \"" << caption.toStdString() << "\"";
        return {};
    }
};

// What tests are known to change of the whole application, put back after every test so that
// no test sees what an earlier one in the same program left: the font, the style, the caret's
// blink and whether closing the last window quits. Taken once the global environments are set
// up, since those may give a whole program a look of its own.
class ApplicationStateReset : public ::testing::EmptyTestEventListener {
public:
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest&) override
    {
        m_font = QApplication::font();
        m_style = QApplication::style()->name();
        m_cursorFlashTime = QApplication::cursorFlashTime();
        m_quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QApplication::font() != m_font)
            QApplication::setFont(m_font);
        // A style made by name has that name; one of the program's own (a proxy) has none.
        if (!m_style.isEmpty() && QApplication::style()->name().compare(m_style, Qt::CaseInsensitive) != 0)
            QApplication::setStyle(m_style);
        if (QApplication::cursorFlashTime() != m_cursorFlashTime)
            QApplication::setCursorFlashTime(m_cursorFlashTime);
        QApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    }

private:
    QFont m_font;
    QString m_style;
    int m_cursorFlashTime = 0;
    bool m_quitOnLastWindowClosed = true;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Frames under test, and the programs they start, do not announce themselves on the network.
    if (qEnvironmentVariableIsEmpty("TESSALY_MESSAGING"))
        qputenv("TESSALY_MESSAGING", "0");
    // Qt keeps what the file dialogs remember in $XDG_CONFIG_HOME/QtProject.conf. Each run of a test
    // program, and every program it starts, gets a configuration folder of its own, removed at its
    // end, so a plain ctest leaves nothing in the user's configuration either.
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/tessaly-test-config-XXXXXX"));
    if (!config.isValid()) {
        std::fprintf(stderr, "no configuration folder for the tests: %s\n", qPrintable(config.errorString()));
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationStateReset);
    UnscriptedPrompt guard;
    Prompt::install(&guard);
    const int result = RUN_ALL_TESTS();
    Prompt::install(nullptr);
    return result;
}
