// Add File, Add Multiple File, Delete, Check Out, Get Latest Version and View Change Log on the
// frame's open repository: each asks through the prompt seam and the dialogs, then calls the core.
#pragma once
#include "VersionCommandHost.h"
#include "VersionDialogs.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AddResult;

class VersionCommands {
public:
    // Without `dialogs` the real dialogs are run.
    explicit VersionCommands(VersionCommandHost host, std::unique_ptr<VersionDialogs> dialogs = nullptr);
    ~VersionCommands();

    void addFile();
    void addMultipleFile();
    void deleteFile();
    void checkOut();
    void getLatestVersion();
    void viewChangeLog();

    const VersionCommandHost& host() const { return m_host; }

private:
    OpenRepository* repository() const;
    // The record of the report's focused row, or null when there is none or its id is unknown.
    const dbm_record* focusedRecord(OpenRepository& repository) const;
    // Rebuilds the report from the records and shows the count; the focus returns to `focus`.
    void showRecords(const OpenRepository& repository, std::optional<int32_t> focus);
    // Asks for a file and writes the version there; false when the dialog was cancelled.
    bool saveVersion(const OpenRepository& repository, const dbm_record& record);
    void error(const std::string& text) const;
    void noteCounter(const AddResult& result) const;

    VersionCommandHost m_host;
    std::unique_ptr<VersionDialogs> m_dialogs;
};
