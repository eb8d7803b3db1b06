// The temporary home of the version command tests.
#include "VersionHome.h"

#include "RevisionCounter.h"

#include <stdexcept>
#include <sys/stat.h>

// m_dir is declared before m_home, so the temporary folder exists by the time m_home is built from
// its path.
VersionHome::VersionHome() : m_home(m_dir.path())
{
    // The result of mkdir is not checked.
    for (const std::string& folder : {m_home.conf(), m_home.data(), m_home.data() + "/baseline",
                                      m_home.bin(), m_home.temp(), m_dir.path() + "/work"})
        ::mkdir(folder.c_str(), 0755);
    int32_t counter = 0;
    // The counter file starts at 0. A failure throws, so the setup fails at once instead of
    // running later steps with no counter file.
    if (create_global_id(globalId(), counter) != 0)
        throw std::runtime_error("globalid cannot be created");
}

OpenRepository& VersionHome::open(const std::string& name, RepositoryKind kind)
{
    // The previous store handle is released before the new store is opened.
    close();
    const std::string base = repository_base_path(db(), kind, name);
    m_store = std::make_unique<mylib_dbm>(base.c_str());
    m_repo.dbIndex = 0;
    m_repo.dbName = "Default DataBase";
    m_repo.dbFolder = db();
    m_repo.kind = kind;
    m_repo.name = name;
    m_repo.store = m_store.get();
    m_store->fetchrecord(m_repo.records);
    return m_repo;
}

void VersionHome::close()
{
    m_repo = OpenRepository{};
    m_store.reset();
}

int32_t VersionHome::counter() const
{
    // Starts at -1. The result of ReadGlobalId is ignored.
    int32_t value = -1;
    ReadGlobalId(globalId(), value);
    return value;
}

void VersionHome::setCounter(int32_t value) const
{
    WriteGlobalId(globalId(), value);
}

std::string VersionHome::file(const std::string& name, const std::string& bytes) const
{
    const std::string path = work(name);
    if (!writeFileBytes(path, bytes))
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::vector<dbm_record> VersionHome::stored() const
{
    std::vector<dbm_record> records;
    // A separate store handle reads what is on disk now, not the in-memory records of m_repo.
    mylib_dbm store(m_repo.basePath().c_str());
    store.fetchrecord(records);
    return records;
}

long long VersionHome::dataSize() const
{
    struct stat st;
    // Gives -1 when stat fails, for example when the data file does not exist.
    return ::stat((m_repo.basePath() + ".cag").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
