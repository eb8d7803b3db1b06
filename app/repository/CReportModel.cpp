// Rows, display texts and sort order of the version report.
#include "CReportModel.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

// Reads at most `size` bytes and stops at the first NUL, so a fixed-size field without a
// terminator is not read past its end; the bytes are decoded as UTF-8.
QString fieldText(const char* field, std::size_t size)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}

// What a row sorts by in one column: a number, then a text compared code unit by code unit,
// then, for file names, the name itself.
struct SortKey {
    // Zero when the column has no number, so the text alone decides.
    qint64 number = 0;
    QString text;
};

// Check-in time sorts by its numeric key and then by its text, so malformed times, which all key
// to -1, still order among themselves by text; an unknown column gives an empty key, leaving rows
// in listing order.
SortKey sortKey(const CReportModel::Row& row, int column)
{
    switch (column) {
    case CReportModel::ColId: return {row.id, {}};
    case CReportModel::ColRevision: return {row.revision, {}};
    case CReportModel::ColSize: return {row.size, {}};
    case CReportModel::ColCheckInTime: {
        const QString text = row.checkInTimeText();
        return {CReportModel::timeKey(text), text};
    }
    // Names sort without regard to letter case; names that differ only in case by their letters.
    case CReportModel::ColFileName: return {0, row.fileName.toCaseFolded()};
    default: return {};
    }
}

// Numbers decide first, then texts; for file names two texts equal after case folding are ordered
// by exact comparison, so distinct names never compare equal. The result is always -1, 0 or 1.
int compareKeys(const SortKey& ka, const SortKey& kb, const CReportModel::Row& a, const CReportModel::Row& b,
                int column)
{
    if (ka.number != kb.number)
        return ka.number < kb.number ? -1 : 1;
    if (const int byText = ka.text.compare(kb.text); byText != 0)
        return byText < 0 ? -1 : 1;
    if (column == CReportModel::ColFileName) {
        const int exact = a.fileName.compare(b.fileName);
        return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
    }
    return 0;
}

// Three-way comparison of two rows by one column; rows that compare equal keep their listing order.
int compareRows(const CReportModel::Row& a, const CReportModel::Row& b, int column)
{
    return compareKeys(sortKey(a, column), sortKey(b, column), a, b, column);
}

}  // namespace

QString CReportModel::Row::checkInTimeText() const
{
    return fieldText(checkInTime, sizeof checkInTime);
}

CReportModel::CReportModel(QObject* parent) : QAbstractTableModel(parent) {}

// Decodes the file name anew for each entry; setEntries uses the other overload to share one text
// per name.
CReportModel::Row CReportModel::rowOf(const dbm_entry& entry)
{
    return rowOf(entry, fieldText(entry.fname, sizeof entry.fname));
}

CReportModel::Row CReportModel::rowOf(const dbm_entry& entry, const QString& fileName)
{
    Row row;
    row.id = entry.id;
    // The last byte is forced to NUL, so checkInTimeText never depends on the source field being
    // terminated.
    std::memcpy(row.checkInTime, entry.check_in_time, sizeof row.checkInTime);
    row.checkInTime[sizeof row.checkInTime - 1] = '\0';
    row.size = entry.len;
    row.fileName = fileName;
    row.revision = entry.revision_id;
    return row;
}

// Replaces every row under a model reset, then orders them by the current sort column and order.
void CReportModel::setEntries(const std::vector<dbm_entry>& entries)
{
    beginResetModel();
    m_rows.clear();
    // shrink_to_fit gives back the memory of a larger earlier listing before the new size is
    // reserved.
    m_rows.shrink_to_fit();
    m_rows.reserve(entries.size());
    // The versions of one file share one name text: less memory, and equal names compare at once.
    std::unordered_map<std::string_view, QString> names;
    for (const dbm_entry& e : entries) {
        // The map keys are views into the entries' own name bytes, valid only during this call,
        // and the map is local. Rows of a repeated name get a copy of the first QString, which
        // shares its data through Qt's implicit sharing.
        const std::string_view bytes(e.fname, strnlen(e.fname, sizeof e.fname));
        auto [known, added] = names.try_emplace(bytes);
        if (added)
            known->second = fieldText(e.fname, sizeof e.fname);
        m_rows.push_back(rowOf(e, known->second));
    }
    sortRows();
    endResetModel();
}

