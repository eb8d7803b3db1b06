// The recipients dialog of Send By E-Mail.
#include "CMail.h"

#include "DialogUnits.h"
#include "MailTexts.h"
#include "Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString qs(const char* text) { return QString::fromUtf8(text); }

// The address as the book holds it, byte for byte: what the rows show is only its readable form,
// and an address that is not UTF-8 must reach the checks unchanged to be refused by name.
constexpr int AddressBytesRole = Qt::UserRole;

// Builds a flat, single-level list with the given headers; the widths apply to the leading columns
// in order, the last column stretches to fill, and columns cannot be moved.
QTreeWidget* makeReport(QWidget* parent, const QStringList& columns, const QList<int>& widths)
{
    auto* report = new QTreeWidget(parent);
    report->setRootIsDecorated(false);
    report->setUniformRowHeights(true);
    report->setAllColumnsShowFocus(true);
    report->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        report->setColumnWidth(i, widths[i]);
    report->header()->setSectionsMovable(false);
    report->header()->setStretchLastSection(true);
    return report;
}

}  // namespace

CMail::CMail(const Home& home, QWidget* parent) : QDialog(parent), m_home(home)
{
    setObjectName(QStringLiteral("CMail"));
    setWindowTitle(qs(mail_text::DialogCaption));
    setModal(true);

    m_btnAddressBook = new QRadioButton(qs(mail_text::AddressBookSource), this);
    m_btnAddressBook->setObjectName(QStringLiteral("1011"));
    m_btnOutlook = new QRadioButton(qs(mail_text::ContactsSource), this);
    m_btnOutlook->setObjectName(QStringLiteral("1012"));
    m_wndAddressReport = makeReport(this, {qs(mail_text::NameColumn), qs(mail_text::AddressColumn)}, {150, 300});
    m_wndAddressReport->setObjectName(QStringLiteral("1020"));
    m_btnAdd = new QPushButton(QStringLiteral("Add"), this);
    m_btnAdd->setObjectName(QStringLiteral("1015"));
    m_btnDel = new QPushButton(QStringLiteral("Del"), this);
    m_btnDel->setObjectName(QStringLiteral("1016"));
    m_wndAddedList = makeReport(this, {qs(mail_text::AddedColumn)}, {500});
    m_wndAddedList->setObjectName(QStringLiteral("1005"));
    // Only the added list allows several selected rows; onDel still removes just the first of
    // them.
    m_wndAddedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));

    connect(m_btnAddressBook, &QRadioButton::clicked, this, &CMail::loadAddressBook);
    connect(m_btnOutlook, &QRadioButton::clicked, this, &CMail::loadOutlookContacts);
    connect(m_btnAdd, &QPushButton::clicked, this, &CMail::onAdd);
    connect(m_btnDel, &QPushButton::clicked, this, &CMail::onDel);
    connect(ok, &QPushButton::clicked, this, &CMail::accept);
    connect(cancel, &QPushButton::clicked, this, &CMail::reject);

    // Sizes are given in dialog units of the current font, so the layout scales with it.
    const DialogUnits du(font());
    m_wndAddressReport->setMinimumSize(du.h(305), du.v(107));
    m_wndAddedList->setMinimumSize(du.h(305), du.v(90));

    auto* sources = new QHBoxLayout;
    sources->addWidget(m_btnAddressBook);
    sources->addWidget(m_btnOutlook);
    sources->addStretch();
    auto* edit = new QHBoxLayout;
    edit->addWidget(m_btnAdd);
    edit->addWidget(m_btnDel);
    edit->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addWidget(m_wndAddressReport);
    layout->addLayout(edit);
    layout->addWidget(m_wndAddedList);
    layout->addLayout(buttons);
    resize(du.h(319), du.v(297));

    // The radio button is checked by hand because load() itself never touches the buttons.
    m_btnAddressBook->setChecked(true);
    load(AddressSource::AddressBook);
}

void CMail::loadAddressBook()
{
    // Checking again covers calls made from code rather than by a click, so the button matches the
    // source being listed.
    m_btnAddressBook->setChecked(true);
    load(AddressSource::AddressBook);
}

void CMail::loadOutlookContacts()
{
    m_btnOutlook->setChecked(true);
    load(AddressSource::Contacts);
}

void CMail::load(AddressSource source)
{
    // On error the box is shown and the method returns before clear(), so the rows of the previous
    // load remain.
    const AddressBookResult result = load_address_source(source, m_home);
    if (!result.error.empty()) {
        Prompt::error(this, QString::fromStdString(result.error), qs(mail_text::ErrorCaption));
        return;
    }
    m_wndAddressReport->clear();
    for (const VCardContact& c : result.contacts) {
        // Column 0 is the name and column 1 the address decoded as UTF-8 for display; the exact
        // bytes go into the role of column 1 beside it.
        auto* row = new QTreeWidgetItem(m_wndAddressReport, {QString::fromStdString(c.name), QString::fromStdString(c.email)});
        row->setData(1, AddressBytesRole, QByteArray::fromStdString(c.email));
    }
}

void CMail::onAdd()
{
    const QTreeWidgetItem* row = m_wndAddressReport->currentItem();
    // A card without an address shows an empty column 1 and adds nothing.
    if (!row || row->text(1).isEmpty())
        return;
    // New rows go at m_nAdded, clamped to the row count: with m_nAdded 3 and two rows left after a
    // delete, at is 2 and the row goes last. onDel does not lower m_nAdded.
    const int at = std::min(m_nAdded, m_wndAddedList->topLevelItemCount());
    auto* added = new QTreeWidgetItem(QStringList{row->text(1)});
    // The byte role is copied, not the shown text, so accept() returns exactly what the book held.
    added->setData(0, AddressBytesRole, row->data(1, AddressBytesRole));
    m_wndAddedList->insertTopLevelItem(at, added);
    ++m_nAdded;
}

void CMail::onDel()
{
    // Stops after the first selected row, so with several selected each click removes one.
    for (int i = 0; i < m_wndAddedList->topLevelItemCount(); ++i) {
        if (m_wndAddedList->topLevelItem(i)->isSelected()) {
            delete m_wndAddedList->takeTopLevelItem(i);
            return;
        }
    }
}

void CMail::accept()
{
    // Rebuilt on each OK from the byte role, in the list's current row order; Cancel leaves the
    // last result as it was.
    m_addresses.clear();
    for (int i = 0; i < m_wndAddedList->topLevelItemCount(); ++i)
        m_addresses.push_back(m_wndAddedList->topLevelItem(i)->data(0, AddressBytesRole).toByteArray().toStdString());
    QDialog::accept();
}
