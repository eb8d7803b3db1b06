// A temporary home folder laid out as the programs expect, with readers of the files they write.
#pragma once
#include "TempDir.h"

#include <cstdint>
#include <map>
#include <string>

class StowletHome {
public:
    // Creates <home>/bin, conf, data, data/baseline and temp, and a folder for the files to check in.
    StowletHome();

    const std::string& root() const { return m_dir.path(); }
    std::string conf(const std::string& name) const { return root() + "/home/conf/" + name; }
    std::string home() const { return root() + "/home"; }
    std::string data() const { return home() + "/data"; }
    // Writes a file to check in (outside the home) and returns its full path.
    std::string document(const std::string& name, const std::string& bytes) const;

    // The counter in globalid, or -1 when it cannot be read.
    int32_t globalId() const;

    // Every file under `folder` (relative path to its bytes; folders as "<dir>").
    static std::map<std::string, std::string> snapshot(const std::string& folder);

private:
    TempDir m_dir;
};

// A 32-bit little-endian integer from bytes at an offset.
int32_t le32(const std::string& bytes, size_t offset);
