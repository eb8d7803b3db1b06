// What the database list dialog needs of the main window: its database pages and the current database.
#pragma once
#include "DataBaseList.h"

// Index i numbers the same database everywhere: the frame's database list, its task-panel
// group and its page. Entries are never removed while the program runs; a removed database's
// group is hidden.
class DataBasePages {
public:
    virtual ~DataBasePages() = default;

    virtual int dataBaseCount() const = 0;
    virtual DataBaseEntry dataBase(int index) const = 0;
    virtual bool isDataBaseShown(int index) const = 0;
    virtual int currentDataBase() const = 0;          // -1 when none is current
    virtual int openRepositoryDataBase() const = 0;   // the database of the open repository; -1 none

    // Appends the entry to the database list and builds its group and page as at start.
    // Returns the new index, or -1 when the page could not be made.
    virtual int addDataBasePage(const DataBaseEntry& entry) = 0;
    virtual void hideDataBasePage(int index) = 0;
    // Makes a shown database current: its folder becomes the data root, its group is expanded,
    // highlighted and its item selected, and the root item of each of its trees is selected
    // (and collapsed when `collapseRoots`). -1 leaves no database current.
    virtual void setCurrentDataBase(int index, bool collapseRoots) = 0;
    // Closes the open repository and empties the report, memo view and status panes.
    virtual void clearCurrentRepository() = 0;
};
