// Runs the calendar's modal dialogs; tests put their own runner in place to fill them in.
#pragma once
#include <functional>

class QDialog;

namespace calui {

using DialogRunner = std::function<int(QDialog&)>;

// Runs `dialog` modally (exec) unless a runner is installed; returns its result code.
int run_dialog(QDialog& dialog);
// Installs `runner` (empty: exec again) and returns the one it replaces.
DialogRunner set_dialog_runner(DialogRunner runner);

}  // namespace calui
