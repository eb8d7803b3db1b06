// The check-in dialog: its controls in dialog-unit positions, and the hand-over of OK to the check-in core.
#include "CStowletDlg.h"

#include "CounterNoticeBox.h"
#include "CounterRepair.h"
#include "DialogUnits.h"
#include "Prompt.h"
#include "StowletStyle.h"
#include "TextByteLimit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

// The list boxes show their names sorted as a sorted list box does: letter case second.
bool listOrder(const QString& a, const QString& b)
{
    // For example, "apple" sorts before "Banana" ignoring case. "ABC" and "abc" tie, and the
    // case-sensitive compare then puts "ABC" first, as 'A' comes before 'a'.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QString fromPath(const std::string& path)
{
    // Decodes the bytes with the local file-name encoding, so the raw path and its displayed text
    // may differ.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

CStowletDlg::CStowletDlg(const Home& home, const std::string& filePath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_core(home), m_filePath(filePath)
{
    setWindowTitle(QStringLiteral("Check File into Tessaly"));
    setModal(true);
    createControls();
    applyDialogStyle(this);
    // Layout comes after the styling, since dialog units and text widths are measured from the
    // font and size hints in effect at that time.
    layOutControls();

    m_dataBases = m_core.dataBases();
    // The database list must be filled first: it sets m_dataBase, which fillRepositoryList() reads
    // through chosenDataBaseFolder().
    fillDataBaseList();
    fillRepositoryList();
    // A missing counter starts at 1; one that cannot be made is reported when OK needs it. A
    // damaged one goes on past the stored revisions, and the user is told.
    show_counter_notice(this, counter_start_notice(m_core.prepareRevisionCounter()));
    m_ok->setFocus();
}

CStowletDlg::~CStowletDlg() = default;

void CStowletDlg::createControls()
{
    // Created in the dialog's tab order: OK, Cancel, the database list, the kind, the repository,
    // the memo and the watch box.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    // Enter presses OK. Cancel is not auto-default, so focusing it does not take Enter away from
    // OK.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_cancel->setAutoDefault(false);

    m_fileCaption = new QLabel(QStringLiteral("The file checking into Quillet is:"), this);
    m_fileCaption->setObjectName(QStringLiteral("IDC_STATIC_FILE"));
    m_fileName = new QLabel(fromPath(m_filePath), this);
    m_fileName->setObjectName(QStringLiteral("IDC_FILE_NAME"));
    m_fileName->setWordWrap(true);
    m_fileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so that a path containing markup-like characters is shown exactly as it is.
    m_fileName->setTextFormat(Qt::PlainText);
    m_chooseCaption =
        new QLabel(QStringLiteral("Please choose the repository you want this file to be checked into:"), this);
    m_chooseCaption->setObjectName(QStringLiteral("IDC_STATIC_CHOOSE"));
    m_dataBaseCaption = new QLabel(QStringLiteral("DataBase List:"), this);
    m_dataBaseCaption->setObjectName(QStringLiteral("IDC_STATIC_DATABASE"));

    m_dataBaseList = new QComboBox(this);
    m_dataBaseList->setObjectName(QStringLiteral("IDC_DATABASE_LIST"));

    m_versionRepository = new QRadioButton(QStringLiteral("Version Repository"), this);
    m_versionRepository->setObjectName(QStringLiteral("IDC_VERSION_REPOSITORY"));
    m_baseLineRepository = new QRadioButton(QStringLiteral("BaseLine Repository"), this);
    m_baseLineRepository->setObjectName(QStringLiteral("IDC_BASELINE_REPOSITORY"));
    // The kind buttons are chosen with the mouse or the arrow keys, not reached with Tab.
    m_versionRepository->setFocusPolicy(Qt::ClickFocus);
    m_baseLineRepository->setFocusPolicy(Qt::ClickFocus);
    m_kindGroup = new QButtonGroup(this);
    // The button ids are the RepositoryKind values.
    m_kindGroup->addButton(m_versionRepository, static_cast<int>(RepositoryKind::Version));
    m_kindGroup->addButton(m_baseLineRepository, static_cast<int>(RepositoryKind::Baseline));
    m_versionRepository->setChecked(true);

    m_repositoryList = new QComboBox(this);
    m_repositoryList->setObjectName(QStringLiteral("IDC_REPOSITORY_LIST"));

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("IDC_MEMO"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the memo instead of inserting a tab character.
    m_memo->setTabChangesFocus(true);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_watch = new QCheckBox(QStringLiteral("add this file into watch list"), this);
    m_watch->setObjectName(QStringLiteral("IDC_ADD_TO_WATCH_LIST"));
    m_watch->setChecked(true);

    // The kind radio buttons are left out of the chain, matching their click-only focus.
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_dataBaseList);
    setTabOrder(m_dataBaseList, m_repositoryList);
    setTabOrder(m_repositoryList, m_memo);
    setTabOrder(m_memo, m_watch);

    connect(m_ok, &QPushButton::clicked, this, &CStowletDlg::onBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_versionRepository, &QRadioButton::clicked, this, &CStowletDlg::onVersionRepository);
    connect(m_baseLineRepository, &QRadioButton::clicked, this, &CStowletDlg::onBaseLineRepository);
    // The limit is applied again after every edit, including a paste.
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CStowletDlg::limitMemo);
}

void CStowletDlg::layOutControls()
{
    // du.h() and du.v() turn horizontal and vertical dialog units into pixels for this font.
    const DialogUnits du(font());
    // Texts keep at least their own width, so a wider face does not clip them.
    auto place = [&du](QWidget* w, int x, int y, int cx, int cy, bool fitText = false) {
        int width = du.h(cx);
        if (fitText)
            width = std::max(width, w->sizeHint().width());
        w->setGeometry(du.h(x), du.v(y), width, du.v(cy));
    };
    // A drop-down list is as tall as its closed box; its given height is that of the open list.
    auto placeCombo = [&du](QComboBox* w, int x, int y, int cx) {
        // The height is the larger of 12 dialog units and the combo's own hint.
        w->setGeometry(du.h(x), du.v(y), du.h(cx), std::max(du.v(12), w->sizeHint().height()));
    };

    place(m_ok, 91, 283, 50, 16);
    place(m_cancel, 159, 283, 50, 16);
    place(m_fileCaption, 8, 8, 145, 8, true);
    place(m_fileName, 7, 28, 316, 33);
    place(m_chooseCaption, 8, 74, 275, 8, true);
    place(m_dataBaseCaption, 7, 98, 53, 8, true);
    placeCombo(m_dataBaseList, 73, 96, 173);
    place(m_versionRepository, 8, 129, 83, 10, true);
    place(m_baseLineRepository, 123, 129, 103, 10, true);
    placeCombo(m_repositoryList, 8, 148, 240);
    place(m_memo, 9, 171, 322, 71);
    place(m_watch, 7, 262, 146, 10, true);
    // The dialog gets a fixed size, so it cannot be resized.
    setFixedSize(du.h(338), du.v(306));
}

void CStowletDlg::fillDataBaseList()
{
    // Blocking signals keeps clear() and addItem() from calling onSelchangeDataBaseList() while
    // the list is half filled.
    const QSignalBlocker block(m_dataBaseList);
    m_dataBaseList->clear();
    std::vector<int> order(m_dataBases.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Indices are sorted instead of entries, and each item carries its original index as data, so
    // m_dataBase always indexes m_dataBases. stable_sort keeps equal names in their stored order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return listOrder(QString::fromStdString(m_dataBases[a].name), QString::fromStdString(m_dataBases[b].name));
    });
    for (int i : order)
        m_dataBaseList->addItem(QString::fromStdString(m_dataBases[i].name), i);
    // The first listed database is the chosen one, wherever the sorting put it.
    m_dataBase = m_dataBases.empty() ? -1 : 0;
    // For example, with stored names "b", "a", the display is "a", "b"; findData(0) then selects
    // row 1, which is "b".
    m_dataBaseList->setCurrentIndex(m_dataBaseList->findData(m_dataBase));
    // UniqueConnection keeps a refill from connecting the handler a second time.
    connect(m_dataBaseList, &QComboBox::currentIndexChanged, this, &CStowletDlg::onSelchangeDataBaseList,
            Qt::UniqueConnection);
}

void CStowletDlg::fillRepositoryList()
{
    m_repositoryList->clear();
    // When no database is chosen, an empty folder is passed on.
    std::vector<std::string> names = m_core.repositories(chosenDataBaseFolder(), m_kind);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return listOrder(fromPath(a), fromPath(b));
    });
    for (const std::string& name : names)
        m_repositoryList->addItem(fromPath(name), QByteArray::fromStdString(name));
    // An empty list has no selection (-1), not a blank row.
    m_repositoryList->setCurrentIndex(names.empty() ? -1 : 0);
}

