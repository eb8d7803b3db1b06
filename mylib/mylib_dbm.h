// The record store of one repository: an index file <base>.cir and a data file <base>.cag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Sizes of the on-disk layout; all integers are 32-bit little-endian.
constexpr size_t DBM_HEADER_SIZE = 52;
constexpr size_t DBM_RECORD_SIZE = 3640;
constexpr size_t DBM_FNAME_SIZE = 256;
constexpr size_t DBM_TIME_SIZE = 256;
constexpr size_t DBM_MEMO_SIZE = 2048;
constexpr size_t DBM_MAX_BASE_PATH = 251;          // the base path plus ".cir" fits 256 bytes
constexpr int64_t DBM_MAX_DATA_SIZE = 2147483647;  // start, len and data_size are signed 32-bit

// Field offsets: of the header from the start of the index file, of a record from its own start.
constexpr size_t DBM_HDR_COUNT = 0;
constexpr size_t DBM_HDR_LAST_ID = 4;
constexpr size_t DBM_HDR_DATA_SIZE = 8;
constexpr size_t DBM_HDR_RESERVED = 12;
constexpr size_t DBM_REC_ID = 0;
constexpr size_t DBM_REC_VALID = 4;
constexpr size_t DBM_REC_FNAME = 8;
constexpr size_t DBM_REC_TIME = 264;
constexpr size_t DBM_REC_START = 520;
constexpr size_t DBM_REC_LEN = 524;
constexpr size_t DBM_REC_REVISION = 528;
constexpr size_t DBM_REC_RESERVED = 532;
constexpr size_t DBM_REC_MEMO = 1592;

// Result codes of every store operation.
enum : int {
    DBM_OK = 0,
    DBM_ERR_IO = -1,          // a read or write failed (errno in last_errno())
    DBM_ERR_NOT_OPEN = -2,    // the store did not open
    DBM_ERR_TOO_LARGE = -3,   // the data file would pass DBM_MAX_DATA_SIZE
    DBM_ERR_NOT_FOUND = -4,   // no record with that id
    DBM_ERR_NO_MEMORY = -5,
    DBM_ERR_CORRUPT = -6,     // the index file is not a store (short or inconsistent header)
    DBM_ERR_ARGUMENT = -7,    // a bad argument (path too long, negative length, ...)
    DBM_ERR_DAMAGED = -8,     // the store is damaged: its versions can be read, nothing changed
    DBM_ERR_READ_ONLY = -9,   // the store's files cannot be written: its versions can only be read
};

struct dbm_header {
    uint32_t count = 0;       // live records
    int32_t last_id = 0;      // id of the last record appended
    int32_t data_size = 0;    // bytes in .cag, the start of the next version
    unsigned char reserved[40] = {};
};

struct dbm_record {
    int32_t id = 0;
    int32_t valid = 0;
    char fname[DBM_FNAME_SIZE] = {};
    char check_in_time[DBM_TIME_SIZE] = {};  // "MM-DD-YYYY hh:mm:ss", local time
    int32_t start = 0;
    int32_t len = 0;
    int32_t revision_id = 0;
    unsigned char reserved[1060] = {};
    char memo[DBM_MEMO_SIZE] = {};
};

// Explicit encoders and decoders of the on-disk layout.
void dbm_encode_header(const dbm_header& header, unsigned char out[DBM_HEADER_SIZE]);
dbm_header dbm_decode_header(const unsigned char in[DBM_HEADER_SIZE]);
void dbm_encode_record(const dbm_record& record, unsigned char out[DBM_RECORD_SIZE]);
// Text fields are read bounded: a field without a terminator is cut at its last byte.
dbm_record dbm_decode_record(const unsigned char in[DBM_RECORD_SIZE]);

// Copies text into a fixed field, cut at a UTF-8 character boundary so that it and its
// terminator fit; the rest of the field is left as it was.
void dbm_copy_text(char* field, size_t field_size, const char* text);

// What a listing of versions needs of a record, without its memo: a tenth of its size.
struct dbm_entry {
    int32_t id = 0;
    int32_t start = 0;
    int32_t len = 0;
    int32_t revision_id = 0;
    char check_in_time[20] = {};  // "MM-DD-YYYY hh:mm:ss"
    char fname[DBM_FNAME_SIZE] = {};
};

// The listing entry of a record.
dbm_entry dbm_entry_of(const dbm_record& record);

// The highest revision number that any whole record of the index file <base>.cir holds, deleted
// records and records past the header's last id included: a number once stored is never handed
// out again. 0 when no record holds a number above 0, or when the index file does not exist. The
// file is only read, under the store's shared lock; nothing is created. 0, or an errno value.
int dbm_highest_revision(const char* base, int32_t& highest);

