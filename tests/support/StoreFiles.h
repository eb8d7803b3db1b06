// A store's two files as bytes, read and built field by field at the offsets the format names,
// and decoded independently of the store code, for the tests.
#pragma once
#include "TempDir.h"
#include "mylib_dbm.h"

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

// The layout stores written by earlier versions hold: a change of a name's value breaks them.
static_assert(DBM_HEADER_SIZE == 52 && DBM_RECORD_SIZE == 3640);
static_assert(DBM_HDR_COUNT == 0 && DBM_HDR_LAST_ID == 4 && DBM_HDR_DATA_SIZE == 8 && DBM_HDR_RESERVED == 12);
static_assert(DBM_REC_ID == 0 && DBM_REC_VALID == 4 && DBM_REC_FNAME == 8 && DBM_REC_TIME == 264);
static_assert(DBM_REC_START == 520 && DBM_REC_LEN == 524 && DBM_REC_REVISION == 528);
static_assert(DBM_REC_RESERVED == 532 && DBM_REC_MEMO == 1592 && DBM_MEMO_SIZE == 2048);

class StoreFiles {
public:
    static constexpr size_t kHeader = DBM_HEADER_SIZE;
    static constexpr size_t kRecord = DBM_RECORD_SIZE;
    // The reserved bytes that end the header and that follow a record's revision.
    static constexpr size_t kHeaderReserved = DBM_HEADER_SIZE - DBM_HDR_RESERVED;
    static constexpr size_t kRecordReserved = DBM_REC_MEMO - DBM_REC_RESERVED;

    explicit StoreFiles(std::string base) : m_base(std::move(base)) { reload(); }

    void reload()
    {
        cir = readFileBytes(m_base + ".cir");
        cag = readFileBytes(m_base + ".cag");
    }

    static uint32_t u32(const std::string& bytes, size_t offset)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    static int32_t i32(const std::string& bytes, size_t offset) { return int32_t(u32(bytes, offset)); }
    static void putI32(std::string& bytes, size_t offset, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char(uint32_t(value) >> (8 * i));
    }
    // Writes text without its terminator over the bytes at offset.
    static void putText(std::string& bytes, size_t offset, std::string_view text)
    {
        bytes.replace(offset, text.size(), text);
    }

    // Where record `position` starts in the index file, or one of its fields (a DBM_REC_* offset);
    // recordOffset(n) is also the size of an index file of n records.
    static constexpr size_t recordOffset(size_t position, size_t field = 0)
    {
        return kHeader + kRecord * position + field;
    }
    // An index file of a header and `records` records, every byte `fill`.
    static std::string blankIndex(size_t records, char fill = '\0') { return std::string(recordOffset(records), fill); }

    uint32_t count() const { return u32(cir, DBM_HDR_COUNT); }
    int32_t lastId() const { return i32(cir, DBM_HDR_LAST_ID); }
    int32_t dataSize() const { return i32(cir, DBM_HDR_DATA_SIZE); }
    size_t records() const { return cir.size() < kHeader ? 0 : (cir.size() - kHeader) / kRecord; }

    int32_t id(size_t position) const { return i32(cir, recordOffset(position, DBM_REC_ID)); }
    int32_t valid(size_t position) const { return i32(cir, recordOffset(position, DBM_REC_VALID)); }
    std::string fname(size_t position) const { return text(position, DBM_REC_FNAME, DBM_FNAME_SIZE); }
    std::string time(size_t position) const { return text(position, DBM_REC_TIME, DBM_TIME_SIZE); }
    int32_t start(size_t position) const { return i32(cir, recordOffset(position, DBM_REC_START)); }
    int32_t len(size_t position) const { return i32(cir, recordOffset(position, DBM_REC_LEN)); }
    int32_t revision(size_t position) const { return i32(cir, recordOffset(position, DBM_REC_REVISION)); }
    std::string memo(size_t position) const { return text(position, DBM_REC_MEMO, DBM_MEMO_SIZE); }
    std::string versionBytes(size_t position) const
    {
        return cag.substr(size_t(start(position)), size_t(len(position)));
    }

    // Every rule of a well-formed store; empty when all hold.
    std::string problems() const
    {
        std::ostringstream out;
        if (cir.size() < kHeader)
            return "index file shorter than a header";
        if ((cir.size() - kHeader) % kRecord != 0)
            out << "index file ends in a partial record; ";
        uint32_t live = 0;
        for (size_t k = 0; k < records(); ++k) {
            if (valid(k) != 0)
                ++live;
            if (id(k) != int32_t(k + 1))
                out << "record " << k << " has id " << id(k) << "; ";
            if (start(k) < 0 || len(k) < 0 || int64_t(start(k)) + len(k) > dataSize())
                out << "record " << k << " points past the data; ";
        }
        if (count() != live)
            out << "count " << count() << " but " << live << " live records; ";
        if (size_t(lastId()) != records())
            out << "last id " << lastId() << " but " << records() << " records; ";
        if (size_t(dataSize()) != cag.size())
            out << "data size " << dataSize() << " but data file has " << cag.size() << " bytes; ";
        return out.str();
    }

    std::string cir;
    std::string cag;

private:
    std::string text(size_t position, size_t offset, size_t size) const
    {
        std::string field = cir.substr(recordOffset(position, offset), size);
        return field.substr(0, field.find('\0'));
    }

    std::string m_base;
};
