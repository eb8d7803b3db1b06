// The "Change Log" dialog: the history of one file name, shown read as text.
#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class CChangeLog : public QDialog {
    Q_OBJECT
public:
    // `text` is the change log with CR LF line ends.
    explicit CChangeLog(QWidget* parent = nullptr, const QString& text = QString());

    // The text the dialog was given; what is typed into the box does not change it.
    const QString& text() const { return m_strText; }

    QPlainTextEdit* textEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

private:
    QPushButton* m_ok = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QString m_strText;
};
