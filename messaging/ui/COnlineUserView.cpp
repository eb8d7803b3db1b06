// A report of the online users with the version report's look.
#include "COnlineUserView.h"
#include "ReportLook.h"

#include <QHeaderView>

COnlineUserView::COnlineUserView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("COnlineUserView"));
    apply_report_look(*this);
    setColumnCount(2);
    setHeaderLabels({QString::fromLatin1(NameCaption), QString::fromLatin1(AddressCaption)});
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    // "Name" follows its contents; "IP Address" keeps its width.
    head->setSectionResizeMode(0, QHeaderView::Interactive);
    head->setSectionResizeMode(1, QHeaderView::Fixed);
    head->resizeSection(0, 150);
    head->resizeSection(1, 280);
}

int COnlineUserView::rowOf(const QString& name, const QString& ip) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (item->text(0) == name && item->text(1) == ip)
            return i;
    }
    return -1;
}

void COnlineUserView::addUser(const QString& name, const QString& ip)
{
    if (rowOf(name, ip) >= 0)
        return;
    auto* item = new QTreeWidgetItem(QStringList{name, ip});
    addTopLevelItem(item);
    // Only a row wider than the column makes it measure all rows again, so a long list still
    // takes new rows quickly.
    if (header()->sectionSize(0) < sizeHintForIndex(indexFromItem(item, 0)).width())
        resizeColumnToContents(0);
}

void COnlineUserView::removeUser(const QString& name, const QString& ip)
{
    int row = rowOf(name, ip);
    if (row >= 0)
        delete takeTopLevelItem(row);
}

std::vector<OnlineUser> COnlineUserView::rows() const
{
    std::vector<OnlineUser> out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        out.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
    }
    return out;
}
