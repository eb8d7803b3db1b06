// The new-database dialog; it creates nothing on disk, not even when a folder is browsed.
#include "CAdd_DataBase.h"

#include "CFlatCtrl.h"
#include "DataBaseListEditor.h"
#include "Prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CAdd_DataBase::CAdd_DataBase(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add DataBase"));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("edit1001"));
    m_locationEdit = new QLineEdit(this);
    m_locationEdit->setObjectName(QStringLiteral("edit1017"));
    // Only "..." sets the location, so the box wears the face colour of a box that takes no typing.
    m_locationEdit->setReadOnly(true);
    // The read-only box gets the window colour as its base, so it looks like a box that takes no
    // typing.
    QPalette readOnlyLook = m_locationEdit->palette();
    readOnlyLook.setColor(QPalette::Base, readOnlyLook.color(QPalette::Window));
    m_locationEdit->setPalette(readOnlyLook);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setFixedWidth(32);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Location:"), this), 1, 0);
    grid->addWidget(m_locationEdit, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(436, 146);

    // Cancel is left out of this styling.
    for (QWidget* control : {static_cast<QWidget*>(m_nameEdit), static_cast<QWidget*>(m_locationEdit),
                             static_cast<QWidget*>(m_browse), static_cast<QWidget*>(m_ok)})
        CFlatCtrl::apply(control);

    connect(m_browse, &QPushButton::clicked, this, &CAdd_DataBase::onBrowse);
    // OK goes through the overridden accept, which may refuse; Cancel closes the dialog at once.
    connect(m_ok, &QPushButton::clicked, this, &CAdd_DataBase::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CAdd_DataBase::reject);
}

// A cancelled browser returns an empty string and leaves the location as it was. Trailing slashes
// are stripped, but a lone "/" is kept: "/data/db//" becomes "/data/db".
void CAdd_DataBase::onBrowse()
{
    QString folder = Prompt::current().folder(this, QString::fromLatin1(kBrowseTitle), QString());
    if (folder.isEmpty())
        return;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_locationEdit->setText(folder);
}

// The checks see the name as typed; only after they pass is the trimmed name stored. On a refusal
// the message is shown, the dialog stays open and name() and location() keep their old values.
void CAdd_DataBase::accept()
{
    const QString typed = m_nameEdit->text();
    const QString location = m_locationEdit->text();
    const DataBaseListResult check = check_new_database(typed.toStdString(), location.toStdString());
    if (check != DataBaseListResult::Ok) {
        Prompt::error(this, QString::fromStdString(database_list_message(check)));
        return;
    }
    m_strName = QString::fromStdString(trim_database_name(typed.toStdString()));
    m_strLocation = location;
    // Called only after both members are set, so an Accepted exec() means name() and location()
    // hold this input.
    QDialog::accept();
}
