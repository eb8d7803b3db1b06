// The calendar's dialog runner.
#include "DialogRunner.h"

#include <QDialog>

namespace calui {

namespace {
// One runner shared by both functions; the function-local static exists from its first call.
DialogRunner& installed()
{
    static DialogRunner runner;
    return runner;
}
}  // namespace

int run_dialog(QDialog& dialog)
{
    if (installed())
        return installed()(dialog);
    return dialog.exec();
}

DialogRunner set_dialog_runner(DialogRunner runner)
{
    // Handed back so the caller can reinstall it afterwards.
    DialogRunner previous = std::move(installed());
    installed() = std::move(runner);
    return previous;
}

}  // namespace calui