// One version of a batch append: its bytes come from the caller's memory or, when memory is
// null, from offset `offset` of the open file fd.
struct dbm_append_item {
    const void* memory = nullptr;
    int fd = -1;
    int64_t offset = 0;
    int64_t len = 0;
    const char* fname = "";
    const char* memo = "";
};

class mylib_dbm {
public:
    // Opens or creates <base>.cir and <base>.cag; is_open() tells whether it worked. A store
    // whose files disagree in a way no interrupted append explains, or whose files cannot be
    // written, still opens, for reading only: write_status() says why, and every change is
    // refused with that code while nothing is written to either file.
    explicit mylib_dbm(const char* base);
    ~mylib_dbm();
    mylib_dbm(const mylib_dbm&) = delete;
    mylib_dbm& operator=(const mylib_dbm&) = delete;

    bool is_open() const;
    int open_status() const;   // DBM_OK, or the code that kept the store from opening
    int last_errno() const;    // errno of the last failed system call
    // DBM_OK while the store may be changed, else DBM_ERR_DAMAGED or DBM_ERR_READ_ONLY. A
    // listing or a by-id change can find the store damaged later, which then holds.
    int write_status() const;
    const std::string& base() const;

    void close();

    // Appends one version; `revision` is stored in the record and then advanced by one.
    // The data bytes are handed to write(2) untouched, so a mapped file that shrinks
    // meanwhile makes the append fail instead of raising SIGBUS.
    int appendrecord(const void* data, int64_t len, const char* fname, const char* memo,
                     dbm_record* out, int32_t& revision);
    // Appends len bytes read from offset 0 of the open file fd, copied by the kernel without
    // passing through this process; a file that ends before len bytes fails the append.
    int appendfile(int fd, int64_t len, const char* fname, const char* memo, dbm_record* out,
                   int32_t& revision);
    // Appends several versions at once, syncing each file once for all of them. codes[i] and
    // records[i] tell what became of items[i]: a version whose bytes could not be copied or that
    // would not fit is left out (its code says why) and the others go in, taking consecutive
    // revision numbers in item order. Returns DBM_OK when the batch could be written, else the
    // code that kept every version out. Every append reaches the disk before it returns: the
    // data bytes before the records naming them, the records before the header counting them.
    int appendbatch(const std::vector<dbm_append_item>& items, std::vector<int>& codes,
                    std::vector<dbm_record>& records, int32_t& revision);
    // Live records in file order. In a damaged store: every live record of the index file
    // whose bytes lie inside the data file; `unreadable`, when given, gets the number of the
    // other live records, those whose bytes are not all there (0 in a store that is not damaged).
    int fetchrecord(std::vector<dbm_record>& records, size_t* unreadable = nullptr);
    // Adds to `records` the live records whose id is past after_id, reading only those; the
    // store must not be damaged (DBM_ERR_DAMAGED, and the records stay as they were).
    int fetchrecordsafter(int32_t after_id, std::vector<dbm_record>& records);
    // The listing of fetchrecord, without memos, and the number of versions it left out.
    int fetchlist(std::vector<dbm_entry>& entries, size_t* unreadable = nullptr);
    // The listing's entries past after_id, added to `entries`, as fetchrecordsafter does.
    int fetchlistafter(int32_t after_id, std::vector<dbm_entry>& entries);
    // The memo of the first record with this id; one read where the id puts it.
    int readmemo(int32_t id, std::string& memo);
    // Hands visit(index, id, memo) the memo of every entry fetchlist lists, index counting the
    // entries from 0, from entry `first` on, in one pass over the index file; stops when visit
    // returns false. Should the records show the store damaged on the way, the pass starts
    // over and the indexes begin at 0 again: a visitor keeps what it sees by index.
    int eachmemo(size_t first, const std::function<bool(size_t index, int32_t id, std::string_view memo)>& visit);
    int readheader(dbm_header& header);
    // Writes one version to a file through a temporary file beside it, then renames it over.
    int extract(const char* target, int32_t start, int32_t len);
    int getdata(std::vector<char>& out, int32_t start, int32_t len);
    int deleterecord(int32_t id);
    // Appends the version to the store at target_base, checks it, then marks it deleted here.
    int move(int32_t id, const char* target_base, int32_t& revision);
    int modifymemo(int32_t id, const char* memo);
    int setrevision(int32_t id, int32_t& revision);

private:
    struct Impl;
    Impl* m_impl;
};
