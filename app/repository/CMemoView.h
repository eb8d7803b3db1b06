// The memo view below the version report: the memo of the focused version, read-only.
#pragma once
#include <QWidget>

class QPlainTextEdit;

class CMemoView : public QWidget {
    Q_OBJECT
public:
    explicit CMemoView(QWidget* parent = nullptr);

    void setMemo(const QString& memo);
    QString memo() const;
    QPlainTextEdit* edit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit = nullptr;
};
