// Entry point of the Qt test programs: one offscreen QApplication, a configuration folder of their
// own, and a prompt that fails the test instead of opening a box nobody can answer.
#include "Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    UnscriptedPrompt guard;
    Prompt::install(&guard);
    const int result = RUN_ALL_TESTS();
    Prompt::install(nullptr);
    return result;
}
