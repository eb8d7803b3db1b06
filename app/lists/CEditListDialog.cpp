// The table, buttons and layout shared by the baseline and database list dialogs.
#include "CEditListDialog.h"

#include "CFlatCtrl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The table has one column for each entry of columns, each given its header and width.
CEditListDialog::CEditListDialog(const QString& title, const std::vector<Column>& columns, const QString& addCaption,
                                 const QString& deleteCaption, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_list = new QTableWidget(0, int(columns.size()), this);
    m_list->setObjectName(QStringLiteral("list1005"));
    QStringList headers;
    for (const Column& column : columns)
        headers << column.header;
    m_list->setHorizontalHeaderLabels(headers);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < int(columns.size()); ++i)
        m_list->horizontalHeader()->resizeSection(i, columns[i].width);
    m_list->verticalHeader()->hide();
    // Row height is the font height plus 6 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place; rows change only through Add and Delete.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_add = new QPushButton(addCaption, this);
    m_delete = new QPushButton(deleteCaption, this);
    m_ok->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);

    for (QPushButton* button : {m_ok, m_add, m_delete})
        CFlatCtrl::apply(button);

    // OK only closes the dialog, since each Add and Delete is written at once.
    connect(m_ok, &QPushButton::clicked, this, &CEditListDialog::accept);
    connect(m_add, &QPushButton::clicked, this, &CEditListDialog::onAdd);
    connect(m_delete, &QPushButton::clicked, this, &CEditListDialog::onDelete);
}

// layout() is the vertical layout built in the constructor, so the widget goes under the table and
// buttons.
void CEditListDialog::addBelow(QWidget* widget)
{
    layout()->addWidget(widget);
}

// The lowest selected row index is kept; with single selection there is at most one.
int CEditListDialog::selectedRow() const
{
    int row = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        if (row < 0 || index.row() < row)
            row = index.row();
    }
    return row;
}

// Adds a new last row with one item for each given cell.
void CEditListDialog::appendRow(const QStringList& cells)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        m_list->setItem(row, column, new QTableWidgetItem(cells[column]));
}
