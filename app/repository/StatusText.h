// The panes of the main window's status bar and their captions.
#pragma once
#include <QString>

enum class StatusField { Repository, CurrentFile, FilesCount };
constexpr int StatusFieldCount = 3;

// The pane's text: its caption followed by `value` ("Files Count:3"); the caption alone for an empty value.
QString status_text(StatusField field, const QString& value = QString());
