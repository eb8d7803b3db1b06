// The target choice of Move: shown databases, the two kinds and the repositories of the chosen one.
#include "CMoveFile.h"

#include "BaselineFiles.h"
#include "CFlatCtrl.h"
#include "DialogUnits.h"
#include "Prompt.h"
#include "RepositoryName.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

// Both combos list their entries sorted, without regard to case first.
bool sortsBefore(const QString& a, const QString& b)
{
    // Names equal apart from case fall back to an exact compare, e.g. "alpha" before "Beta", and
    // "Alpha" before "alpha" because 'A' sorts before 'a'.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CMoveFile::CMoveFile(QWidget* parent, Request request)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_request(std::move(request))
{
    // The target starts at the source's kind and database, so the dialog opens on the place the
    // file comes from.
    m_target.kind = m_request.srcKind;
    m_target.dataBase = m_request.srcDataBase;
    setObjectName(QStringLiteral("CMoveFile"));
    setWindowTitle(QStringLiteral("Move File"));
    setModal(true);

    auto* intro = new QLabel(QStringLiteral("Please choose the repository you want to move this file into:"), this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* dbLabel = new QLabel(QStringLiteral("DataBase List:"), this);
    m_dataBaseCombo = new QComboBox(this);
    m_dataBaseCombo->setObjectName(QStringLiteral("dataBaseCombo"));
    dbLabel->setBuddy(m_dataBaseCombo);
    m_versionRadio = new QRadioButton(QStringLiteral("Version Repository"), this);
    m_versionRadio->setObjectName(QStringLiteral("versionRadio"));
    m_baselineRadio = new QRadioButton(QStringLiteral("BaseLine Repository"), this);
    m_baselineRadio->setObjectName(QStringLiteral("baselineRadio"));
    m_repositoryCombo = new QComboBox(this);
    m_repositoryCombo->setObjectName(QStringLiteral("repositoryCombo"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));

    // The designed layout, in dialog units of the dialog's font.
    const DialogUnits du(font());
    // Label and radio buttons grow to their size hint when the dialog units give less, so larger
    // fonts do not cut their text.
    auto place = [&](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(du.h(x), du.v(y), std::max(du.h(width), w->sizeHint().width()),
                       std::max(du.v(height), w->sizeHint().height()));
    };
    m_ok->setGeometry(du.h(44), du.v(96), du.h(50), du.v(14));
    m_cancel->setGeometry(du.h(97), du.v(96), du.h(50), du.v(14));
    intro->setGeometry(du.h(7), du.v(8), du.h(207), du.v(14));
    place(dbLabel, 7, 32, 47, 8);
    // The combos take the width from the layout but keep their own height.
    m_dataBaseCombo->setGeometry(du.h(59), du.v(29), du.h(143), m_dataBaseCombo->sizeHint().height());
    place(m_versionRadio, 8, 54, 81, 10);
    place(m_baselineRadio, 103, 54, 81, 11);
    m_repositoryCombo->setGeometry(du.h(7), du.v(73), du.h(195), m_repositoryCombo->sizeHint().height());
    setFixedSize(du.h(229), du.v(118));

    (m_target.kind == RepositoryKind::Baseline ? m_baselineRadio : m_versionRadio)->setChecked(true);
    // The combos are filled before the signals are connected, so setting the database index here
    // does not run OnSelchangeDataBaseList; the repositories are filled explicitly instead.
    FillDataBaseCombo();
    FillRepositoryCombo();

    connect(m_versionRadio, &QRadioButton::clicked, this, &CMoveFile::OnVersionRepository);
    connect(m_baselineRadio, &QRadioButton::clicked, this, &CMoveFile::OnBaseLineRepository);
    connect(m_dataBaseCombo, &QComboBox::currentIndexChanged, this, &CMoveFile::OnSelchangeDataBaseList);
    connect(m_ok, &QPushButton::clicked, this, &CMoveFile::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CMoveFile::reject);

    CFlatCtrl::applyTo(this);
}

void CMoveFile::FillDataBaseCombo()
{
    std::vector<const MoveDataBase*> shown;
    for (const MoveDataBase& db : m_request.dataBases) {
        if (db.shown)
            shown.push_back(&db);
    }
    // stable_sort keeps the incoming order for entries whose names compare equal.
    std::stable_sort(shown.begin(), shown.end(), [](const MoveDataBase* a, const MoveDataBase* b) {
        return sortsBefore(qs(a->name), qs(b->name));
    });
    m_dataBaseCombo->clear();
    int selected = -1;
    for (const MoveDataBase* db : shown) {
        // Each entry carries its own folder, so two entries of one name never mix up.
        m_dataBaseCombo->addItem(qs(db->name), qs(db->location));
        // When several shown entries carry the target's name, the last of them in sorted order is
        // selected.
        if (db->name == m_target.dataBase)
            selected = m_dataBaseCombo->count() - 1;
    }
    // The source database is offered first; when its group is hidden, the first one shown is.
    if (selected < 0 && m_dataBaseCombo->count() > 0)
        selected = 0;
    m_dataBaseCombo->setCurrentIndex(selected);
    if (selected >= 0) {
        m_target.dataBase = m_dataBaseCombo->itemText(selected).toStdString();
        m_target.folder = m_dataBaseCombo->itemData(selected).toString().toStdString();
    } else {
        // With no database shown the folder is cleared, so the repository list stays empty and OK
        // does nothing.
        m_target.folder.clear();
    }
}

void CMoveFile::FillRepositoryCombo()
{
    m_repositoryCombo->clear();
    if (m_target.folder.empty())
        return;
    const RepositoryKind kind = m_target.kind;
    // A baseline's repositories are listed from the baseline folder of the chosen database, a
    // version's from the database folder itself.
    const std::string folder = kind == RepositoryKind::Baseline ? baseline_folder(m_target.folder) : m_target.folder;
    // Each item keeps the name as its store files' bytes; the text only shows it.
    std::vector<std::pair<QString, std::string>> names;
    for (const std::string& name : list_repositories(folder)) {
        // The source is left out only when name, kind and database all match, e.g. a version
        // repository "A" still lists baseline "A" of the same database.
        const bool isSource = name == m_request.srcRepository && kind == m_request.srcKind &&
                              m_target.dataBase == m_request.srcDataBase;
        if (!isSource)
            names.emplace_back(repository_display_name(name), name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return sortsBefore(a.first, b.first); });
    for (const auto& [text, name] : names)
        m_repositoryCombo->addItem(text, QByteArray::fromStdString(name));
    // The first sorted entry is selected, or none when the list is empty.
    m_repositoryCombo->setCurrentIndex(names.empty() ? -1 : 0);
}

void CMoveFile::OnVersionRepository()
{
    m_target.kind = RepositoryKind::Version;
    FillRepositoryCombo();
}

void CMoveFile::OnBaseLineRepository()
{
    m_target.kind = RepositoryKind::Baseline;
    FillRepositoryCombo();
}

void CMoveFile::OnSelchangeDataBaseList(int index)
{
    // A cleared combo reports index -1, which leaves the target as it was.
    if (index < 0)
        return;
    m_target.dataBase = m_dataBaseCombo->itemText(index).toStdString();
    m_target.folder = m_dataBaseCombo->itemData(index).toString().toStdString();
    FillRepositoryCombo();
}

void CMoveFile::accept()
{
    // With no repository chosen, OK leaves the dialog open without a message.
    if (m_repositoryCombo->currentIndex() < 0)
        return;
    m_target.repository = m_repositoryCombo->currentData().toByteArray().toStdString();
    const VersionMover::Status status = VersionMover::checkTarget(m_target, m_request.versionName, m_request.srcBase);
    // A refused target is said in a box and the dialog stays open for another choice.
    if (status != VersionMover::Status::Ok) {
        Prompt::error(this, qs(VersionMover::message(status, m_target.repository)));
        return;
    }
    QDialog::accept();
}
