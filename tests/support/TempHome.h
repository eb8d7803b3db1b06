// A temporary home folder laid out as an installation leaves it, room outside it for documents
// and other databases, and readers and writers of the files the programs share.
#pragma once
#include "Home.h"
#include "Repositories.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TempHome {
public:
    // What the home holds from the start besides bin/ and conf/.
    struct Layout {
        bool data = true;      // data/ and data/baseline/
        bool temp = true;      // temp/
        bool counter = true;   // conf/globalid holding 1
    };

    TempHome() : TempHome(Layout{}) {}
    explicit TempHome(Layout layout);

    const Home& home() const { return m_home; }
    // The home folder, and a path inside it.
    const std::string& root() const { return m_home.root(); }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    std::string conf(const std::string& name) const { return m_home.confFile(name); }
    // Writes conf/<name>; false when it cannot be written.
    bool writeConf(const std::string& name, const std::string& text) const;
    // The default database's folder.
    std::string data() const { return m_home.data(); }
    std::string globalId() const { return conf("globalid"); }
    std::string watchList() const { return conf("watch.list"); }

    // The folder that holds the home, and a path in it outside the home (not created).
    std::string outside(const std::string& name = {}) const;
    // A folder outside the home, created.
    std::string makeFolder(const std::string& name) const;
    // A database folder outside the home, created with its baseline folder.
    std::string makeDatabase(const std::string& name) const;
    // A path in docs/, the folder outside the home that holds the files to check in.
    std::string doc(const std::string& name) const { return outside("docs/" + name); }
    // Writes a file to check in under docs/ and returns its full path.
    std::string document(const std::string& name, const std::string& bytes) const;

    // The counter in globalid, or -1 when it does not hold four bytes.
    int32_t counter() const;
    void setCounter(int32_t value) const;

    // Creates the store if needed and appends one version under the shared counter; returns its id.
    int32_t addVersion(const std::string& dbFolder, RepositoryKind kind, const std::string& repo,
                       const std::string& fname, const std::string& bytes, const std::string& memo = {}) const;
    // The live records of a store, read through a store handle of its own.
    static std::vector<dbm_record> records(const std::string& dbFolder, RepositoryKind kind,
                                           const std::string& repo);
    // Every entry under `folder`: relative path to its bytes, "<dir>" for a folder, "<other>" else.
    static std::map<std::string, std::string> snapshot(const std::string& folder);

private:
    TempDir m_dir;
    Home m_home;
};

// A 32-bit little-endian integer from bytes at an offset.
int32_t le32(const std::string& bytes, size_t offset);
