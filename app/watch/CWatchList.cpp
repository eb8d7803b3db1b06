// The Watch List dialog: one "File Name" column of watched paths and the buttons that change the list.
#include "CWatchList.h"

#include "CFlatCtrl.h"
#include "FileCheckIn.h"
#include "FileDialogs.h"
#include "Prompt.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A row shows its path as the file system's names decode, and keeps the path's own bytes: a
// name that is not UTF-8 does not survive the decoding, yet its line must still be found.
constexpr int PathBytesRole = Qt::UserRole;

// Each row shows the decoded name and keeps the original bytes in its data under PathBytesRole.
void appendRow(QTableWidget* list, const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    const int row = list->rowCount();
    list->insertRow(row);
    auto* item = new QTableWidgetItem(QFile::decodeName(bytes));
    item->setData(PathBytesRole, bytes);
    // Without ItemIsEditable, a row cannot be changed in place.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list->setItem(row, 0, item);
}

std::string pathOf(const QTableWidgetItem* item)
{
    // Reads back the stored bytes, not the displayed text, so a name that decoding alters still
    // matches its line in the list file.
    return item->data(PathBytesRole).toByteArray().toStdString();
}

}  // namespace

CWatchList::CWatchList(const Home& home, QWidget* parent)
    : QDialog(parent), m_listPath(home.confFile("watch.list"))
{
    setObjectName(QStringLiteral("CWatchList"));
    setWindowTitle(QStringLiteral("Watch List"));

    m_list = new QTableWidget(0, 1, this);
    m_list->setObjectName(QStringLiteral("WatchListView"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("File Name")});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->setColumnWidth(0, 500);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list changes only through the buttons, never by editing cells.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);

    m_add = new QPushButton(QStringLiteral("ADD"), this);
    m_add->setObjectName(QStringLiteral("ADD"));
    m_delete = new QPushButton(QStringLiteral("DELETE"), this);
    m_delete->setObjectName(QStringLiteral("DELETE"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    for (QPushButton* b : {m_add, m_delete, m_ok})
        CFlatCtrl::apply(b);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    // OK only accepts. Add and delete write the file as they happen, so there is nothing left to
    // save.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });

    // The rows are loaded once, at construction; later changes to the file from elsewhere are not
    // shown.
    for (const std::string& path : watched_files(m_listPath))
        appendRow(m_list, path);
}

QStringList CWatchList::rows() const
{
    // Returns the displayed, decoded texts, not the stored bytes.
    QStringList texts;
    for (int row = 0; row < m_list->rowCount(); ++row)
        texts << m_list->item(row, 0)->text();
    return texts;
}

WatchAdd CWatchList::OnAdd()
{
    // A cancelled file dialog gives an empty path. add_watched_file is still called, and its Empty
    // result is passed over without a box.
    const QString path = FileDialogs::openFile(this, QStringLiteral("watchList"), QStringLiteral("Open"),
                                               QStringLiteral("All files (*)"));
    // encodeName gives the file system's bytes and is the inverse of the decodeName used for
    // display.
    const std::string bytes = QFile::encodeName(path).toStdString();
    std::string reason;
    const WatchAdd result = add_watched_file(m_listPath, bytes, &reason);
    // Only Added appends a row; every other result leaves the table as it was.
    if (result == WatchAdd::Added)
        appendRow(m_list, bytes);
    else if (result != WatchAdd::Empty)
        Prompt::error(this, QFile::decodeName(QByteArray::fromStdString(watch_add_message(result, reason))));
    return result;
}

int CWatchList::OnDelete()
{
    // With no selection the method returns 1 and nothing changes.
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.isEmpty())
        return 1;
    // The topmost selected row across all ranges is used; for example, ranges covering rows 5 to 6
    // and 2 to 3 give row 2. Only that row's path is removed.
    int first = ranges.front().topRow();
    for (const QTableWidgetSelectionRange& range : ranges)
        first = std::min(first, range.topRow());
    const std::string path = pathOf(m_list->item(first, 0));
    std::string reason;
    switch (remove_watched_file(m_listPath, path, &reason)) {
    case WatchRemove::Removed:
        break;
    case WatchRemove::NotListed:
        // A path that is not listed returns -1 and leaves the table unchanged.
        Prompt::error(this, QString::fromLatin1(WatchRemoveNotListedMessage));
        return -1;
    case WatchRemove::Failed:
        Prompt::error(this, QFile::decodeName(QByteArray::fromStdString(with_reason_line(WatchRemoveFailedMessage, reason))));
        return -1;
    }
    // Every line of that path is gone from the file, so every row of it goes too.
    for (int row = m_list->rowCount() - 1; row >= 0; --row) {
        if (pathOf(m_list->item(row, 0)) == path)
            m_list->removeRow(row);
    }
    return 0;
}
