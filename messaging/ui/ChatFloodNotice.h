// The one notice of chat lines dropped in a flood: a small window with the counts as plain text,
// brought up once per flood and kept up to date while the flood goes on.
#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class ChatFloodNotice : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Chat Lines Dropped";

    ChatFloodNotice();

    QLabel* label() const { return m_label; }
    QPushButton* okButton() const { return m_ok; }
    // Shows `text`; with `bringUp` the window also comes up, without taking the focus from the
    // window the user writes in. Without it, a notice the user closed stays closed.
    void report(const QString& text, bool bringUp);

private:
    QLabel* m_label;
    QPushButton* m_ok;
};