// Requires m_order to be sorted by before() already; each entry is added to m_rows and its index
// inserted in sorted place, with insert signals for that one view row.
void CReportModel::appendEntries(const dbm_entry* first, const dbm_entry* last)
{
    for (; first != last; ++first) {
        const std::size_t added = m_rows.size();
        m_rows.push_back(rowOf(*first));
        // The new row comes last in listing order, so it goes after every row equal to it.
        const auto at = std::upper_bound(m_order.begin(), m_order.end(), static_cast<int>(added),
                                         [&](int a, int b) { return before(static_cast<std::size_t>(a),
                                                                           static_cast<std::size_t>(b)); });
        // The position found in m_order is the view row the new entry takes.
        const int row = static_cast<int>(at - m_order.begin());
        beginInsertRows(QModelIndex(), row, row);
        m_order.insert(at, static_cast<int>(added));
        endInsertRows();
    }
}

// Frees the storage of both vectors as well as emptying them.
void CReportModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    endResetModel();
}

// View rows map through m_order to entries; rows out of range, negative ones included, give
// nullptr.
const CReportModel::Row* CReportModel::rowAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row)])];
}

// Linear scan in view order; returns the view row of the first entry with this id, or -1.
int CReportModel::rowOfId(qint32 id) const
{
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        if (m_rows[static_cast<std::size_t>(m_order[i])].id == id)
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

// Turns MM-DD-YYYY hh:mm:ss into the number YYYYMMDDhhmmss, so numeric order is time order:
// 01-02-0003 04:05:06 gives 30102040506. A wrong length, a non-digit where a digit belongs or a
// wrong separator gives -1, which sorts before every well-formed time when ascending.
qint64 CReportModel::timeKey(const QString& t)
{
    // MM-DD-YYYY hh:mm:ss
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
    static constexpr struct { int pos; char c; } kSeparators[] = {
        {2, '-'}, {5, '-'}, {10, ' '}, {13, ':'}, {16, ':'}};
    if (t.size() != 19)
        return -1;
    // Only ASCII 0 to 9 count as digits, so toLongLong below sees plain digits.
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
    // A flat table: only the invisible root has rows, one per entry in m_order.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int CReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// DisplayRole gives the texts shown; SortRole gives numbers for the numeric columns, the time key
// for check-in time and the name itself for file names. Other roles, invalid indexes and rows out
// of range give an empty QVariant.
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
        case ColCheckInTime: return row->checkInTimeText();
        case ColSize: return QString::number(row->size);
        default: return {};
        }
    }
    if (role == SortRole) {
        switch (index.column()) {
        case ColId: return QVariant::fromValue<qint64>(row->id);
        case ColRevision: return QVariant::fromValue<qint64>(row->revision);
        case ColFileName: return row->fileName;
        case ColCheckInTime: return QVariant::fromValue<qint64>(timeKey(row->checkInTimeText()));
        case ColSize: return QVariant::fromValue<qint64>(row->size);
        default: return {};
        }
    }
    return {};
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal display headers come from caption(); everything else is left to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Re-sorts and moves the persistent indexes, such as a view's selection and current item, so they
// keep pointing at the same entries.
void CReportModel::sort(int column, Qt::SortOrder order)
{
    // A column outside 0 to ColumnCount-1 leaves the order unchanged and emits nothing.
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each shown row's entry stood before the sort.
    std::vector<int> oldRowOf(m_rows.size());
    // oldRowOf is indexed by entry and holds that entry's view row before the sort.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        oldRowOf[static_cast<std::size_t>(m_order[i])] = static_cast<int>(i);
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    std::vector<int> newRowOf(m_order.size());
    // newRowOf maps an old view row to its new one. Example: order 2, 0, 1 becoming 0, 1, 2 moves
    // old row 0 (entry 2) to row 2 and old row 1 (entry 0) to row 0.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        newRowOf[static_cast<std::size_t>(oldRowOf[static_cast<std::size_t>(m_order[i])])] = static_cast<int>(i);

    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(this->index(newRowOf[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Ties fall back to the entry index, ascending in both sort orders, so equal rows keep their
// listing order and the ordering is strict, as the upper_bound in appendEntries needs.
bool CReportModel::before(std::size_t a, std::size_t b) const
{
    const int c = compareRows(m_rows[a], m_rows[b], m_sortColumn);
    if (c != 0)
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    return a < b;
}

void CReportModel::sortRows()
{
    // m_order restarts from listing order on each call, and the index tie-break makes the unstable
    // std::sort give a stable result.
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn == ColFileName) {
        sortRowsByName();
        return;
    }
    // Each row's key is made once, not at every comparison.
    std::vector<SortKey> keys;
    keys.reserve(m_rows.size());
    for (const Row& row : m_rows)
        keys.push_back(sortKey(row, m_sortColumn));
    std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        const int c = compareKeys(keys[ia], keys[ib], m_rows[ia], m_rows[ib], m_sortColumn);
        if (c != 0)
            return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
        return a < b;
    });
}

// Many versions share a file name: the distinct names are sorted, and the rows then fall into
// their names' places in listing order, which keeps equal names in that order.
void CReportModel::sortRowsByName()
{
    // Names are grouped by exact text; each distinct name gets a number in order of first
    // appearance, and firstRow holds that first row.
    QHash<QString, int> nameOf;
    std::vector<int> name(m_rows.size());
    std::vector<std::size_t> firstRow;   // a row of each distinct name
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto at = nameOf.constFind(m_rows[i].fileName);
        if (at != nameOf.constEnd()) {
            name[i] = at.value();
            continue;
        }
        name[i] = static_cast<int>(firstRow.size());
        nameOf.insert(m_rows[i].fileName, name[i]);
        firstRow.push_back(i);
    }
    std::vector<SortKey> keys;
    keys.reserve(firstRow.size());
    for (std::size_t row : firstRow)
        keys.push_back(sortKey(m_rows[row], ColFileName));
    std::vector<int> names(firstRow.size());
    std::iota(names.begin(), names.end(), 0);
    // No tie-break is needed here: distinct names never compare equal, since compareKeys ends with
    // an exact comparison.
    std::sort(names.begin(), names.end(), [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        const int c = compareKeys(keys[ia], keys[ib], m_rows[firstRow[ia]], m_rows[firstRow[ib]], ColFileName);
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Where each name's rows begin, then every row in listing order into its name's run.
    std::vector<std::size_t> place(names.size() + 1, 0);
    std::vector<int> rank(names.size());
    for (std::size_t r = 0; r < names.size(); ++r)
        rank[static_cast<std::size_t>(names[r])] = static_cast<int>(r);
    // place counts the rows of each rank one slot further on, and the prefix sums then give each
    // rank's first slot. Example, ascending, names b, a, b: a ranks 0 and b 1, place becomes 0, 1,
    // 3, and the order comes out as rows 1, 0, 2.
    for (int n : name)
        ++place[static_cast<std::size_t>(rank[static_cast<std::size_t>(n)]) + 1];
    for (std::size_t r = 1; r < place.size(); ++r)
        place[r] += place[r - 1];
    // Rows are placed in listing order, so equal names keep that order in both sort directions.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_order[place[static_cast<std::size_t>(rank[static_cast<std::size_t>(name[i])])]++] = static_cast<int>(i);
}
