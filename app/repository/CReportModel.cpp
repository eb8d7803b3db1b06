// Rows, display texts and sort order of the version report.
#include "CReportModel.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

QString fieldText(const char* field, std::size_t size)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Three-way comparison of two rows by one column; equal rows keep their record order, as every
// sort here is stable.
int compareRows(const CReportModel::Row& a, const CReportModel::Row& b, int column)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case CReportModel::ColId: return cmp(a.id, b.id);
    case CReportModel::ColRevision: return cmp(a.revision, b.revision);
    case CReportModel::ColSize: return cmp(a.size, b.size);
    case CReportModel::ColCheckInTime: {
        const int byTime = cmp(CReportModel::timeKey(a.checkInTime), CReportModel::timeKey(b.checkInTime));
        return byTime != 0 ? byTime : a.checkInTime.compare(b.checkInTime);
    }
    case CReportModel::ColFileName: {
        const int folded = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
        return folded != 0 ? folded : a.fileName.compare(b.fileName);
    }
    default: return 0;
    }
}

}  // namespace

CReportModel::CReportModel(QObject* parent) : QAbstractTableModel(parent) {}

void CReportModel::setRecords(const std::vector<dbm_record>& records)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    for (const dbm_record& r : records) {
        Row row;
        row.id = r.id;
        row.checkInTime = fieldText(r.check_in_time, sizeof r.check_in_time);
        row.size = r.len;
        row.fileName = fieldText(r.fname, sizeof r.fname);
        row.revision = r.revision_id;
        row.memo = fieldText(r.memo, sizeof r.memo);
        m_rows.push_back(std::move(row));
    }
    sortRows();
    endResetModel();
}

void CReportModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

const CReportModel::Row* CReportModel::rowAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int CReportModel::rowOfId(qint32 id) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

QString CReportModel::caption(int column)
{
    switch (column) {
    case ColId: return QStringLiteral("ID");
    case ColRevision: return QStringLiteral("Revision ID");
    case ColFileName: return QStringLiteral("File Name");
    case ColCheckInTime: return QStringLiteral("Check In Time");
    case ColSize: return QStringLiteral("Size(Bytes)");
    default: return {};
    }
}

int CReportModel::defaultWidth(int column)
{
    switch (column) {
    case ColId: return 50;
    case ColRevision: return 100;
    case ColFileName: return 340;
    case ColCheckInTime: return 180;
    case ColSize: return 100;
    default: return 0;
    }
}

qint64 CReportModel::timeKey(const QString& t)
{
    // MM-DD-YYYY hh:mm:ss
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
    static constexpr struct { int pos; char c; } kSeparators[] = {
        {2, '-'}, {5, '-'}, {10, ' '}, {13, ':'}, {16, ':'}};
    if (t.size() != 19)
        return -1;
    for (int pos : kDigits) {
        const char16_t c = t.at(pos).unicode();
        if (c < u'0' || c > u'9')
            return -1;
    }
    for (const auto& sep : kSeparators) {
        if (t.at(sep.pos) != QLatin1Char(sep.c))
            return -1;
    }
    auto num = [&](int pos, int len) { return t.mid(pos, len).toLongLong(); };
    const qint64 month = num(0, 2), day = num(3, 2), year = num(6, 4);
    const qint64 hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    return ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

int CReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CReportModel::data(const QModelIndex& index, int role) const
{
    const Row* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColId: return QString::number(row->id);
        case ColRevision: return QString::number(row->revision);
        case ColFileName: return row->fileName;
        case ColCheckInTime: return row->checkInTime;
        case ColSize: return QString::number(row->size);
        default: return {};
        }
    }
    if (role == SortRole) {
        switch (index.column()) {
        case ColId: return QVariant::fromValue<qint64>(row->id);
        case ColRevision: return QVariant::fromValue<qint64>(row->revision);
        case ColFileName: return row->fileName;
        case ColCheckInTime: return QVariant::fromValue<qint64>(timeKey(row->checkInTime));
        case ColSize: return QVariant::fromValue<qint64>(row->size);
        default: return {};
        }
    }
    return {};
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CReportModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    m_sortColumn = column;
    m_sortOrder = order;
    std::vector<std::size_t> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](std::size_t a, std::size_t b) {
        const int c = compareRows(m_rows[a], m_rows[b], column);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPosition(m_rows.size());
    for (std::size_t i = 0; i < perm.size(); ++i) {
        sorted.push_back(std::move(m_rows[perm[i]]));
        newPosition[perm[i]] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);

    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CReportModel::sortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        const int c = compareRows(a, b, m_sortColumn);
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}
