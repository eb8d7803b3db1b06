// The baseline list dialog: rows read once at opening, then changed only by its own Add and Delete.
#include "CBaseLineFile.h"

#include "CFlatCtrl.h"
#include "CInputFileName.h"
#include "Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CBaseLineFile::CBaseLineFile(const std::string& dbFolder, const QString& baselineName, QWidget* parent)
    : QDialog(parent), m_editor(dbFolder, baselineName.toStdString()), m_strBaseLineName(baselineName),
      m_askName(&CBaseLineFile::askWithDialog)
{
    setWindowTitle(QStringLiteral("Edit BaseLine File List"));
    m_list = new QTableWidget(0, 1, this);
    m_list->setObjectName(QStringLiteral("list1005"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("File Name")});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->resizeSection(0, 500);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);

    auto* text = new QLabel(QString::fromLatin1(kExplanation), this);
    text->setWordWrap(true);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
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
    layout->addWidget(text);
    resize(408, 330);

    for (QPushButton* button : {m_ok, m_add, m_delete})
        CFlatCtrl::apply(button);

    connect(m_ok, &QPushButton::clicked, this, &CBaseLineFile::accept);
    connect(m_add, &QPushButton::clicked, this, &CBaseLineFile::onAdd);
    connect(m_delete, &QPushButton::clicked, this, &CBaseLineFile::onDelete);

    // A list that cannot be opened shows as an empty one.
    for (const std::string& stem : m_editor.load())
        appendRow(QString::fromStdString(stem));
}

std::optional<QString> CBaseLineFile::askWithDialog(QWidget* parent)
{
    CInputFileName dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.inputName();
}

QStringList CBaseLineFile::rows() const
{
    QStringList texts;
    for (int row = 0; row < m_list->rowCount(); ++row)
        texts << m_list->item(row, 0)->text();
    return texts;
}

void CBaseLineFile::appendRow(const QString& text)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(text));
}

void CBaseLineFile::showError(const std::string& text)
{
    if (!text.empty())
        Prompt::error(this, QString::fromStdString(text));
}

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
    appendRow(QString::fromStdString(result.stem));
}

void CBaseLineFile::onDelete()
{
    int row = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        if (row < 0 || index.row() < row)
            row = index.row();
    }
    if (row < 0)
        return;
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
