// Add File, Add Multiple File, Delete, Check Out, Get Latest Version and View Change Log on the
// frame's open repository: each asks through the prompt seam and the dialogs, then calls the core.
#pragma once
#include "CommandHost.h"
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
    explicit VersionCommands(CommandHost host, std::unique_ptr<VersionDialogs> dialogs = nullptr);
    ~VersionCommands();

    void addFile();
    void addMultipleFile();
    void deleteFile();
    void checkOut();
    void getLatestVersion();
    void viewChangeLog();

    const CommandHost& host() const { return m_host; }

private:
    // A command on one version works on the open repository and the record of the report's
    // focused row. Both are null when there is nothing to work on: no repository, a store that
    // is not open (said in a box), no focused row or an unknown id.
    struct FocusedVersion {
        OpenRepository* repository = nullptr;
        const dbm_entry* record = nullptr;
    };

    // The open repository when a version may be added to it; null otherwise, said in a box
    // when the repository refuses.
    OpenRepository* repositoryForAdding() const;
    FocusedVersion focusedVersion() const;
    // Shows what `change` did to the records and the count; when every row was replaced, the
    // focus returns to `focus`.
    void showRecords(const OpenRepository& repository, const RecordsChange& change, std::optional<int32_t> focus);
    // Asks for a file and writes the version there; false when the dialog was cancelled.
    bool saveVersion(const OpenRepository& repository, const dbm_entry& record);
    void error(const std::string& text) const;
    void noteCounter(const AddResult& result) const;

    CommandHost m_host;
    std::unique_ptr<VersionDialogs> m_dialogs;
};
