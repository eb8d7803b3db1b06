// Opening a repository for the version report: its store, its listing, and the numbering of
// versions that were stored without a revision number.
#pragma once
#include "Repositories.h"
#include "mylib_dbm.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct LoadedRepository {
    enum class Status {
        Ok,
        OpenFailed,    // the store could not be opened or created (code in `error`)
        FetchFailed,   // the records could not be read (code in `error`)
    };

    Status status = Status::OpenFailed;
    int error = 0;                        // the record store's code for a failure
    std::unique_ptr<mylib_dbm> store;     // open when status is Ok; the caller owns it from here
    std::vector<dbm_entry> records;       // the live versions in file order, without memos
    // DBM_OK, or why the store opened for reading only (DBM_ERR_DAMAGED, DBM_ERR_READ_ONLY):
    // its versions are listed, and nothing in it is changed, numbering included.
    int writeStatus = DBM_OK;
    // Versions of a damaged store that its listing left out because their bytes are not all in
    // its data file; the store holds records.size() + unreadable versions.
    std::size_t unreadable = 0;
    // Records still without a revision number because the counter could not be used; they are
    // numbered at a later load. 0 when every record has its number.
    int unnumbered = 0;
    int numberingError = 0;               // the first error of the counter or the store, or 0
};

// Opens <dbFolder>/<name> (or <dbFolder>/baseline/<name>), lists its live versions, and gives
// every record whose revision_id is 0 the next number of the counter in `globalIdPath`, in file
// order, writing it to the index file and advancing the counter for each one.
LoadedRepository load_repository(const std::string& dbFolder, RepositoryKind kind, const std::string& name,
                                 const std::string& globalIdPath);

// The text of the "ERROR!" box shown when a repository cannot be loaded; the report stays empty.
std::string load_repository_error_text(const std::string& name);
