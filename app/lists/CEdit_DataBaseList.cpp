// The database list dialog: every line of database.list, also those whose folder is gone.
#include "CEdit_DataBaseList.h"

#include "CAdd_DataBase.h"
#include "Prompt.h"

#include <QTableWidget>

// m_askDataBase defaults to the real Add DataBase dialog.
CEdit_DataBaseList::CEdit_DataBaseList(const std::string& listPath, DataBasePages& pages, QWidget* parent)
    : CEditListDialog(QStringLiteral("Edit DataBase List"),
                      {{QStringLiteral("DataBase Name"), 100}, {QStringLiteral("Location"), 500}},
                      QStringLiteral("ADD"), QStringLiteral("DELETE"), parent),
      m_editor(listPath, pages), m_askDataBase(&CEdit_DataBaseList::askWithDialog)
{
    resize(474, 258);

    // A list that cannot be read shows as an empty one.
    for (const DataBaseEntry& entry : m_editor.rows())
        appendEntry(entry);
}

// The dialog gives its name already trimmed, and the location as chosen with "...".
std::optional<DataBaseEntry> CEdit_DataBaseList::askWithDialog(QWidget* parent)
{
    CAdd_DataBase dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return DataBaseEntry{dialog.name().toStdString(), dialog.location().toStdString()};
}

// Both columns are read; rows added by appendEntry always have both items.
std::vector<DataBaseEntry> CEdit_DataBaseList::rows() const
{
    std::vector<DataBaseEntry> entries;
    for (int row = 0; row < m_list->rowCount(); ++row)
        entries.push_back({m_list->item(row, 0)->text().toStdString(), m_list->item(row, 1)->text().toStdString()});
    return entries;
}

void CEdit_DataBaseList::appendEntry(const DataBaseEntry& entry)
{
    appendRow({QString::fromStdString(entry.name), QString::fromStdString(entry.location)});
}

// A cancelled dialog or an empty name does nothing and shows no message. The new row comes from
// result.entry, the editor's entry, not from what the dialog returned.
void CEdit_DataBaseList::onAdd()
{
    const std::optional<DataBaseEntry> asked = m_askDataBase(this);
    if (!asked || asked->name.empty())
        return;
    const DataBaseListEditor::AddResult result = m_editor.add(asked->name, asked->location);
    if (result.status != DataBaseListResult::Ok) {
        Prompt::error(this, QString::fromStdString(database_list_message(result.status)));
        return;
    }
    appendEntry(result.entry);
}

void CEdit_DataBaseList::onDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = m_list->item(row, 0)->text();
    // A row with an empty name is not removed.
    if (name.isEmpty())
        return;
    const DataBaseListEditor::RemoveResult result = m_editor.remove(name.toStdString());
    if (result.status != DataBaseListResult::Ok) {
        Prompt::error(this, QString::fromStdString(database_list_message(result.status)));
        return;
    }
    // Every line of that name left the file, so every row of it goes.
    for (int r = m_list->rowCount() - 1; r >= 0; --r) {
        if (m_list->item(r, 0)->text() == name)
            m_list->removeRow(r);
    }
}
