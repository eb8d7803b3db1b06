// The "Options" dialog: one tab page, "Global Options", and OK / CANCEL.
#pragma once
#include "OptionsChange.h"

#include <QDialog>

class CGlobalOptions;
class QPushButton;
class QTabWidget;

class COption : public QDialog {
    Q_OBJECT
public:
    // Shows the main window's two settings; nothing is stored by the dialog itself.
    COption(int showDefault, int theme, QWidget* parent = nullptr);

    CGlobalOptions* page() const { return m_page; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The settings as the page shows them now; a theme with no radio button checked keeps the
    // value the dialog was opened with.
    OptionsChoice choice() const;

private:
    int m_theme;
    QTabWidget* m_tabs = nullptr;   // owned through Qt parents
    CGlobalOptions* m_page = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
