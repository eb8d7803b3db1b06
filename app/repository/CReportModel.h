// The rows of the version report: one per version of the current repository.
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
        QString checkInTime;
        qint64 size = 0;
        QString fileName;
        qint32 revision = 0;
        QString memo;
    };

    explicit CReportModel(QObject* parent = nullptr);

    // One row per record, in record order, then sorted by the current sort column.
    void setRecords(const std::vector<dbm_record>& records);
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
    void sortRows();

    std::vector<Row> m_rows;
    int m_sortColumn = ColFileName;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
