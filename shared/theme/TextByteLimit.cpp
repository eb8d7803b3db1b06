// The byte limit of memo boxes, shared by the check-in dialogs of both programs.
#include "TextByteLimit.h"

#include "utf8_cut.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

void limit_text_bytes(QPlainTextEdit& edit, size_t maxBytes)
{
    const QByteArray text = edit.toPlainText().toUtf8();
    if (static_cast<size_t>(text.size()) <= maxBytes)
        return;
    const int position = edit.textCursor().position();
    const QString cut = QString::fromStdString(utf8_cut(text.toStdString(), maxBytes));
    edit.setPlainText(cut);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(std::min(position, static_cast<int>(cut.size())));
    edit.setTextCursor(cursor);
}
