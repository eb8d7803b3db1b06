// Quillet, the main program of Tessaly.
#include "CQuilletApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly"));

    CQuilletApp app;
    switch (app.initInstance()) {
    case CQuilletApp::StartResult::Run:
        return app.run();
    case CQuilletApp::StartResult::AlreadyRunning:
        return 0;
    case CQuilletApp::StartResult::Failed:
        break;
    }
    return 1;
}
