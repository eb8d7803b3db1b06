// The version report view: columns, focus, popup menu and double click.
#include "CReportView.h"

#include "ReportLook.h"
#include "StatusText.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

// The model takes the view as its QObject parent, so it is deleted with the view; every row lookup
// below goes through it.
CReportView::CReportView(QWidget* parent) : QTreeView(parent), m_model(new CReportModel(this))
{
    setModel(m_model);
    apply_report_look(*this);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsClickable(true);
    for (int column = 0; column < CReportModel::ColumnCount; ++column) {
        // Only the check-in time column is fixed, and fitColumns keeps it at its default width
        // while it scales the others.
        head->setSectionResizeMode(column, column == CReportModel::ColCheckInTime ? QHeaderView::Fixed
                                                                                 : QHeaderView::Interactive);
        head->resizeSection(column, CReportModel::defaultWidth(column));
    }
    // The id column stays in the model for lookups such as rowOfId but is not shown, and
    // fitColumns gives it no share of the width.
    setColumnHidden(CReportModel::ColId, true);
    setSortingEnabled(true);
    sortByColumn(CReportModel::ColFileName, Qt::DescendingOrder);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); });
    connect(this, &QAbstractItemView::doubleClicked, this, &CReportView::onDoubleClicked);
}

void CReportView::setEntries(const std::vector<dbm_entry>& entries)
{
    m_model->setEntries(entries);
}

void CReportView::appendEntries(const dbm_entry* first, const dbm_entry* last)
{
    m_model->appendEntries(first, last);
}

void CReportView::clearRows()
{
    m_model->clear();
}

std::optional<qint32> CReportView::focusedRecordId() const
{
    const QModelIndex current = currentIndex();
    // A null row from rowAt counts as no focus, as an invalid index does.
    const CReportModel::Row* row = current.isValid() ? m_model->rowAt(current.row()) : nullptr;
    if (!row)
        return std::nullopt;
    return row->id;
}

QString CReportView::focusedFileName() const
{
    const QModelIndex current = currentIndex();
    const CReportModel::Row* row = current.isValid() ? m_model->rowAt(current.row()) : nullptr;
    return row ? row->fileName : QString();
}

bool CReportView::focusRecord(qint32 id)
{
    const int row = m_model->rowOfId(id);
    if (row < 0)
        return false;
    // The index is taken in the file name column because the id column is hidden. When this
    // changes the current row, onCurrentRowChanged then emits the memo, the status text and the
    // focused id.
    const QModelIndex index = m_model->index(row, CReportModel::ColFileName);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

void CReportView::onCurrentRowChanged(const QModelIndex& current)
{
    const CReportModel::Row* row = current.isValid() ? m_model->rowAt(current.row()) : nullptr;
    if (!row)
        return;
    emit memoChanged(m_memoSource ? m_memoSource(row->id) : QString());
    emit currentFileTextChanged(status_text(StatusField::CurrentFile, row->fileName));
    emit focusedRecordChanged(row->id);
}

void CReportView::onDoubleClicked(const QModelIndex& index)
{
    const CReportModel::Row* row = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    if (!row)
        return;
    // The command that follows works on the focused row, so the clicked row is made the focused one.
    if (currentIndex().row() != index.row())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // When the current row was changed above, onCurrentRowChanged has already run, so listeners
    // see the new focus before this signal.
    emit recordActivated(row->id);
}

void CReportView::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted even when no menu is shown, so it does not pass on to the parent
    // widget.
    event->accept();
    if (!hasFocusedRecord())
        return;
    // Listeners update command states before the popup appears; with no menu set, only the signal
    // is sent.
    emit contextMenuAboutToShow();
    if (m_menu)
        m_menu->popup(event->globalPos());
}

void CReportView::resizeEvent(QResizeEvent* event)
{
    // The base class runs first, so the viewport width that fitColumns reads is the new one.
    QTreeView::resizeEvent(event);
    fitColumns();
}

// The visible columns share the view's width in proportion to their first widths, except
// "Check In Time", which keeps its own.
void CReportView::fitColumns()
{
    const int fixed = CReportModel::defaultWidth(CReportModel::ColCheckInTime);
    int base = 0;
    for (int column = 0; column < CReportModel::ColumnCount; ++column) {
        if (column != CReportModel::ColCheckInTime && !isColumnHidden(column))
            base += CReportModel::defaultWidth(column);
    }
    const int room = viewport()->width() - fixed;
    // base is zero when every scaled column is hidden, which would divide by zero. A view too
    // narrow to give more than the defaults leaves the widths as they are.
    if (base <= 0 || room <= base)
        return;
    // Example: a viewport of 800, a fixed 150 and visible others of 500 give room 650, so a column
    // of default 200 gets 200 * 650 / 500 = 260. Integer division may leave a few pixels unused.
    for (int column = 0; column < CReportModel::ColumnCount; ++column) {
        if (column != CReportModel::ColCheckInTime && !isColumnHidden(column))
            header()->resizeSection(column, CReportModel::defaultWidth(column) * room / base);
    }
}
