// The repository name dialog.
#include "CCreateRepository.h"

#include "Prompt.h"
#include "RepositoryCommands.h"

#include <QLineEdit>

// The title follows the mode; the folder and kind are kept for the name check in accept().
CCreateRepository::CCreateRepository(Mode mode, const std::string& dbFolder, RepositoryKind kind, QWidget* parent)
    : CLineInputDialog(mode == Mode::Rename ? QStringLiteral("Rename Repository") : QStringLiteral("Create Repository"),
                       QStringLiteral("please enter repository name: "), QStringLiteral("CANCEL"), parent),
      m_mode(mode), m_folder(dbFolder), m_kind(kind)
{
}

// Validates the typed text against the database folder and repository kind; on failure an error
// box is shown and QDialog::accept is not reached, so the dialog stays open. m_name is set only
// for an accepted name.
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
