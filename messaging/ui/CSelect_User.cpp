// The user picker of Chat and Send By IM.
#include "CSelect_User.h"

#include "CFlatCtrl.h"
#include "DialogUnits.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

// The table lists users in their given order, one row each. OK accepts with the topmost selected
// row, and CANCEL rejects.
CSelect_User::CSelect_User(const std::vector<OnlineUser>& users, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSelect_User"));
    setWindowTitle(QString::fromLatin1(Caption));
    const DialogUnits du(font());
    setFixedSize(du.h(279), du.v(179));

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("List"));
    m_list->setGeometry(du.h(7), du.v(7), du.h(265), du.v(142));
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, but OnOK keeps only the topmost.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setColumnCount(2);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("IP Address")});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setColumnWidth(0, 250);
    m_list->setColumnWidth(1, 250);
    // The row count is set up front so each row can be filled by index.
    m_list->setRowCount(static_cast<int>(users.size()));
    for (int row = 0; row < static_cast<int>(users.size()); ++row) {
        const OnlineUser& u = users[static_cast<size_t>(row)];
        // The byte count is passed explicitly, so the whole std::string is converted from UTF-8.
        m_list->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(u.name.data(), static_cast<qsizetype>(u.name.size()))));
        m_list->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(u.ip.data(), static_cast<qsizetype>(u.ip.size()))));
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_ok->setGeometry(du.h(168), du.v(156), du.h(50), du.v(14));
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.h(222), du.v(156), du.h(50), du.v(14));
    connect(m_ok, &QPushButton::clicked, this, &CSelect_User::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    CFlatCtrl::apply(m_ok);
    m_list->setFocus();
}

void CSelect_User::OnOK()
{
    int topmost = -1;
    // selectedRows need not come in row order, so the smallest index is searched for.
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        if (topmost < 0 || index.row() < topmost)
            topmost = index.row();
    // With nothing selected, name and address keep the values they held, and the dialog is still
    // accepted.
    if (topmost >= 0) {
        m_strName = m_list->item(topmost, 0)->text();
        m_strIP = m_list->item(topmost, 1)->text();
    }
    accept();
}
