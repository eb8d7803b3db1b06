// The check-in dialog "Check File into Tessaly": choose a database, a kind and a repository, add a memo.
#pragma once
#include "CheckinCore.h"

#include <QDialog>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CStowletDlg : public QDialog {
    Q_OBJECT

public:
    // filePath: the full path of the file to check in, as the command line gave it.
    CStowletDlg(const Home& home, const std::string& filePath, QWidget* parent = nullptr);
    ~CStowletDlg() override;

private slots:
    void onVersionRepository();
    void onBaseLineRepository();
    void onSelchangeDataBaseList(int index);
    void onBnClickedOk();
    void limitMemo();

private:
    void createControls();
    void layOutControls();
    void fillDataBaseList();
    void fillRepositoryList();
    std::string chosenDataBaseFolder() const;

    CheckinCore m_core;
    std::string m_filePath;
    std::vector<DataBaseEntry> m_dataBases;
    int m_dataBase = -1;                       // index into m_dataBases, -1 when none
    RepositoryKind m_kind = RepositoryKind::Version;

    // Every control is a child of the dialog, which owns it.
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_fileCaption = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_chooseCaption = nullptr;
    QLabel* m_dataBaseCaption = nullptr;
    QComboBox* m_dataBaseList = nullptr;
    QRadioButton* m_versionRepository = nullptr;
    QRadioButton* m_baseLineRepository = nullptr;
    QButtonGroup* m_kindGroup = nullptr;
    QComboBox* m_repositoryList = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QCheckBox* m_watch = nullptr;
};
