// Creation of the command actions and the application of the command states to them.
#include "CommandActions.h"

#include "AppIcons.h"
#include "CommandTable.h"

#include <QAction>

CommandActions::CommandActions(QObject* parent) : QObject(parent)
{
    // Actions are keyed by id with emplace, so if an id appeared twice the first entry would stay
    // in the map; the later action would still be made and owned by this object, but could not be
    // looked up.
    for (const CommandInfo& info : command_table()) {
        auto* a = new QAction(QString::fromStdString(info.text), this);
        a->setObjectName(QStringLiteral("ID_%1").arg(info.id));
        a->setData(info.id);
        a->setToolTip(QString::fromStdString(info.tip));
        a->setStatusTip(QString::fromStdString(info.tip));
        a->setIconText(QString::fromStdString(info.tip));
        a->setCheckable(info.checkable);
        const QIcon icon = AppIcons::commandIcon(info.id);
        if (!icon.isNull())
            a->setIcon(icon);
        // Menus keep their texts only; the pictures belong to the toolbar.
        a->setIconVisibleInMenu(false);
        m_actions.emplace(info.id, a);
        if (!info.popupText.empty())
            m_popupActions.emplace(info.id, makePopupStandIn(a, QString::fromStdString(info.popupText)));
    }
}

QAction* CommandActions::makePopupStandIn(QAction* command, const QString& caption)
{
    auto* standIn = new QAction(caption, this);
    const int id = idOf(command);
    standIn->setObjectName(QStringLiteral("ID_%1_popup").arg(id));
    standIn->setData(id);
    standIn->setStatusTip(command->statusTip());
    standIn->setEnabled(command->isEnabled());
    // The command's one handler and one enable rule stay on the command's own action.
    connect(standIn, &QAction::triggered, command, [command] { command->trigger(); });
    connect(command, &QAction::enabledChanged, standIn, &QAction::setEnabled);
    return standIn;
}

QAction* CommandActions::popupAction(int id) const
{
    auto it = m_popupActions.find(id);
    return it == m_popupActions.end() ? action(id) : it->second;
}

QAction* CommandActions::action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CommandActions::applyRepositoryStates(const CommandStateInput& state)
{
    // Only ids accepted by is_repository_command are changed; every other action keeps its enabled
    // state.
    for (auto& [id, a] : m_actions) {
        if (is_repository_command(id))
            a->setEnabled(repository_command_enabled(state, id));
    }
}

int CommandActions::idOf(const QAction* action)
{
    if (!action)
        return 0;
    // An action with no data gives an invalid variant, so toInt fails and 0 comes back, the same
    // as for a null action.
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}
