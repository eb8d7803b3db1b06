// The version report: one row per version of the current repository, with its memo on focus.
#pragma once
#include "CReportModel.h"

#include <QTreeView>
#include <cstddef>
#include <functional>
#include <optional>

class QMenu;

class CReportView : public QTreeView {
    Q_OBJECT
public:
    explicit CReportView(QWidget* parent = nullptr);

    CReportModel* reportModel() const { return m_model; }

    // Replaces the rows; the rows stay sorted by the column the user chose last.
    void setEntries(const std::vector<dbm_entry>& entries);
    // Adds rows for entries listed after the ones shown; the focus and the rest stay.
    void appendEntries(const dbm_entry* first, const dbm_entry* last);
    void clearRows();
    // Where the memo of a focused version comes from; without one the memo view is emptied.
    using MemoSource = std::function<QString(qint32 id)>;
    void setMemoSource(MemoSource source) { m_memoSource = std::move(source); }

    // The version of the focused row, as the commands that act on one version take it.
    std::optional<qint32> focusedRecordId() const;
    QString focusedFileName() const;
    bool hasFocusedRecord() const { return focusedRecordId().has_value(); }
    // Moves the focus to the first row holding that id; false when there is none.
    bool focusRecord(qint32 id);

    // The report's popup menu; its actions belong to the caller, which keeps the menu alive.
    void setContextMenu(QMenu* menu) { m_menu = menu; }

signals:
    // The focus moved to a row: its memo, and the status text "Current File:<file name>".
    void memoChanged(const QString& memo);
    void currentFileTextChanged(const QString& text);
    void focusedRecordChanged(qint32 id);
    // A popup menu is about to be shown for the focused row: the time to update command states.
    void contextMenuAboutToShow();
    // A row was double-clicked; it is the focused row by then.
    void recordActivated(qint32 id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onCurrentRowChanged(const QModelIndex& current);
    void onDoubleClicked(const QModelIndex& index);
    void fitColumns();

    CReportModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    MemoSource m_memoSource;
};
