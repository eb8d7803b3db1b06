// Edit File List, Lock and UnLock as they act on the baseline selected in a database page.
#pragma once
#include "BaselineListEditor.h"

class CMyTabCtrl;
class CVersionTreeView;
class QTreeWidgetItem;
class QWidget;

class BaselineCommands {
public:
    // The repository item selected in the page's BaseLine tree; null when none is, or the root.
    static QTreeWidgetItem* selectedBaseline(const CMyTabCtrl* page);

    // Lock (true) or UnLock (false) of the baseline `item` of `tree`: writes or removes its lock
    // file, then gives the item the image of the file's real state. A failure is shown over
    // `parent`.
    static BaselineLockResult setLocked(QWidget* parent, CVersionTreeView* tree, QTreeWidgetItem* item, bool lock);
};
