// A main window with the main program's menus, toolbar and status bar, for looking at the theme.
#pragma once
#include <QMainWindow>

class QToolBar;

class DemoWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DemoWindow(QWidget* parent = nullptr);

    QToolBar* standardBar() const { return m_standard; }
    // The popup menu with the given title, e.g. "&Calendar".
    QMenu* menuTitled(const QString& title) const;

private:
    QToolBar* m_standard;
};
