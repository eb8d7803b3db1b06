// A raw view of a store's two files, decoded independently of the store code, for the tests.
#pragma once
#include "TempDir.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

// Reads the index (.cir) and data (.cag) files as plain bytes and decodes little-endian fields at
// fixed offsets. Tests can then check what the store wrote without using the store's own decoder.
class StoreFiles {
public:
    // The header comes before the first record and every record has the same size. For example,
    // record 2 starts at 52 + 3640 * 2 = 7332.
    static constexpr size_t kHeader = 52;
    static constexpr size_t kRecord = 3640;

    // Both files are read at once and kept as snapshots, so call reload() after the store changes
    // them.
    explicit StoreFiles(std::string base) : m_base(std::move(base)) { reload(); }

    void reload()
    {
        cir = readFileBytes(m_base + ".cir");
        cag = readFileBytes(m_base + ".cag");
    }

    static uint32_t u32(const std::string& bytes, size_t offset)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        // Assembles the value low byte first whatever the host byte order is; the bytes 01 00 00
        // 00 give 1.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    static int32_t i32(const std::string& bytes, size_t offset) { return int32_t(u32(bytes, offset)); }
    // The inverse of u32: it writes the low byte first. bytes must already hold offset + 4 bytes.
    static void putI32(std::string& bytes, size_t offset, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char(uint32_t(value) >> (8 * i));
    }

    uint32_t count() const { return u32(cir, 0); }
    int32_t lastId() const { return i32(cir, 4); }
    int32_t dataSize() const { return i32(cir, 8); }
    // Counts only whole records, so a partial tail is ignored, and a file shorter than the header
    // gives 0.
    size_t records() const { return cir.size() < kHeader ? 0 : (cir.size() - kHeader) / kRecord; }
    size_t recordOffset(size_t position) const { return kHeader + kRecord * position; }

    int32_t id(size_t position) const { return i32(cir, recordOffset(position)); }
    int32_t valid(size_t position) const { return i32(cir, recordOffset(position) + 4); }
    // The text fields are a 256-byte file name at 8, a 256-byte time at 264 and a 2048-byte memo
    // at 1592.
    std::string fname(size_t position) const { return text(position, 8, 256); }
    std::string time(size_t position) const { return text(position, 264, 256); }
    int32_t start(size_t position) const { return i32(cir, recordOffset(position) + 520); }
    int32_t len(size_t position) const { return i32(cir, recordOffset(position) + 524); }
    int32_t revision(size_t position) const { return i32(cir, recordOffset(position) + 528); }
    std::string memo(size_t position) const { return text(position, 1592, 2048); }
    std::string versionBytes(size_t position) const
    {
        // The bytes of this version, taken by the record's start and length from the data file
        // snapshot.
        return cag.substr(size_t(start(position)), size_t(len(position)));
    }

    // Every rule of a well-formed store; empty when all hold.
    std::string problems() const
    {
        std::ostringstream out;
        if (cir.size() < kHeader)
            return "index file shorter than a header";
        // Checking goes on after a partial tail, so one call reports every broken rule.
        if ((cir.size() - kHeader) % kRecord != 0)
            out << "index file ends in a partial record; ";
        uint32_t live = 0;
        for (size_t k = 0; k < records(); ++k) {
            if (valid(k) != 0)
                ++live;
            // Ids must run 1, 2, 3, ... by position; deleted records keep their ids.
            if (id(k) != int32_t(k + 1))
                out << "record " << k << " has id " << id(k) << "; ";
            // The sum is taken in 64 bits, so start and length near INT32_MAX cannot wrap to a
            // small value and pass.
            if (start(k) < 0 || len(k) < 0 || int64_t(start(k)) + len(k) > dataSize())
                out << "record " << k << " points past the data; ";
        }
        if (count() != live)
            out << "count " << count() << " but " << live << " live records; ";
        // The last id must equal the number of records, since ids run from 1 with no gaps.
        if (size_t(lastId()) != records())
            out << "last id " << lastId() << " but " << records() << " records; ";
        if (size_t(dataSize()) != cag.size())
            out << "data size " << dataSize() << " but data file has " << cag.size() << " bytes; ";
        return out.str();
    }

    std::string cir;
    std::string cag;

private:
    // Cuts at the first NUL. If the field has none, find returns npos and the whole field is kept.
    std::string text(size_t position, size_t offset, size_t size) const
    {
        std::string field = cir.substr(recordOffset(position) + offset, size);
        return field.substr(0, field.find('\0'));
    }

    std::string m_base;
};
