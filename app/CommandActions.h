// One QAction per command id, made in one place and shared by the menu bar, toolbar and popup menus.
#pragma once
#include <QObject>
#include <map>

#include "CommandState.h"

class QAction;
class QString;

class CommandActions : public QObject {
    Q_OBJECT
public:
    // Creates an action for every command of command_table(); each carries its id in data()
    // and the object name "ID_<id>".
    explicit CommandActions(QObject* parent = nullptr);

    QAction* action(int id) const;   // null for an unknown id
    const std::map<int, QAction*>& all() const { return m_actions; }
    // The item the popup menus show for `id`: action(id) itself, or, where the popups give the
    // command a caption of its own, a stand-in with that caption that carries the same id,
    // triggers action(id) and follows its enabled state. Null for an unknown id.
    QAction* popupAction(int id) const;

    // Sets the enabled state of the repository commands from `state`.
    void applyRepositoryStates(const CommandStateInput& state);

    static int idOf(const QAction* action);   // 0 when the action carries no id

private:
    QAction* makePopupStandIn(QAction* command, const QString& caption);

    std::map<int, QAction*> m_actions;        // owned through Qt parents
    std::map<int, QAction*> m_popupActions;   // the stand-ins, owned through Qt parents
};
