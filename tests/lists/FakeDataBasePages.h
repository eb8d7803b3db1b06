// Database pages without a window, for the database list tests: plain vectors and a log of calls.
#pragma once
#include "DataBasePages.h"

#include <string>
#include <vector>

// Pages live in parallel vectors, entries and shown, that share one index; each method that
// changes the pages also writes an entry to log, so tests can compare the order of calls.
class FakeDataBasePages : public DataBasePages {
public:
    std::vector<DataBaseEntry> entries;
    std::vector<bool> shown;
    int current = -1;
    int openDb = -1;
    bool collapsedAtLastChange = false;
    int clears = 0;
    std::vector<std::string> log;

    void addShown(const std::string& name, const std::string& location)
    {
        entries.push_back({name, location});
        shown.push_back(true);
    }

    int dataBaseCount() const override { return static_cast<int>(entries.size()); }
    // at() throws on an index out of range, which makes a bad index fail the test.
    DataBaseEntry dataBase(int index) const override { return entries.at(static_cast<size_t>(index)); }
    bool isDataBaseShown(int index) const override { return shown.at(static_cast<size_t>(index)); }
    int currentDataBase() const override { return current; }
    int openRepositoryDataBase() const override { return openDb; }
    int addDataBasePage(const DataBaseEntry& entry) override
    {
        addShown(entry.name, entry.location);
        log.push_back("add " + entry.name);
        // The new page is appended, so its index is the last one.
        return dataBaseCount() - 1;
    }
    void hideDataBasePage(int index) override
    {
        // Hiding keeps the entry in place, so later pages keep their indexes.
        shown.at(static_cast<size_t>(index)) = false;
        log.push_back("hide " + std::to_string(index));
    }
    void setCurrentDataBase(int index, bool collapseRoots) override
    {
        current = index;
        collapsedAtLastChange = collapseRoots;
        log.push_back("current " + std::to_string(index));
    }
    void clearCurrentRepository() override
    {
        ++clears;
        // Clearing also sets openDb back to -1, so no page has an open repository.
        openDb = -1;
        log.push_back("clear");
    }
};
