// The database list dialog: every line of database.list, also those whose folder is gone.
#include "CEdit_DataBaseList.h"

#include "CAdd_DataBase.h"
#include "CFlatCtrl.h"
#include "Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CEdit_DataBaseList::CEdit_DataBaseList(const std::string& listPath, DataBasePages& pages, QWidget* parent)
    : QDialog(parent), m_editor(listPath, pages), m_askDataBase(&CEdit_DataBaseList::askWithDialog)
{
    setWindowTitle(QStringLiteral("Edit DataBase List"));
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("list1005"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("DataBase Name"), QStringLiteral("Location")});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->resizeSection(0, 100);
    m_list->horizontalHeader()->resizeSection(1, 500);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_add = new QPushButton(QStringLiteral("ADD"), this);
    m_delete = new QPushButton(QStringLiteral("DELETE"), this);
    m_ok->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(474, 258);

    for (QPushButton* button : {m_ok, m_add, m_delete})
        CFlatCtrl::apply(button);

    connect(m_ok, &QPushButton::clicked, this, &CEdit_DataBaseList::accept);
    connect(m_add, &QPushButton::clicked, this, &CEdit_DataBaseList::onAdd);
    connect(m_delete, &QPushButton::clicked, this, &CEdit_DataBaseList::onDelete);

    // A list that cannot be read shows as an empty one.
    for (const DataBaseEntry& entry : m_editor.rows())
        appendRow(entry);
}

std::optional<DataBaseEntry> CEdit_DataBaseList::askWithDialog(QWidget* parent)
{
    CAdd_DataBase dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return DataBaseEntry{dialog.name().toStdString(), dialog.location().toStdString()};
}

std::vector<DataBaseEntry> CEdit_DataBaseList::rows() const
{
    std::vector<DataBaseEntry> entries;
    for (int row = 0; row < m_list->rowCount(); ++row)
        entries.push_back({m_list->item(row, 0)->text().toStdString(), m_list->item(row, 1)->text().toStdString()});
    return entries;
}

void CEdit_DataBaseList::appendRow(const DataBaseEntry& entry)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.name)));
    m_list->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(entry.location)));
}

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
    appendRow(result.entry);
}

void CEdit_DataBaseList::onDelete()
{
    int row = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        if (row < 0 || index.row() < row)
            row = index.row();
    }
    if (row < 0)
        return;
    const QString name = m_list->item(row, 0)->text();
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
