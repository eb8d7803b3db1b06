// The Option command from the dialog's answer to config.ini, and what it changes applied to the task panel.
#pragma once
#include "OptionsChange.h"

#include <functional>
#include <optional>
#include <string>

class CTaskPanel;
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

// Tells the user, in one box, that a change of the settings holds for this run only as config.ini
// could not be written with `error`; nothing when `error` is 0.
void report_settings_not_kept(QWidget* parent, const std::string& iniPath, int error);

// Gives the panel's groups, in index order, these states.
void apply_groups_to_panel(CTaskPanel& panel, const std::vector<DataBaseGroupState>& groups);
// Gives the panel the groups' states and, when it changed, the theme.
void apply_options_to_panel(CTaskPanel& panel, const OptionsChange& change);
