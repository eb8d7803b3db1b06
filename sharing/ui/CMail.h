// "Select E-Mail Address": picks the recipients of a version sent by e-mail from the two address sources.
#pragma once
#include "AddressBook.h"

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QRadioButton;
class QTreeWidget;

class CMail : public QDialog {
    Q_OBJECT
public:
    // Lists the address book at once.
    explicit CMail(const Home& home, QWidget* parent = nullptr);

    // The result: the rows of "Added Address" when OK was pressed, in row order.
    const std::vector<std::string>& addresses() const { return m_addresses; }

    // The two sources; a source that cannot be read shows its "ERROR!" box and leaves the rows
    // as they were.
    void loadAddressBook();
    void loadOutlookContacts();
    // The focused row's address goes into "Added Address" at index m_nAdded (past the end puts
    // it last); a row without an address adds nothing.
    void onAdd();
    // Deletes the first selected row of "Added Address".
    void onDel();
    void accept() override;

    QRadioButton* addressBookButton() const { return m_btnAddressBook; }
    QRadioButton* outlookButton() const { return m_btnOutlook; }
    QTreeWidget* addressReport() const { return m_wndAddressReport; }
    QTreeWidget* addedList() const { return m_wndAddedList; }
    QPushButton* addButton() const { return m_btnAdd; }
    QPushButton* delButton() const { return m_btnDel; }

private:
    void load(AddressSource source);

    Home m_home;
    QRadioButton* m_btnOutlook = nullptr;
    QRadioButton* m_btnAddressBook = nullptr;
    QTreeWidget* m_wndAddedList = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDel = nullptr;
    QTreeWidget* m_wndAddressReport = nullptr;
    int m_nAdded = 0;
    std::vector<std::string> m_addresses;
};
