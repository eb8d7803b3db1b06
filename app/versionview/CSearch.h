// The "Search" dialog of Find and Find Next: asks for the keyword to look for in the memos.
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class CSearch : public QDialog {
    Q_OBJECT
public:
    explicit CSearch(QWidget* parent = nullptr);

    // The keyword taken from the edit when the dialog was confirmed; empty before.
    const QString& keyword() const { return m_strKeyword; }

    QLineEdit* keywordEdit() const { return m_editKeyword; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // OK: takes the edit's text. A keyword longer than the find state keeps is refused with
    // an "ERROR!" box and the dialog stays open.
    void accept() override;

private:
    QLineEdit* m_editKeyword = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_strKeyword;
};
