// The Global Options page: one check box and the three theme radio buttons in their group box.
#include "CGlobalOptions.h"

#include "OptionsChange.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Every control is parented to the page or to its group box, so Qt deletes them with the page; the
// object names let them be found by name.
CGlobalOptions::CGlobalOptions(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CGlobalOptions"));
    m_showDefault = new QCheckBox(QStringLiteral("Show Default DataBase"), this);
    m_showDefault->setObjectName(QStringLiteral("ShowDefaultDataBase"));

    // Radio buttons that share a parent are auto-exclusive, so the group box lets at most one
    // theme be checked.
    auto* box = new QGroupBox(QStringLiteral("DataBase List Theme"), this);
    m_winXP = new QRadioButton(QStringLiteral("Win XP theme"), box);
    m_winXP->setObjectName(QStringLiteral("WinXPTheme"));
    m_winXPClassic = new QRadioButton(QStringLiteral("Win XP classic theme"), box);
    m_winXPClassic->setObjectName(QStringLiteral("WinXPClassicTheme"));
    m_office2000 = new QRadioButton(QStringLiteral("Office 2000 theme"), box);
    m_office2000->setObjectName(QStringLiteral("Office2000Theme"));
    auto* radios = new QVBoxLayout(box);
    radios->addWidget(m_winXP);
    radios->addWidget(m_winXPClassic);
    radios->addWidget(m_office2000);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_showDefault);
    layout->addWidget(box);
    // The stretch keeps the controls at the top when the page is taller than they need.
    layout->addStretch(1);
}

void CGlobalOptions::setTheme(int theme)
{
    // Any number other than the two tested explicitly checks the classic button, so even an
    // unknown stored value shows one choice.
    if (theme == ThemeOffice2000)
        m_office2000->setChecked(true);
    else if (theme == ThemeWinXP)
        m_winXP->setChecked(true);
    else
        m_winXPClassic->setChecked(true);
}

int CGlobalOptions::theme(int fallback) const
{
    // With the buttons exclusive, at most one is checked; the fallback applies only while none has
    // been checked yet.
    if (m_office2000->isChecked())
        return ThemeOffice2000;
    if (m_winXP->isChecked())
        return ThemeWinXP;
    if (m_winXPClassic->isChecked())
        return ThemeWinXPClassic;
    return fallback;
}
