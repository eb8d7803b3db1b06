// The real dialogs of the version commands.
#include "VersionDialogs.h"

#include "CChangeLog.h"
#include "CInputMemo.h"

// exec()'s answer is ignored: the memo and watch box are read however the dialog closed, so every
// close adds the version.
VersionDialogs::MemoAnswer VersionDialogs::inputMemo(QWidget* parent)
{
    CInputMemo dialog(parent);
    dialog.exec();
    return MemoAnswer{dialog.typedMemo(), dialog.watch()};
}

void VersionDialogs::showChangeLog(QWidget* parent, const QString& text)
{
    CChangeLog dialog(parent, text);
    dialog.exec();
}
