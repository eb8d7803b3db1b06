// The captions of the status panes, in one place.
#include "StatusText.h"

QString status_text(StatusField field, const QString& value)
{
    static const char* const captions[StatusFieldCount] = {"Current Repository:", "Current File:", "Files Count:"};
    return QString::fromLatin1(captions[static_cast<int>(field)]) + value;
}
