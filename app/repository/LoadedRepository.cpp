// Loading one repository's listing and numbering versions stored without a revision number.
#include "LoadedRepository.h"

#include "RevisionCounter.h"

LoadedRepository load_repository(const std::string& dbFolder, RepositoryKind kind, const std::string& name,
                                 const std::string& globalIdPath)
{
    LoadedRepository result;
    // Names come from repository.xml too, which a hand edit may have filled with a path.
    if (validate_repository_name(dbFolder, kind, name) != NameCheck::Ok) {
        result.status = LoadedRepository::Status::OpenFailed;
        result.error = DBM_ERR_ARGUMENT;
        return result;
    }
    const std::string base = repository_base_path(dbFolder, kind, name);
    auto store = std::make_unique<mylib_dbm>(base.c_str());
    if (!store->is_open()) {
        result.status = LoadedRepository::Status::OpenFailed;
        result.error = store->open_status();
        return result;
    }
    const int fetched = store->fetchlist(result.records, &result.unreadable);
    if (fetched < 0) {
        result.status = LoadedRepository::Status::FetchFailed;
        result.error = fetched;
        result.records.clear();
        result.unreadable = 0;
        store->close();
        return result;
    }
    // A store opened for reading only keeps its unnumbered versions as they are.
    result.writeStatus = store->write_status();
    for (dbm_entry& record : result.records) {
        if (record.revision_id != 0 || result.writeStatus != DBM_OK)
            continue;
        // The counter is read and written back around each number so that the check-in
        // program, which hands out numbers from the same file, never gets the same one.
        int32_t assigned = 0;
        const int rc = with_revision_counter(globalIdPath, [&](int32_t& counter) {
            assigned = counter;
            return store->setrevision(record.id, counter);
        });
        if (rc == 0) {
            record.revision_id = assigned;
        } else {
            ++result.unnumbered;
            if (result.numberingError == 0)
                result.numberingError = rc;
        }
    }
    result.status = LoadedRepository::Status::Ok;
    result.store = std::move(store);
    return result;
}

std::string load_repository_error_text(const std::string& name)
{
    return "Can not open repository " + name + "!";
}
