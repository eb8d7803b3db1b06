// The rows of the version report: one per version of the current repository, without memos.
#pragma once
#include "mylib_dbm.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class CReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns in the order they are shown.
    enum Column { ColId, ColRevision, ColFileName, ColCheckInTime, ColSize, ColumnCount };
    // Data role of the value a column sorts by: numbers as numbers, check-in times by date.
    static constexpr int SortRole = Qt::UserRole + 1;

    struct Row {
        qint32 id = 0;
        char checkInTime[sizeof dbm_entry::check_in_time] = {};   // as stored, ends in a NUL
        QString checkInTimeText() const;
        qint64 size = 0;
        QString fileName;
        qint32 revision = 0;
    };

    explicit CReportModel(QObject* parent = nullptr);

    // One row per entry, in listing order, then sorted by the current sort column.
    void setEntries(const std::vector<dbm_entry>& entries);
    // Adds a row for each of [first, last), listed after every row held, each inserted where the
    // current sort puts it; the rows held stay as they are.
    void appendEntries(const dbm_entry* first, const dbm_entry* last);
    void clear();

    const Row* rowAt(int row) const;
    // The first row holding that id, -1 when none.
    int rowOfId(qint32 id) const;

    static QString caption(int column);
    static int defaultWidth(int column);
    // "MM-DD-YYYY hh:mm:ss" as a number that orders by date and time; -1 for any other text.
    static qint64 timeKey(const QString& checkInTime);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

private:
    static Row rowOf(const dbm_entry& entry);
    static Row rowOf(const dbm_entry& entry, const QString& fileName);
    // Whether row a stands before row b in the current sort; rows that compare equal keep
    // their listing order.
    bool before(std::size_t a, std::size_t b) const;
    void sortRows();
    void sortRowsByName();

    std::vector<Row> m_rows;          // in listing order
    std::vector<int> m_order;         // shown row -> index into m_rows
    int m_sortColumn = ColFileName;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
