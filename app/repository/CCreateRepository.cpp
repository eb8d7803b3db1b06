// The repository name dialog.
#include "CCreateRepository.h"

#include "Prompt.h"
#include "RepositoryCommands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CCreateRepository::CCreateRepository(Mode mode, const std::string& dbFolder, RepositoryKind kind, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_folder(dbFolder), m_kind(kind)
{
    setWindowTitle(mode == Mode::Rename ? QStringLiteral("Rename Repository") : QStringLiteral("Create Repository"));
    auto* label = new QLabel(QStringLiteral("please enter repository name: "), this);
    m_edit = new QLineEdit(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CCreateRepository::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CCreateRepository::reject);
}

void CCreateRepository::accept()
{
    const QString typed = m_edit->text();
    const std::string name = typed.toStdString();
    const RepositoryResult check = name_check_result(validate_repository_name(m_folder, m_kind, name));
    if (check != RepositoryResult::Ok) {
        const RepositoryMessage message = repository_message(check, name);
        Prompt::current().message(this, QString::fromStdString(message.caption),
                                  QString::fromStdString(message.text), Prompt::Icon::Error, Prompt::Buttons::Ok);
        return;
    }
    m_name = typed;
    QDialog::accept();
}
