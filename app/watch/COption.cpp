// The Options dialog: the tab with the Global Options page, set from the main window's settings.
#include "COption.h"

#include "CFlatCtrl.h"
#include "CGlobalOptions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// m_theme keeps the opening theme as the fallback that choice() passes to the page.
COption::COption(int showDefault, int theme, QWidget* parent) : QDialog(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("COption"));
    setWindowTitle(QStringLiteral("Options"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("OptionTabs"));
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));
    // The page is created without a parent; addTab reparents it under the tab widget.
    m_page = new CGlobalOptions;
    m_tabs->addTab(m_page, QStringLiteral("Global Options"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    // As the default button, OK is triggered by Enter.
    m_ok->setDefault(true);
    CFlatCtrl::apply(m_ok);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_cancel->setObjectName(QStringLiteral("CANCEL"));
    // OK and CANCEL only close the dialog; the caller reads choice() afterwards.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(435, 288);

    // Any nonzero showDefault checks the box.
    m_page->showDefaultDataBase()->setChecked(showDefault != 0);
    m_page->setTheme(theme);
}

OptionsChoice COption::choice() const
{
    OptionsChoice c;
    // Whatever nonzero value came in, it goes back out as 1.
    c.showDefault = m_page->showDefaultDataBase()->isChecked() ? 1 : 0;
    c.theme = m_page->theme(m_theme);
    return c;
}
