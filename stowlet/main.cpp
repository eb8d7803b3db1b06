// Stowlet, the check-in program: checks the file named on its command line into a chosen repository.
#include "CStowletDlg.h"
#include "CheckinArgument.h"
#include "Home.h"
#include "Launcher.h"
#include "LogPrompt.h"
#include "Prompt.h"

#include <QApplication>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The command line is read before anything else, so a start without a file shows nothing.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string filePath = checkin_file_argument(args, std::string());
    if (filePath.empty())
        return 0;

    QApplication app(argc, argv);
    const std::unique_ptr<LogPrompt> log = LogPrompt::fromEnvironment();
    if (log)
        Prompt::install(log.get());

    // A file no repository could take is refused before the dialog asks for anything.
    const std::string refusal = checkin_file_refusal(filePath);
    if (!refusal.empty()) {
        Prompt::error(nullptr, QString::fromStdString(refusal));
        Prompt::install(nullptr);
        return 1;
    }

    Home home;
    const HomeStatus status = Home::fromEnvironment(home);
    if (status != HomeStatus::Ok) {
        Prompt::error(nullptr, QString::fromStdString(home_status_text(status)));
        Prompt::install(nullptr);
        return 1;
    }

    CStowletDlg dialog(home, filePath);
    dialog.exec();
    Prompt::install(nullptr);
    return 0;
}