std::string CStowletDlg::chosenDataBaseFolder() const
{
    // The -1 case from an empty list, and any index outside the vector, both give an empty folder.
    if (m_dataBase < 0 || m_dataBase >= static_cast<int>(m_dataBases.size()))
        return {};
    return m_dataBases[m_dataBase].location;
}

void CStowletDlg::onVersionRepository()
{
    m_kind = RepositoryKind::Version;
    fillRepositoryList();
}

void CStowletDlg::onBaseLineRepository()
{
    m_kind = RepositoryKind::Baseline;
    fillRepositoryList();
}

void CStowletDlg::onSelchangeDataBaseList(int index)
{
    const QVariant entry = m_dataBaseList->itemData(index);
    // After the list is cleared, the index is -1 and itemData() is invalid, so m_dataBase becomes
    // -1.
    m_dataBase = entry.isValid() ? entry.toInt() : -1;
    fillRepositoryList();
}

void CStowletDlg::limitMemo()
{
    // The memo is limited by bytes, not characters, with CHECKIN_MAX_MEMO as the bound.
    limit_text_bytes(*m_memo, CHECKIN_MAX_MEMO);
}

void CStowletDlg::onBnClickedOk()
{
    CheckinRequest request;
    request.dataBaseFolder = chosenDataBaseFolder();
    request.kind = m_kind;
    // With no repository selected, request.repository is left as constructed.
    if (m_repositoryList->currentIndex() >= 0)
        request.repository = m_repositoryList->currentData().toByteArray().toStdString();
    request.filePath = m_filePath;
    // The memo is passed on as UTF-8 bytes.
    request.memo = m_memo->toPlainText().toStdString();
    request.addToWatchList = m_watch->isChecked();

    const CheckinResult result = m_core.checkIn(request);
    if (!result.ok()) {
        // The dialog stays open so that another repository can be chosen.
        Prompt::error(this, QString::fromStdString(result.message));
        return;
    }
    if (!result.warning.empty())
        Prompt::error(this, QString::fromStdString(result.warning));
    accept();
}
