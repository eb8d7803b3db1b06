// Quillet, the main program of Tessaly.
#include "CQuilletApp.h"
#include "Home.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly"));

    // The working folder is the program folder, and relative names lead there; the files the
    // program keeps are all addressed by full path, and file dialogs start in the user's folders. A relative home is first fixed to the folder it means
    // now, for this program and every program it starts. A home that cannot be used is reported
    // by the start below.
    Home home;
    if (Home::fromEnvironment(home) == HomeStatus::Ok) {
        ::setenv("FENNIMO_HOME", home.root().c_str(), 1);
        if (::chdir(home.bin().c_str()) != 0)
            std::fprintf(stderr, "Quillet: cannot enter %s: %s\n", home.bin().c_str(), std::strerror(errno));
    }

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
