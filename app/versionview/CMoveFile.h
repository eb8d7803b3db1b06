// The "Move File" dialog: picks the database, kind and repository a version is moved into.
#pragma once
#include "Repositories.h"
#include "VersionMover.h"

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;

// A database as the dialog offers it: only those whose group the database list shows.
struct MoveDataBase {
    std::string name;
    std::string location;   // folder without a trailing '/'
    bool shown = true;
};

class CMoveFile : public QDialog {
    Q_OBJECT
public:
    struct Request {
        std::string srcRepository;   // the repository the version comes from
        RepositoryKind srcKind = RepositoryKind::Version;
        std::string versionName;     // the version's file name
        std::string srcDataBase;     // the source database's name
        std::string srcBase;         // the source store's base path (to refuse moving onto itself)
        std::vector<MoveDataBase> dataBases;   // the program's database list, in list order
    };

    CMoveFile(QWidget* parent, Request request);

    // The target chosen so far; its repository is set when the dialog is confirmed.
    const MoveTarget& target() const { return m_target; }

    QComboBox* repositoryCombo() const { return m_repositoryCombo; }
    QComboBox* dataBaseCombo() const { return m_dataBaseCombo; }
    QRadioButton* versionRadio() const { return m_versionRadio; }
    QRadioButton* baselineRadio() const { return m_baselineRadio; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // OK: without a repository nothing happens; a refused target shows its "ERROR!" box and
    // the dialog stays open for another choice.
    void accept() override;

private:
    void OnVersionRepository();
    void OnBaseLineRepository();
    void OnSelchangeDataBaseList(int index);
    void FillDataBaseCombo();
    void FillRepositoryCombo();

    Request m_request;
    MoveTarget m_target;

    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QComboBox* m_repositoryCombo = nullptr;
    QComboBox* m_dataBaseCombo = nullptr;
    QRadioButton* m_versionRadio = nullptr;
    QRadioButton* m_baselineRadio = nullptr;
};
