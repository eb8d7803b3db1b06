// The "Input Memo" dialog: the memo of a version and whether its file goes onto the watch list.
#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class CInputMemo : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* PromptText =
        "Strongly suggest you input memo about this file. This memo will help you remember what this "
        "file about and what you have done with this file!";

    // `memo` is the text the box starts with.
    explicit CInputMemo(QWidget* parent = nullptr, const QString& memo = QString());

    // The memo the dialog settled on: the box's text after OK, the starting text after Esc or
    // the close box.
    const QString& memo() const { return m_strMemo; }
    // The box's text, however the dialog was closed.
    QString typedMemo() const;
    // Whether the file goes onto the watch list; the box starts checked.
    bool watch() const { return m_bWatch; }

    QPlainTextEdit* memoEdit() const { return m_memo; }
    QCheckBox* watchBox() const { return m_watch; }
    QPushButton* okButton() const { return m_ok; }

    // OK takes the box's text as the memo.
    void accept() override;

private:
    void onWatchListCheck(bool checked);
    // The box holds no more than a record's memo field: longer text is cut at a character.
    void limitMemo();

    QPushButton* m_ok = nullptr;
    QLabel* m_text = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QCheckBox* m_watch = nullptr;
    bool m_bWatch = true;
    QString m_strMemo;
};
