// The Option command's flow: the dialog, the decision and the writes of config.ini.
#include "OptionsCommand.h"

#include "COption.h"
#include "CTaskPanel.h"
#include "Prompt.h"
#include "debug_print.h"

#include <QString>

// A modal dialog is shown, and a rejected or closed dialog yields nothing, so a choice is read
// only after the dialog was accepted.
std::optional<OptionsChoice> run_option_dialog(QWidget* parent, int showDefault, int theme)
{
    COption dialog(showDefault, theme, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<OptionsOutcome> run_options_command(QWidget* parent, const OptionsState& state,
                                                  const std::string& iniPath, const OptionsDialogRunner& runner)
{
    // The dialog comes in as a parameter so that another runner can answer in its place; on cancel
    // nothing is decided and nothing is written.
    const std::optional<OptionsChoice> choice = runner(parent, state.showDefault, state.theme);
    if (!choice)
        return std::nullopt;
    OptionsOutcome outcome;
    outcome.change = decide_options(state, *choice);
    // Only settings that changed are written, and a failed write does not undo the change, which
    // is still returned with its errno for the caller to apply and report.
    outcome.writeStatus = write_options(iniPath, outcome.change);
    if (outcome.writeStatus != 0)
        debug_print("cannot write the options to %s: %d\n", iniPath.c_str(), outcome.writeStatus);
    return outcome;
}

void report_settings_not_kept(QWidget* parent, const std::string& iniPath, int error)
{
    if (error != 0)
        Prompt::error(parent, QString::fromStdString(settings_not_kept_text(iniPath, error)));
}

void apply_groups_to_panel(CTaskPanel& panel, const std::vector<DataBaseGroupState>& groups)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        CTaskPanelGroup* group = panel.group(static_cast<int>(i));
        // An index with no group in the panel is skipped, so the panel's groups still take the
        // states of their own indices.
        if (!group)
            continue;
        group->setShown(groups[i].shown);
        group->setExpanded(groups[i].expanded);
        group->setSpecial(groups[i].special);
    }
}

void apply_options_to_panel(CTaskPanel& panel, const OptionsChange& change)
{
    apply_groups_to_panel(panel, change.groups);
    if (change.themeChanged)
        panel.setTheme(change.theme);
    // The panel repaints once, after the groups and the theme are all set.
    panel.update();
}
