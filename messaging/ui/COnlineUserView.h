// The "Online User" page: one row per user heard online, name and address, in arrival order.
#pragma once
#include "MessagingEngine.h"

#include <QTreeWidget>
#include <vector>

class COnlineUserView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr const char* NameCaption = "Name";
    static constexpr const char* AddressCaption = "IP Address";

    explicit COnlineUserView(QWidget* parent = nullptr);

    // Adds a row unless the pair is listed; removes the pair's row.
    void addUser(const QString& name, const QString& ip);
    void removeUser(const QString& name, const QString& ip);
    std::vector<OnlineUser> rows() const;

private:
    int rowOf(const QString& name, const QString& ip) const;
};
