// "Select an online user": the online users in a list; OK takes the topmost selected row.
#pragma once
#include "MessagingEngine.h"

#include <QDialog>
#include <QString>
#include <vector>

class QTableWidget;
class QPushButton;

class CSelect_User : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Select an online user";

    explicit CSelect_User(const std::vector<OnlineUser>& users, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    // The chosen user; both empty when OK was pressed with no row selected.
    const QString& name() const { return m_strName; }
    const QString& ip() const { return m_strIP; }

    void OnOK();

private:
    QPushButton* m_ok;
    QTableWidget* m_list;
    QString m_strName;
    QString m_strIP;
};
