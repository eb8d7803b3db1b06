// The baseline list dialog: rows read once at opening, then changed only by its own Add and Delete.
#include "CBaseLineFile.h"

#include "CInputFileName.h"
#include "Prompt.h"
#include "RepositoryName.h"

#include <QLabel>
#include <QTableWidget>

// The QString is passed on as its UTF-8 bytes.
CBaseLineFile::CBaseLineFile(const std::string& dbFolder, const QString& baselineName, QWidget* parent)
    : CBaseLineFile(dbFolder, baselineName.toStdString(), parent)
{
}

// m_askName defaults to the real dialog; setNameAsker can replace it.
CBaseLineFile::CBaseLineFile(const std::string& dbFolder, const std::string& baselineName, QWidget* parent)
    : CEditListDialog(QStringLiteral("Edit BaseLine File List"), {{QStringLiteral("File Name"), 500}},
                      QStringLiteral("Add"), QStringLiteral("Delete"), parent),
      m_editor(dbFolder, baselineName), m_strBaseLineName(repository_display_name(baselineName)),
      m_askName(&CBaseLineFile::askWithDialog)
{
    auto* text = new QLabel(QString::fromLatin1(kExplanation), this);
    text->setWordWrap(true);
    addBelow(text);
    resize(408, 330);

    // A list that cannot be opened shows as an empty one.
    for (const std::string& stem : m_editor.load())
        appendRow({QString::fromStdString(stem)});
}

std::optional<QString> CBaseLineFile::askWithDialog(QWidget* parent)
{
    CInputFileName dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.inputName();
}

// The column-0 texts, in table order.
QStringList CBaseLineFile::rows() const
{
    QStringList texts;
    for (int row = 0; row < m_list->rowCount(); ++row)
        texts << m_list->item(row, 0)->text();
    return texts;
}

// Empty text, as for Ok and NameEmpty, shows nothing.
void CBaseLineFile::showError(const std::string& text)
{
    if (!text.empty())
        Prompt::error(this, QString::fromStdString(text));
}

// A row is added only after the list is written, and it shows the stem the editor returns, not the
// typed name.
void CBaseLineFile::onAdd()
{
    const std::optional<QString> typed = m_askName(this);
    if (!typed)
        return;
    const BaselineListEditor::AddResult result = m_editor.add(typed->toStdString());
    if (result.status != BaselineListResult::Ok) {
        showError(baseline_list_message(result.status));
        return;
    }
    appendRow({QString::fromStdString(result.stem)});
}

// Both Ok and StoreFailed remove the row, because in both the list line is gone. versionDeleted is
// sent only when a record was really deleted, and the StoreFailed message comes after the row is
// removed.
void CBaseLineFile::onDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The row text is the stem that remove drops from the list.
    const QString name = m_list->item(row, 0)->text();
    const BaselineListEditor::RemoveResult result = m_editor.remove(name.toStdString());
    if (result.status == BaselineListResult::ListUnavailable) {
        showError(baseline_list_message(result.status));
        return;   // the name is still listed, so its row stays
    }
    m_list->removeRow(row);
    if (result.deletedId)
        emit versionDeleted(QString::fromStdString(m_editor.dbFolder()), m_strBaseLineName, *result.deletedId);
    showError(baseline_list_message(result.status));
}
