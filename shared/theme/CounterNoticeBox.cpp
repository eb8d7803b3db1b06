// The start's message about a damaged revision counter, the same in both programs.
#include "CounterNoticeBox.h"

#include "CounterRepair.h"
#include "Prompt.h"

#include <QString>

void show_counter_notice(QWidget* parent, const CounterNotice& notice)
{
    if (notice.text.empty())
        return;
    Prompt::current().message(parent, notice.error ? QStringLiteral("ERROR!") : QStringLiteral("WARNING!"),
                              QString::fromStdString(notice.text),
                              notice.error ? Prompt::Icon::Error : Prompt::Icon::Warning, Prompt::Buttons::Ok);
}
