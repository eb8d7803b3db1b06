// The "Global Options" page of the Options dialog: the default database's visibility and the panel theme.
#pragma once
#include <QWidget>

class QCheckBox;
class QRadioButton;

class CGlobalOptions : public QWidget {
    Q_OBJECT
public:
    explicit CGlobalOptions(QWidget* parent = nullptr);

    QCheckBox* showDefaultDataBase() const { return m_showDefault; }
    QRadioButton* winXPTheme() const { return m_winXP; }
    QRadioButton* winXPClassicTheme() const { return m_winXPClassic; }
    QRadioButton* office2000Theme() const { return m_office2000; }

    // Checks the radio button of a theme number: 0 and 2 their own, any other "Win XP classic theme".
    void setTheme(int theme);
    // The checked theme's number, or `fallback` when none is checked.
    int theme(int fallback) const;

private:
    QCheckBox* m_showDefault = nullptr;   // owned through Qt parents
    QRadioButton* m_winXP = nullptr;
    QRadioButton* m_winXPClassic = nullptr;
    QRadioButton* m_office2000 = nullptr;
};
