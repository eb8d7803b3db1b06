// A repository opened as Quillet opens the one the user selects.
#include "QuilletRepository.h"

#include "LoadedRepository.h"

OpenRepository open_as_quillet(const Home& home, const std::string& name, bool& ok)
{
    LoadedRepository loaded = load_repository(home.data(), RepositoryKind::Version, name, home.confFile("globalid"));
    OpenRepository repo;
    // Any status other than Ok clears `ok` and returns a default repository with no store.
    ok = loaded.status == LoadedRepository::Status::Ok;
    if (!ok)
        return repo;
    // Index 0 and the home's data folder name the default database.
    repo.dbIndex = 0;
    repo.dbFolder = home.data();
    repo.name = name;
    repo.store = std::move(loaded.store);
    repo.records = std::move(loaded.records);
    return repo;
}
