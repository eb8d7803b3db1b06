// The Quillet application: checks the home folder, keeps a single instance, builds the main frame and ends in order.
#pragma once
#include <QString>
#include <memory>

#include "Home.h"

class CMainFrame;
class FlatDialogFilter;
class InstanceGuard;
class TerminationSignals;

class CQuilletApp {
public:
    enum class StartResult {
        Run,             // the frame is shown; run the event loop
        AlreadyRunning,  // another instance was raised; end with 0
        Failed,          // start-up failed and was reported; end with a non-zero code
    };

    // `runtimeFolder` (empty: the user's runtime folder) holds the single-instance lock.
    explicit CQuilletApp(const QString& runtimeFolder = QString());
    ~CQuilletApp();

    // Needs a QApplication. Shows every failure in an "ERROR!" box. Installs the program's
    // look (the command-bar theme and the flat frames of its dialogs) before the frame is built.
    StartResult initInstance();
    // Runs the event loop; the shutdown steps have run when it returns.
    int run();

    CMainFrame* mainFrame() const { return m_frame.get(); }
    const Home& home() const { return m_home; }

private:
    QString m_runtimeFolder;
    Home m_home;
    std::unique_ptr<InstanceGuard> m_guard;
    std::unique_ptr<TerminationSignals> m_signals;
    std::unique_ptr<FlatDialogFilter> m_flatDialogs;
    std::unique_ptr<CMainFrame> m_frame;
};
