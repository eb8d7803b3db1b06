// Start-up and the ways the program ends.
#include "CQuilletApp.h"

#include "CMainFrame.h"
#include "CMyCommandBarsTheme.h"
#include "FlatDialogFilter.h"
#include "InstanceGuard.h"
#include "Prompt.h"
#include "TerminationSignals.h"
#include "debug_print.h"

#include <QApplication>
#include <QSessionManager>

CQuilletApp::CQuilletApp(const QString& runtimeFolder) : m_runtimeFolder(runtimeFolder) {}

CQuilletApp::~CQuilletApp()
{
    if (m_frame)
        m_frame->shutdown();
}

CQuilletApp::StartResult CQuilletApp::initInstance()
{
    const HomeStatus status = Home::fromEnvironment(m_home);
    if (status != HomeStatus::Ok) {
        Prompt::error(nullptr, QString::fromStdString(home_status_text(status)));
        return StartResult::Failed;
    }

    // Watched before anything is built, so that a signal during start-up still ends in order.
    m_signals = std::make_unique<TerminationSignals>();

    m_guard = std::make_unique<InstanceGuard>(QString::fromStdString(m_home.root()), m_runtimeFolder);
    switch (m_guard->acquire()) {
    case InstanceGuard::Result::AlreadyRunning:
        return StartResult::AlreadyRunning;
    case InstanceGuard::Result::Failed:
        Prompt::error(nullptr, m_guard->error());
        return StartResult::Failed;
    case InstanceGuard::Result::First:
        break;
    }

    // A hidden window must not end the program; only an explicit end does.
    QApplication::setQuitOnLastWindowClosed(false);
    // The menus and toolbar take their look from the style in use when they are built.
    if (!qobject_cast<CMyCommandBarsTheme*>(QApplication::style()))
        CMyCommandBarsTheme::install();
    m_flatDialogs = std::make_unique<FlatDialogFilter>();
    qApp->installEventFilter(m_flatDialogs.get());
    m_frame = std::make_unique<CMainFrame>(m_home, is_first_start(m_home));
    CMainFrame* frame = m_frame.get();
    QObject::connect(m_guard.get(), &InstanceGuard::raiseRequested, frame, &CMainFrame::raiseWindow);

    // Every normal end runs the same shutdown: tray Exit, session end, quit, or a signal.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame, &CMainFrame::shutdown);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame,
                     [frame](QSessionManager&) { frame->endProgram(); });
    QObject::connect(m_signals.get(), &TerminationSignals::terminationRequested, frame, [frame](int signo) {
        debug_print("ending on signal %d\n", signo);
        frame->endProgram();
    });

    frame->show();
    return StartResult::Run;
}

int CQuilletApp::run()
{
    const int rc = QApplication::exec();
    if (m_frame)
        m_frame->shutdown();
    return rc;
}
