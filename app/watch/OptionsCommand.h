// The Option command from the dialog's answer to config.ini, apart from the window it is applied to.
#pragma once
#include "OptionsChange.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Runs the Options dialog for the two settings; nothing when it was cancelled.
using OptionsDialogRunner = std::function<std::optional<OptionsChoice>(QWidget* parent, int showDefault, int theme)>;
// The real dialog, modal.
std::optional<OptionsChoice> run_option_dialog(QWidget* parent, int showDefault, int theme);

struct OptionsOutcome {
    OptionsChange change;
    int writeStatus = 0;   // 0, or the errno of the failed write of config.ini
};

// Asks through `runner`, decides what changes from `state` and writes what changed to `iniPath`.
// Nothing when the dialog was cancelled.
std::optional<OptionsOutcome> run_options_command(QWidget* parent, const OptionsState& state,
                                                  const std::string& iniPath, const OptionsDialogRunner& runner);
