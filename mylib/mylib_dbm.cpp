// The record store of one repository: fixed-size records in <base>.cir, version bytes in <base>.cag.
#include "mylib_dbm.h"

#include "debug_print.h"
#include "durable_file.h"
#include "utf8_cut.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The field offsets of the on-disk layout, by the short names the code below uses.
constexpr size_t HDR_COUNT = DBM_HDR_COUNT;
constexpr size_t HDR_LAST_ID = DBM_HDR_LAST_ID;
constexpr size_t HDR_DATA_SIZE = DBM_HDR_DATA_SIZE;
constexpr size_t HDR_RESERVED = DBM_HDR_RESERVED;
constexpr size_t HDR_FIELDS = DBM_HDR_RESERVED;  // count, last_id and data_size; the reserved bytes follow

constexpr size_t REC_ID = DBM_REC_ID;
constexpr size_t REC_VALID = DBM_REC_VALID;
constexpr size_t REC_FNAME = DBM_REC_FNAME;
constexpr size_t REC_TIME = DBM_REC_TIME;
constexpr size_t REC_START = DBM_REC_START;
constexpr size_t REC_LEN = DBM_REC_LEN;
constexpr size_t REC_REVISION = DBM_REC_REVISION;
constexpr size_t REC_RESERVED = DBM_REC_RESERVED;
constexpr size_t REC_MEMO = DBM_REC_MEMO;

static_assert(HDR_RESERVED + sizeof(dbm_header::reserved) == DBM_HEADER_SIZE);
static_assert(REC_TIME == REC_FNAME + DBM_FNAME_SIZE);
static_assert(REC_START == REC_TIME + DBM_TIME_SIZE);
static_assert(REC_RESERVED + sizeof(dbm_record::reserved) == REC_MEMO);
static_assert(REC_MEMO + DBM_MEMO_SIZE == DBM_RECORD_SIZE);
static_assert(sizeof(dbm_record::fname) == DBM_FNAME_SIZE);
static_assert(sizeof(dbm_record::check_in_time) == DBM_TIME_SIZE);
static_assert(sizeof(dbm_record::memo) == DBM_MEMO_SIZE);
// The in-memory structs mirror the file layout, which keeps them easy to reason about.
static_assert(sizeof(dbm_header) == DBM_HEADER_SIZE);
static_assert(offsetof(dbm_header, count) == HDR_COUNT);
static_assert(offsetof(dbm_header, last_id) == HDR_LAST_ID);
static_assert(offsetof(dbm_header, data_size) == HDR_DATA_SIZE);
static_assert(offsetof(dbm_header, reserved) == HDR_RESERVED);
static_assert(sizeof(dbm_record) == DBM_RECORD_SIZE);
static_assert(offsetof(dbm_record, id) == REC_ID);
static_assert(offsetof(dbm_record, valid) == REC_VALID);
static_assert(offsetof(dbm_record, fname) == REC_FNAME);
static_assert(offsetof(dbm_record, check_in_time) == REC_TIME);
static_assert(offsetof(dbm_record, start) == REC_START);
static_assert(offsetof(dbm_record, len) == REC_LEN);
static_assert(offsetof(dbm_record, revision_id) == REC_REVISION);
static_assert(offsetof(dbm_record, reserved) == REC_RESERVED);
static_assert(offsetof(dbm_record, memo) == REC_MEMO);

constexpr int64_t HEADER = static_cast<int64_t>(DBM_HEADER_SIZE);
constexpr int64_t RECORD = static_cast<int64_t>(DBM_RECORD_SIZE);
// Records read per system call when the index file is scanned.
constexpr int64_t SCAN_RECORDS = 256;
// Buffer of the copy fallback when the kernel cannot copy between the files itself.
constexpr size_t COPY_BUFFER = 1 << 20;
// Largest amount handed to one write call (Linux caps a single transfer just below 2 GiB).
constexpr size_t MAX_IO = 1 << 30;

uint32_t get_u32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t get_i32(const unsigned char* p) { return static_cast<int32_t>(get_u32(p)); }

void put_u32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void put_i32(unsigned char* p, int32_t v) { put_u32(p, static_cast<uint32_t>(v)); }

// Copies a text field and makes sure it ends inside the field.
void get_text(char* field, const unsigned char* p, size_t size)
{
    const bool terminated = std::memchr(p, 0, size) != nullptr;
    std::memcpy(field, p, size);
    if (!terminated)
        field[size - 1] = '\0';
}

void decode_record_into(const unsigned char* in, dbm_record& r)
{
    r.id = get_i32(in + REC_ID);
    r.valid = get_i32(in + REC_VALID);
    get_text(r.fname, in + REC_FNAME, DBM_FNAME_SIZE);
    get_text(r.check_in_time, in + REC_TIME, DBM_TIME_SIZE);
    r.start = get_i32(in + REC_START);
    r.len = get_i32(in + REC_LEN);
    r.revision_id = get_i32(in + REC_REVISION);
    std::memcpy(r.reserved, in + REC_RESERVED, sizeof r.reserved);
    get_text(r.memo, in + REC_MEMO, DBM_MEMO_SIZE);
}

void format_check_in_time(char* field)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(field, DBM_TIME_SIZE, "%02d-%02d-%04d %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

// A large store's records fill hundreds of megabytes of fresh memory; backing that with huge
// pages saves a page fault per 4 KiB, which otherwise costs more than reading the index.
void advise_huge_pages(void* memory, size_t size)
{
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (size < 2 * huge)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + size) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

// Reads up to n bytes at off; returns the number read (short only at end of file) or -1.
int64_t pread_full(int fd, void* buf, size_t n, int64_t off)
{
    auto* p = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, std::min(n - done, MAX_IO), static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
}

// Writes all n bytes at off; false with errno set when any part could not be written.
bool pwrite_full(int fd, const void* buf, size_t n, int64_t off)
{
    const auto* p = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd, p + done, std::min(n - done, MAX_IO), static_cast<off_t>(off + done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// Copies len bytes between two files at explicit offsets without holding them in memory.
// Returns false with errno set; a source that ends early reports EIO.
bool copy_range(int in_fd, int64_t in_off, int out_fd, int64_t out_off, int64_t len)
{
    bool kernel_copy = true;
    std::unique_ptr<unsigned char[]> buffer;
    while (len > 0) {
        if (kernel_copy) {
            off_t in_pos = static_cast<off_t>(in_off);
            off_t out_pos = static_cast<off_t>(out_off);
            ssize_t n = ::copy_file_range(in_fd, &in_pos, out_fd, &out_pos,
                                          static_cast<size_t>(std::min<int64_t>(len, MAX_IO)), 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                    errno == EBADF) {
                    kernel_copy = false;
                    continue;
                }
                return false;
            }
            if (n == 0) {
                errno = EIO;
                return false;
            }
            in_off += n;
            out_off += n;
            len -= n;
            continue;
        }
        if (!buffer) {
            buffer.reset(new (std::nothrow) unsigned char[COPY_BUFFER]);
            if (!buffer) {
                errno = ENOMEM;
                return false;
            }
        }
        size_t chunk = static_cast<size_t>(std::min<int64_t>(len, COPY_BUFFER));
        int64_t got = pread_full(in_fd, buffer.get(), chunk, in_off);
        if (got < 0)
            return false;
        if (got == 0) {
            errno = EIO;
            return false;
        }
        if (!pwrite_full(out_fd, buffer.get(), static_cast<size_t>(got), out_off))
            return false;
        in_off += got;
        out_off += got;
        len -= got;
    }
    return true;
}

// Errors of an open for writing that still allow the file to be read.
bool cannot_write(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens a file for reading and writing, creating it when it is missing; `created` tells whether
// this call made it. When another process makes it at the same moment, the open is tried again:
// on a folder shared by several machines this one may go on seeing the name as missing for a
// moment after the server refused to create it again.
int open_or_create(const std::string& path, bool& created)
{
    constexpr int kTries = 40;
    created = false;
    for (int attempt = 0;; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST || attempt + 1 == kTries)
            return -1;
        ::usleep(50 * 1000);
    }
}

// An advisory lock on the index file, held for one operation.
class FileLock {
public:
    FileLock(int fd, int operation) : m_fd(fd)
    {
        while (::flock(fd, operation) != 0) {
            if (errno != EINTR) {
                m_errno = errno;
                return;
            }
        }
        m_held = true;
    }
    ~FileLock()
    {
        if (m_held)
            ::flock(m_fd, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_held; }
    int error() const { return m_errno; }

private:
    int m_fd;
    bool m_held = false;
    int m_errno = 0;
};

}  // namespace

void dbm_encode_header(const dbm_header& header, unsigned char out[DBM_HEADER_SIZE])
{
    put_u32(out + HDR_COUNT, header.count);
    put_i32(out + HDR_LAST_ID, header.last_id);
    put_i32(out + HDR_DATA_SIZE, header.data_size);
    std::memcpy(out + HDR_RESERVED, header.reserved, sizeof header.reserved);
}

dbm_header dbm_decode_header(const unsigned char in[DBM_HEADER_SIZE])
{
    dbm_header h;
    h.count = get_u32(in + HDR_COUNT);
    h.last_id = get_i32(in + HDR_LAST_ID);
    h.data_size = get_i32(in + HDR_DATA_SIZE);
    std::memcpy(h.reserved, in + HDR_RESERVED, sizeof h.reserved);
    return h;
}

void dbm_encode_record(const dbm_record& record, unsigned char out[DBM_RECORD_SIZE])
{
    put_i32(out + REC_ID, record.id);
    put_i32(out + REC_VALID, record.valid);
    std::memcpy(out + REC_FNAME, record.fname, DBM_FNAME_SIZE);
    std::memcpy(out + REC_TIME, record.check_in_time, DBM_TIME_SIZE);
    put_i32(out + REC_START, record.start);
    put_i32(out + REC_LEN, record.len);
    put_i32(out + REC_REVISION, record.revision_id);
    std::memcpy(out + REC_RESERVED, record.reserved, sizeof record.reserved);
    std::memcpy(out + REC_MEMO, record.memo, DBM_MEMO_SIZE);
}

dbm_record dbm_decode_record(const unsigned char in[DBM_RECORD_SIZE])
{
    dbm_record r;
    decode_record_into(in, r);
    return r;
}

void dbm_copy_text(char* field, size_t field_size, const char* text)
{
    if (!field || field_size == 0)
        return;
    if (!text)
        text = "";
    const size_t n = utf8_cut_size(text, strnlen(text, field_size), field_size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

struct mylib_dbm::Impl {
    std::string base;
    std::string idx_path;
    std::string data_path;
    int idx_fd = -1;
    int data_fd = -1;
    int status = DBM_ERR_NOT_OPEN;
    int err = 0;
    bool created = false;    // this object created the index file
    bool read_only = false;  // a file could only be opened for reading
    bool damaged = false;    // the files disagree in a way no interrupted append explains
    bool on_shared_mount = false;   // the files lie on a file system served from user space

    bool open() const { return idx_fd >= 0 && data_fd >= 0; }

    // Why the store may not be changed, or DBM_OK.
    int refusal() const
    {
        if (damaged)
            return DBM_ERR_DAMAGED;
        if (read_only)
            return DBM_ERR_READ_ONLY;
        return DBM_OK;
    }

    int mark_damaged(const char* why)
    {
        if (!damaged)
            debug_print("%s is damaged (%s): its versions can only be read\n", base.c_str(), why);
        damaged = true;
        return DBM_ERR_DAMAGED;
    }

    int fail(int code)
    {
        err = errno;
        return code;
    }

    void close_files()
    {
        if (idx_fd >= 0 && ::close(idx_fd) != 0)
            debug_print("close idx file %s error, errno is %d\n", idx_path.c_str(), errno);
        if (data_fd >= 0 && ::close(data_fd) != 0)
            debug_print("close data file %s error, errno is %d\n", data_path.c_str(), errno);
        idx_fd = -1;
        data_fd = -1;
    }

    int lock_failed(const FileLock& lock)
    {
        err = lock.error();
        debug_print("lock idx file %s error, errno is %d\n", idx_path.c_str(), err);
        return DBM_ERR_IO;
    }

    int read_header(dbm_header& h)
    {
        unsigned char raw[DBM_HEADER_SIZE];
        int64_t got = pread_full(idx_fd, raw, sizeof raw, 0);
        if (got < 0)
            return fail(DBM_ERR_IO);
        if (got < HEADER)
            return DBM_ERR_CORRUPT;
        h = dbm_decode_header(raw);
        return DBM_OK;
    }

    // One index record at `position`, which the file's size says is there. Fewer bytes than
    // that mean the bytes read do not fit the size (on a shared mount, a cached view of an
    // older file), not a failed read.
    int read_record(unsigned char (&raw)[DBM_RECORD_SIZE], int64_t position)
    {
        const int64_t got = pread_full(idx_fd, raw, sizeof raw, position);
        if (got < 0)
            return fail(DBM_ERR_IO);
        if (got != RECORD) {
            debug_print("idx file %s ends inside the record at %lld\n", idx_path.c_str(),
                        static_cast<long long>(position));
            return DBM_ERR_CORRUPT;
        }
        return DBM_OK;
    }

    // The file's size as the file system has it now: a folder shared by several machines may
    // keep a size in its client cache that another machine has since changed, so the size is
    // asked of the file system itself rather than taken from a cached status.
    int file_size(int fd, int64_t& size)
    {
        struct statx stx;
        if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &stx) == 0 &&
            (stx.stx_mask & STATX_SIZE)) {
            size = static_cast<int64_t>(stx.stx_size);
            return DBM_OK;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(DBM_ERR_IO);
        size = st.st_size;
        return DBM_OK;
    }

    // On a file system served by a user-space daemon (as shared, distributed ones are mounted),
    // the sizes and pages this machine cached may be older than what another machine wrote
    // since. Under the lock, a sync of each file has the server answer with the file's present
    // size, which replaces the cached one, and the cached pages are dropped, so the header and
    // records are read from the server.
    void forget_cached_pages()
    {
        if (!on_shared_mount)
            return;
        sync_file(idx_fd);
        sync_file(data_fd);
        ::posix_fadvise(idx_fd, 0, 0, POSIX_FADV_DONTNEED);
        ::posix_fadvise(data_fd, 0, 0, POSIX_FADV_DONTNEED);
    }

    // Runs read(), which reads the files under the lock held, again while it finds them not
    // fitting together on a shared mount: nothing changes them while the lock is held, so a
    // disagreement that goes away was this machine's cached size or bytes, which the server
    // replaces within about a second.
    template <class Read>
    int read_settled(Read&& read)
    {
        constexpr int kTries = 20;
        int rc = read();
        for (int attempt = 1; rc == DBM_ERR_CORRUPT && on_shared_mount && attempt < kTries; ++attempt) {
            ::usleep(100 * 1000);
            forget_cached_pages();
            rc = read();
        }
        return rc;
    }

    // Syncs one of the store's files; false (err set) when its bytes may not be on disk.
    bool sync(int fd, const char* what)
    {
        if (sync_file(fd))
            return true;
        err = errno;
        debug_print("sync %s of %s error, errno is %d\n", what, base.c_str(), err);
        return false;
    }

    // Writes count, last_id and data_size; the reserved bytes after them stay as they are.
    bool write_header_fields(const dbm_header& h)
    {
        unsigned char raw[DBM_HEADER_SIZE];
        dbm_encode_header(h, raw);
        if (!pwrite_full(idx_fd, raw, HDR_FIELDS, 0)) {
            err = errno;
            return false;
        }
        return true;
    }

    // Under the exclusive lock: gives a new index file its header and brings a store whose
    // header lags its files (an append that was interrupted before its header was written)
    // back to the last complete version. The header write is what makes a version exist, so
    // the unfinished version is dropped. Anything an interrupted append cannot explain is
    // reported as corrupt and left untouched. A read-only store is only checked: its committed
    // versions stay readable and nothing is written.
    int settle(dbm_header& h)
    {
        forget_cached_pages();
        const bool repair = !read_only;
        int64_t idx_size = 0;
        int64_t data_size = 0;
        if (int rc = file_size(idx_fd, idx_size); rc != DBM_OK)
            return rc;
        if (int rc = file_size(data_fd, data_size); rc != DBM_OK)
            return rc;

        if (idx_size == 0) {
            // An index that was emptied beside versions would hide them all; only an index
            // that was missing lets the data file's bytes stay, with new versions after them.
            if (data_size > 0 && !created) {
                debug_print("idx file %s is empty beside %lld data bytes\n", idx_path.c_str(),
                            static_cast<long long>(data_size));
                return DBM_ERR_CORRUPT;
            }
            if (!repair) {
                h = dbm_header{};
                return DBM_OK;
            }
            if (data_size > DBM_MAX_DATA_SIZE) {
                debug_print("data file %s is too large for a new index\n", data_path.c_str());
                return DBM_ERR_CORRUPT;
            }
            h = dbm_header{};
            h.data_size = static_cast<int32_t>(data_size);
            if (data_size > 0)
                debug_print("new index for %s starts after %lld existing data bytes\n",
                            data_path.c_str(), static_cast<long long>(data_size));
            unsigned char raw[DBM_HEADER_SIZE];
            dbm_encode_header(h, raw);
            if (!pwrite_full(idx_fd, raw, sizeof raw, 0)) {
                err = errno;
                // An empty index left beside data would read as damaged; the one this object
                // made goes again, so the store is as it was found.
                if (created ? ::unlink(idx_path.c_str()) != 0 : ::ftruncate(idx_fd, 0) != 0)
                    debug_print("truncate idx file %s error, errno is %d\n", idx_path.c_str(), errno);
                debug_print("write header of %s error, errno is %d\n", idx_path.c_str(), err);
                return DBM_ERR_IO;
            }
            return DBM_OK;
        }
        if (idx_size < HEADER) {
            debug_print("idx file %s is %lld bytes, shorter than a header\n", idx_path.c_str(),
                        static_cast<long long>(idx_size));
            return DBM_ERR_CORRUPT;
        }
        if (int rc = read_header(h); rc != DBM_OK)
            return rc;
        if (h.last_id < 0 || h.data_size < 0) {
            debug_print("idx file %s has a negative last id or data size\n", idx_path.c_str());
            return DBM_ERR_CORRUPT;
        }
        const int64_t committed = HEADER + RECORD * h.last_id;
        if (idx_size < committed || h.data_size > data_size) {
            debug_print("idx file %s: header (last id %d, data size %d) does not fit the files\n",
                        idx_path.c_str(), h.last_id, h.data_size);
            return DBM_ERR_CORRUPT;
        }

        const int64_t extra = idx_size - committed;
        unsigned char raw[DBM_RECORD_SIZE];
        if (extra > RECORD) {
            debug_print("idx file %s has %lld bytes past its last record\n", idx_path.c_str(),
                        static_cast<long long>(extra));
            return DBM_ERR_CORRUPT;
        }
        if (extra == RECORD) {
            // A whole record past last_id must be the unfinished next version.
            if (int rc = read_record(raw, committed); rc != DBM_OK)
                return rc;
            const int64_t start = get_i32(raw + REC_START);
            const int64_t len = get_i32(raw + REC_LEN);
            if (static_cast<int64_t>(get_i32(raw + REC_ID)) != int64_t{h.last_id} + 1 ||
                get_i32(raw + REC_VALID) != 1 || start != h.data_size || len < 0 ||
                start + len > data_size) {
                debug_print("idx file %s has a stray record past its last id\n", idx_path.c_str());
                return DBM_ERR_CORRUPT;
            }
        }
        const bool trim_data = data_size > h.data_size;
        if (trim_data && h.last_id > 0) {
            // Extra data bytes are only dropped when the last counted version ends where the
            // header says the data ends, so a header that is simply wrong loses nothing.
            if (int rc = read_record(raw, committed - RECORD); rc != DBM_OK)
                return rc;
            const int64_t end = int64_t{get_i32(raw + REC_START)} + get_i32(raw + REC_LEN);
            if (end != h.data_size) {
                debug_print("data file %s is longer than its header says and the last record "
                            "ends at %lld, not %d\n",
                            data_path.c_str(), static_cast<long long>(end), h.data_size);
                return DBM_ERR_CORRUPT;
            }
        }

        if (!repair)
            return DBM_OK;
        if (extra > 0) {
            debug_print("dropping %lld bytes of an unfinished record in %s\n",
                        static_cast<long long>(extra), idx_path.c_str());
            if (::ftruncate(idx_fd, static_cast<off_t>(committed)) != 0)
                return fail(DBM_ERR_IO);
        }
        if (trim_data) {
            debug_print("dropping %lld unaccounted bytes of %s\n",
                        static_cast<long long>(data_size - h.data_size), data_path.c_str());
            if (::ftruncate(data_fd, static_cast<off_t>(h.data_size)) != 0)
                return fail(DBM_ERR_IO);
        }
        return DBM_OK;
    }

    // Calls visit(raw, position) for the committed records in file order, from position
    // `first_position` on, until it returns false; the index file is read in large chunks.
    template <class Visit>
    int scan(const dbm_header& h, Visit&& visit, int64_t first_position = 0)
    {
        int64_t idx_size = 0;
        if (int rc = file_size(idx_fd, idx_size); rc != DBM_OK)
            return rc;
        const int64_t in_file = idx_size < HEADER ? 0 : (idx_size - HEADER) / RECORD;
        // A damaged header cannot say where the records end: every whole record is read.
        const int64_t records = damaged ? in_file : std::min<int64_t>(h.last_id, in_file);
        if (records <= 0)
            return DBM_OK;
        const int64_t per_read = std::min(records, SCAN_RECORDS);
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow)
                                                    unsigned char[static_cast<size_t>(per_read * RECORD)]);
        if (!buffer)
            return DBM_ERR_NO_MEMORY;
        for (int64_t first = std::max<int64_t>(0, first_position); first < records; first += per_read) {
            const int64_t n = std::min(per_read, records - first);
            int64_t got = pread_full(idx_fd, buffer.get(), static_cast<size_t>(n * RECORD),
                                     HEADER + first * RECORD);
            if (got < 0)
                return fail(DBM_ERR_IO);
            const int64_t whole = got / RECORD;
            for (int64_t i = 0; i < whole; ++i) {
                if (!visit(buffer.get() + i * RECORD, first + i))
                    return DBM_OK;
            }
            if (whole < n)
                break;  // the file became shorter meanwhile
        }
        return DBM_OK;
    }

    // Calls emit(raw, index) for the live records in file order, index counting them from 0,
    // until emit returns false. In a damaged store: every live record of the file whose bytes
    // lie inside the data file. Records from `first_position` on only, for a store that is not
    // damaged. When the records show the store damaged on the way, it is marked so and, for a
    // walk from the first record, walked again from the start in that mode: `restart()` is
    // called first, and the indexes begin at 0 again. `unreadable`, when given, gets the number
    // of live records left out because their bytes are not all in the data file (only a damaged
    // store leaves any out).
    template <class Emit, class Restart>
    int each_listed(const dbm_header& h, Emit&& emit, Restart&& restart, int64_t first_position = 0,
                    size_t* unreadable = nullptr)
    {
        if (unreadable)
            *unreadable = 0;
        int64_t data_size = 0;
        if (int rc = file_size(data_fd, data_size); rc != DBM_OK)
            return rc;
        if (!damaged && h.last_id <= 0) {
            debug_print("no record right now\n");
            return DBM_OK;
        }
        size_t left_out = 0;
        auto pass = [&]() -> int {
            bool out_of_order = false;
            int64_t index = 0;
            left_out = 0;
            int rc = scan(
                h,
                [&](const unsigned char* raw, int64_t position) {
                    if (damaged) {
                        // Only versions whose bytes are all there are offered.
                        const int64_t start = get_i32(raw + REC_START);
                        const int64_t len = get_i32(raw + REC_LEN);
                        if (get_i32(raw + REC_VALID) == 0)
                            return true;
                        if (start >= 0 && len >= 0 && start + len <= data_size)
                            return static_cast<bool>(emit(raw, index++));
                        ++left_out;
                        return true;
                    }
                    if (int64_t{get_i32(raw + REC_ID)} != position + 1) {
                        out_of_order = true;
                        return false;
                    }
                    if (get_i32(raw + REC_VALID) != 0)
                        return static_cast<bool>(emit(raw, index++));
                    return true;
                },
                damaged ? 0 : first_position);
            if (rc == DBM_OK && out_of_order)
                rc = mark_damaged("record ids out of file order");
            return rc;
        };
        int rc = pass();
        if (rc == DBM_ERR_DAMAGED && first_position == 0) {
            restart();
            rc = pass();
        }
        if (unreadable && rc == DBM_OK)
            *unreadable = left_out;
        return rc;
    }

    // The live records of each_listed, each decoded by decode(raw, out.emplace_back()) after
    // the ones `out` holds already.
    template <class Out, class Decode>
    int list(const dbm_header& h, std::vector<Out>& out, Decode&& decode, int64_t first_position = 0,
             size_t* unreadable = nullptr)
    {
        int64_t idx_size = 0;
        if (int rc = file_size(idx_fd, idx_size); rc != DBM_OK)
            return rc;
        const size_t kept = out.size();
        auto reserve = [&]() {
            out.resize(kept);
            if (kept != 0)
                return;
            // The header's count is only a hint: the records themselves say which are live.
            const int64_t in_file = std::max<int64_t>(0, (idx_size - HEADER) / RECORD);
            const int64_t bound = damaged ? in_file : std::min<int64_t>(h.last_id, in_file);
            out.reserve(static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(int64_t{h.count}, bound))));
            advise_huge_pages(out.data(), out.capacity() * sizeof(Out));
        };
        reserve();
        int rc = each_listed(
            h,
            [&](const unsigned char* raw, int64_t) {
                decode(raw, out.emplace_back());
                return true;
            },
            reserve, first_position, unreadable);
        if (rc != DBM_OK)
            out.resize(kept);
        return rc;
    }

    // The live records past after_id added to `out`, each decoded by decode; for a store that
    // is not damaged.
    template <class Out, class Decode>
    int list_after(int32_t after_id, std::vector<Out>& out, Decode&& decode)
    {
        if (damaged)
            return DBM_ERR_DAMAGED;
        if (after_id < 0)
            return DBM_ERR_ARGUMENT;
        return with_header(LOCK_SH, [&](const dbm_header& h) -> int {
            try {
                // Ids are positions plus one, so the records past after_id start at its position.
                return list(h, out, decode, after_id);
            } catch (const std::bad_alloc&) {
                debug_print("no memory for the records past %d\n", after_id);
                return DBM_ERR_NO_MEMORY;
            }
        });
    }

    // The first record with this id, whatever its valid flag. Ids rise by one from 1 in file
    // order; a record that breaks this on the way makes the store damaged, since a change by
    // id could then hit another version than the one asked for.
    int find(const dbm_header& h, int32_t id, unsigned char raw[DBM_RECORD_SIZE], int64_t& offset)
    {
        bool found = false;
        bool out_of_order = false;
        int rc = scan(h, [&](const unsigned char* rec, int64_t position) {
            const int32_t at = get_i32(rec + REC_ID);
            if (int64_t{at} != position + 1) {
                out_of_order = true;
                return false;
            }
            if (at != id)
                return true;
            std::memcpy(raw, rec, DBM_RECORD_SIZE);
            offset = HEADER + position * RECORD;
            found = true;
            return false;
        });
        if (rc != DBM_OK)
            return rc;
        if (out_of_order)
            return mark_damaged("record ids out of file order");
        return found ? DBM_OK : DBM_ERR_NOT_FOUND;
    }

    // Runs work(h) on the header under the index lock `operation`, which it holds until work returns.
    template <class Work>
    int with_header(int operation, Work&& work)
    {
        if (!open())
            return DBM_ERR_NOT_OPEN;
        FileLock lock(idx_fd, operation);
        if (!lock.held())
            return lock_failed(lock);
        forget_cached_pages();
        dbm_header h;
        if (int rc = read_settled([&] { return read_header(h); }); rc != DBM_OK) {
            if (rc != DBM_ERR_CORRUPT || !damaged)
                return rc;
            h = dbm_header{};  // too short for a header: the records, if any, still count
        }
        return work(h);
    }

    // Runs work(h, raw, offset) on the first record with this id, whatever its valid flag,
    // under the index lock `operation`, which it holds until work returns.
    template <class Work>
    int with_record(int32_t id, int operation, Work&& work)
    {
        if (!open())
            return DBM_ERR_NOT_OPEN;
        if (int rc = refusal(); rc != DBM_OK)
            return rc;
        return with_header(operation, [&](const dbm_header& h) {
            unsigned char raw[DBM_RECORD_SIZE];
            int64_t offset = 0;
            if (int rc = find(h, id, raw, offset); rc != DBM_OK)
                return rc;
            return work(h, raw, offset);
        });
    }

    // Checks a stored range against the data file's real size.
    int check_range(int32_t start, int32_t len)
    {
        if (start < 0 || len < 0)
            return DBM_ERR_ARGUMENT;
        int64_t size = 0;
        if (int rc = file_size(data_fd, size); rc != DBM_OK)
            return rc;
        if (int64_t{start} + len > size) {
            debug_print("range %d+%d passes the end of %s (%lld bytes)\n", start, len,
                        data_path.c_str(), static_cast<long long>(size));
            return DBM_ERR_CORRUPT;
        }
        return DBM_OK;
    }

    // Appends versions under one lock. The header is written last: until then no version of
    // the batch exists, and any failure before it puts both files back as they were. Each step
    // reaches the disk before the next one points at it, so a crash at any moment leaves a
    // state settle() reads back as the last complete header: all data bytes before the records
    // that name them, the records before the header that counts them, the header before
    // success is reported. A batch syncs each file once, whatever the number of versions, and
    // all of it happens under the lock, so another machine sharing the folder finds the bytes
    // there once it holds the lock. A version whose bytes cannot be copied is left out with
    // its own code in codes[i]; the others go in. Returns DBM_OK when the batch itself could
    // be written (each version's outcome is in codes), else the code that stopped it all.
    int append_batch(const std::vector<dbm_append_item>& items, std::vector<int>& codes,
                     std::vector<dbm_record>& out, int32_t& revision)
    {
        codes.assign(items.size(), DBM_ERR_IO);
        out.assign(items.size(), dbm_record{});
        if (!open())
            return DBM_ERR_NOT_OPEN;
        if (int rc = refusal(); rc != DBM_OK)
            return rc;
        FileLock lock(idx_fd, LOCK_EX);
        if (!lock.held())
            return lock_failed(lock);
        dbm_header h;
        if (int rc = read_settled([&] { return settle(h); }); rc != DBM_OK)
            return rc == DBM_ERR_CORRUPT ? mark_damaged("header does not fit the files") : rc;

        const int64_t record_offset = HEADER + RECORD * h.last_id;
        auto roll_back = [&](const char* what) {
            err = errno;
            debug_print("append to %s: %s error, errno is %d\n", base.c_str(), what, err);
            if (::ftruncate(idx_fd, static_cast<off_t>(record_offset)) != 0)
                debug_print("truncate idx file %s error, errno is %d\n", idx_path.c_str(), errno);
            if (::ftruncate(data_fd, static_cast<off_t>(h.data_size)) != 0)
                debug_print("truncate data file %s error, errno is %d\n", data_path.c_str(), errno);
            return DBM_ERR_IO;
        };

        int64_t data_end = h.data_size;
        int32_t next_id = h.last_id;
        int32_t next_revision = revision;
        std::vector<unsigned char> records;
        for (size_t i = 0; i < items.size(); ++i) {
            const dbm_append_item& item = items[i];
            if (item.len < 0 || (item.len > 0 && !item.memory && item.fd < 0)) {
                codes[i] = DBM_ERR_ARGUMENT;
                continue;
            }
            if (data_end + item.len > DBM_MAX_DATA_SIZE || next_id == INT32_MAX) {
                debug_print("append of %lld bytes to %s refused: data file would pass %lld bytes\n",
                            static_cast<long long>(item.len), data_path.c_str(),
                            static_cast<long long>(DBM_MAX_DATA_SIZE));
                codes[i] = DBM_ERR_TOO_LARGE;
                continue;
            }
            if (item.len > 0) {
                // The caller's bytes go to the kernel untouched: a mapping whose file shrank
                // meanwhile makes the write fail (EFAULT) instead of faulting here.
                bool written = item.memory
                                   ? pwrite_full(data_fd, item.memory, static_cast<size_t>(item.len), data_end)
                                   : copy_range(item.fd, item.offset, data_fd, data_end, item.len);
                if (!written) {
                    err = errno;
                    debug_print("append to %s: write data error, errno is %d\n", base.c_str(), err);
                    // Only this version's bytes go; the ones before it stay for their records.
                    if (::ftruncate(data_fd, static_cast<off_t>(data_end)) != 0)
                        return roll_back("truncate data");
                    codes[i] = DBM_ERR_IO;
                    continue;
                }
            }
            dbm_record& r = out[i];
            r.id = ++next_id;
            r.valid = 1;
            r.start = static_cast<int32_t>(data_end);
            r.len = static_cast<int32_t>(item.len);
            dbm_copy_text(r.fname, sizeof r.fname, item.fname);
            dbm_copy_text(r.memo, sizeof r.memo, item.memo);
            r.revision_id = next_revision++;
            format_check_in_time(r.check_in_time);
            records.resize(records.size() + DBM_RECORD_SIZE);
            dbm_encode_record(r, records.data() + records.size() - DBM_RECORD_SIZE);
            data_end += item.len;
            codes[i] = DBM_OK;
        }
        if (records.empty())
            return DBM_OK;

        if (data_end > h.data_size && !sync_file(data_fd))
            return roll_back("sync data");
        if (!pwrite_full(idx_fd, records.data(), records.size(), record_offset))
            return roll_back("write record");
        if (!sync_file(idx_fd))
            return roll_back("sync record");

        dbm_header updated = h;
        const auto added = static_cast<int32_t>(records.size() / DBM_RECORD_SIZE);
        updated.count = h.count + static_cast<uint32_t>(added);
        updated.last_id = h.last_id + added;
        updated.data_size = static_cast<int32_t>(data_end);
        if (!write_header_fields(updated) || !sync_file(idx_fd)) {
            int saved = errno;
            write_header_fields(h);  // best effort: the old values are what the files say
            sync_file(idx_fd);
            errno = saved;
            return roll_back("write header");
        }
        revision = next_revision;
        return DBM_OK;
    }

    // Appends one version: a batch of one.
    int append(const dbm_append_item& item, dbm_record* out, int32_t& revision)
    {
        std::vector<int> codes;
        std::vector<dbm_record> records;
        const int rc = append_batch({item}, codes, records, revision);
        if (rc != DBM_OK)
            return rc;
        if (codes[0] == DBM_OK && out)
            *out = records[0];
        return codes[0];
    }
};

mylib_dbm::mylib_dbm(const char* base) : m_impl(new Impl)
{
    Impl& d = *m_impl;
    if (!base || !*base || std::strlen(base) > DBM_MAX_BASE_PATH) {
        debug_print("base path %s is empty or longer than %zu characters\n", base ? base : "(null)",
                    DBM_MAX_BASE_PATH);
        d.status = DBM_ERR_ARGUMENT;
        return;
    }
    d.base = base;
    d.idx_path = d.base + ".cir";
    d.data_path = d.base + ".cag";

    // Whether the index file is made here decides what an empty one means (see settle).
    d.idx_fd = open_or_create(d.idx_path, d.created);
    if (d.idx_fd < 0 && cannot_write(errno)) {
        const int saved = errno;
        d.idx_fd = ::open(d.idx_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (d.idx_fd >= 0)
            d.read_only = true;
        else
            errno = saved;
    }
    if (d.idx_fd < 0) {
        d.err = errno;
        debug_print("open idx file %s error, errno is %d\n", d.idx_path.c_str(), d.err);
        d.status = DBM_ERR_IO;
        return;
    }
    bool data_created = false;
    d.data_fd = d.read_only ? ::open(d.data_path.c_str(), O_RDONLY | O_CLOEXEC) : open_or_create(d.data_path, data_created);
    if (d.data_fd < 0 && !d.read_only && cannot_write(errno)) {
        const int saved = errno;
        d.data_fd = ::open(d.data_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (d.data_fd >= 0)
            d.read_only = true;
        else
            errno = saved;
    }
    if (d.data_fd < 0) {
        d.err = errno;
        debug_print("open data file %s error, errno is %d\n", d.data_path.c_str(), d.err);
        if (d.created)
            ::unlink(d.idx_path.c_str());
        d.close_files();
        d.status = DBM_ERR_IO;
        return;
    }
    if (d.read_only)
        debug_print("%s cannot be written: its versions can only be read\n", d.base.c_str());
    {
        constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
        struct statfs fs;
        d.on_shared_mount = ::fstatfs(d.idx_fd, &fs) == 0 && fs.f_type == kFuseMagic;
    }
    int rc;
    {
        FileLock lock(d.idx_fd, d.read_only ? LOCK_SH : LOCK_EX);
        if (!lock.held()) {
            rc = d.lock_failed(lock);
        } else {
            dbm_header h;
            rc = d.read_settled([&] { return d.settle(h); });
            if (rc == DBM_ERR_CORRUPT)
                rc = d.mark_damaged("header does not fit the files") == DBM_ERR_DAMAGED ? DBM_OK : rc;
            // A new store's files and their names reach the disk before it is used, so a
            // version appended to it never lies in a file that a crash takes away.
            if (rc == DBM_OK && (d.created || data_created)) {
                if (!d.sync(d.idx_fd, "new index"))
                    rc = DBM_ERR_IO;
                else if (!sync_folder(folder_of(d.idx_path)))
                    debug_print("sync folder of %s error, errno is %d\n", d.base.c_str(), errno);
            }
        }
    }
    if (rc != DBM_OK) {
        d.close_files();
        d.status = rc;
        return;
    }
    d.status = DBM_OK;
}

mylib_dbm::~mylib_dbm()
{
    close();
    delete m_impl;
}

bool mylib_dbm::is_open() const { return m_impl->open(); }

int mylib_dbm::open_status() const { return m_impl->status; }

int mylib_dbm::last_errno() const { return m_impl->err; }

int mylib_dbm::write_status() const { return m_impl->refusal(); }

const std::string& mylib_dbm::base() const { return m_impl->base; }

void mylib_dbm::close()
{
    if (!m_impl->open())
        return;
    m_impl->close_files();
    m_impl->status = DBM_ERR_NOT_OPEN;
}

namespace {

dbm_append_item append_item(const void* memory, int fd, int64_t len, const char* fname, const char* memo)
{
    dbm_append_item item;
    item.memory = memory;
    item.fd = fd;
    item.len = len;
    item.fname = fname;
    item.memo = memo;
    return item;
}

}  // namespace

int mylib_dbm::appendrecord(const void* data, int64_t len, const char* fname, const char* memo,
                            dbm_record* out, int32_t& revision)
{
    return m_impl->append(append_item(data, -1, len, fname, memo), out, revision);
}

int mylib_dbm::appendfile(int fd, int64_t len, const char* fname, const char* memo, dbm_record* out,
                          int32_t& revision)
{
    return m_impl->append(append_item(nullptr, fd, len, fname, memo), out, revision);
}

int mylib_dbm::appendbatch(const std::vector<dbm_append_item>& items, std::vector<int>& codes,
                           std::vector<dbm_record>& records, int32_t& revision)
{
    return m_impl->append_batch(items, codes, records, revision);
}

namespace {

void decode_entry(const unsigned char* in, dbm_entry& e)
{
    e.id = get_i32(in + REC_ID);
    e.start = get_i32(in + REC_START);
    e.len = get_i32(in + REC_LEN);
    e.revision_id = get_i32(in + REC_REVISION);
    get_text(e.check_in_time, in + REC_TIME, sizeof e.check_in_time);
    get_text(e.fname, in + REC_FNAME, DBM_FNAME_SIZE);
}

}  // namespace

dbm_entry dbm_entry_of(const dbm_record& record)
{
    unsigned char raw[DBM_RECORD_SIZE];
    dbm_encode_record(record, raw);
    dbm_entry entry;
    decode_entry(raw, entry);
    return entry;
}

int mylib_dbm::fetchrecord(std::vector<dbm_record>& records, size_t* unreadable)
{
    Impl& d = *m_impl;
    records.clear();
    if (unreadable)
        *unreadable = 0;
    return d.with_header(LOCK_SH, [&](const dbm_header& h) -> int {
        debug_print("the coutn is %u\n", h.count);
        int rc;
        try {
            rc = d.list(h, records, decode_record_into, 0, unreadable);
        } catch (const std::bad_alloc&) {
            records.clear();
            records.shrink_to_fit();
            debug_print("in mylib_dbm::fetchrecord calloc error\n");
            return DBM_ERR_NO_MEMORY;
        }
        if (rc != DBM_OK)
            return rc;
        if (records.size() != h.count)
            debug_print("header of %s counts %u live records, found %zu\n", d.idx_path.c_str(), h.count,
                        records.size());
        debug_print("fetch record i is %zu\n", records.size());
        return DBM_OK;
    });
}

int mylib_dbm::fetchrecordsafter(int32_t after_id, std::vector<dbm_record>& records)
{
    return m_impl->list_after(after_id, records, decode_record_into);
}

int mylib_dbm::fetchlist(std::vector<dbm_entry>& entries, size_t* unreadable)
{
    Impl& d = *m_impl;
    entries.clear();
    if (unreadable)
        *unreadable = 0;
    return d.with_header(LOCK_SH, [&](const dbm_header& h) -> int {
        try {
            return d.list(h, entries, decode_entry, 0, unreadable);
        } catch (const std::bad_alloc&) {
            entries.clear();
            entries.shrink_to_fit();
            return DBM_ERR_NO_MEMORY;
        }
    });
}

int mylib_dbm::fetchlistafter(int32_t after_id, std::vector<dbm_entry>& entries)
{
    return m_impl->list_after(after_id, entries, decode_entry);
}

int mylib_dbm::readmemo(int32_t id, std::string& memo)
{
    Impl& d = *m_impl;
    memo.clear();
    return d.with_header(LOCK_SH, [&](const dbm_header& h) -> int {
        auto take = [&](const unsigned char* raw) {
            const char* text = reinterpret_cast<const char*>(raw + REC_MEMO);
            memo.assign(text, strnlen(text, DBM_MEMO_SIZE - 1));
        };
        // Ids are positions plus one in a store that is not damaged: the record is read where
        // its id puts it. A damaged store is searched from its first record.
        if (!d.damaged && id > 0 && id <= h.last_id) {
            unsigned char raw[DBM_RECORD_SIZE];
            const int64_t got = pread_full(d.idx_fd, raw, sizeof raw, HEADER + (int64_t{id} - 1) * RECORD);
            if (got < 0)
                return d.fail(DBM_ERR_IO);
            if (got == RECORD && get_i32(raw + REC_ID) == id) {
                take(raw);
                return DBM_OK;
            }
        }
        bool found = false;
        int rc = d.scan(h, [&](const unsigned char* raw, int64_t) {
            if (get_i32(raw + REC_ID) != id)
                return true;
            take(raw);
            found = true;
            return false;
        });
        if (rc != DBM_OK)
            return rc;
        return found ? DBM_OK : DBM_ERR_NOT_FOUND;
    });
}

int mylib_dbm::eachmemo(size_t first, const std::function<bool(size_t index, int32_t id, std::string_view memo)>& visit)
{
    Impl& d = *m_impl;
    if (!visit)
        return DBM_ERR_ARGUMENT;
    return d.with_header(LOCK_SH, [&](const dbm_header& h) -> int {
        return d.each_listed(
            h,
            [&](const unsigned char* raw, int64_t index) {
                if (static_cast<size_t>(index) < first)
                    return true;
                const char* text = reinterpret_cast<const char*>(raw + REC_MEMO);
                return visit(static_cast<size_t>(index), get_i32(raw + REC_ID),
                             std::string_view(text, strnlen(text, DBM_MEMO_SIZE - 1)));
            },
            [] {});
    });
}

int mylib_dbm::readheader(dbm_header& header)
{
    return m_impl->with_header(LOCK_SH, [&](const dbm_header& h) {
        header = h;
        return int{DBM_OK};
    });
}

int mylib_dbm::extract(const char* target, int32_t start, int32_t len)
{
    Impl& d = *m_impl;
    if (!d.open())
        return DBM_ERR_NOT_OPEN;
    if (!target || !*target)
        return DBM_ERR_ARGUMENT;
    debug_print("the target is %s, start %d, len is %d\n", target, start, len);
    if (int rc = d.check_range(start, len); rc != DBM_OK)
        return rc;

    // The version is written beside the target and renamed over it, so the target is either
    // the old file or the whole version, and a link planted at the target is replaced rather
    // than followed. A file there hands its permission bits on, so a private file stays private;
    // a device or a pipe there is not replaced at all.
    struct stat old {};
    const bool replacesFile = ::lstat(target, &old) == 0 && !S_ISLNK(old.st_mode);
    if (replacesFile) {
        if (const int refused = replaceable_type(old.st_mode); refused != 0) {
            d.err = refused;
            debug_print("extract to %s refused, errno is %d\n", target, d.err);
            return DBM_ERR_IO;
        }
    }
    const std::string folder = folder_of(target);
    static std::atomic<unsigned> sequence{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char name[96];
        std::snprintf(name, sizeof name, "/.dbm-extract-%ld-%u-%llx", static_cast<long>(::getpid()),
                      sequence.fetch_add(1), static_cast<unsigned long long>(ticks) & 0xffffffULL);
        temp = folder + name;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        d.err = errno;
        debug_print("create temporary file for %s error, errno is %d\n", target, d.err);
        return DBM_ERR_IO;
    }
    bool ok = true;
    if (replacesFile) {
        if (const int err = take_permission_bits(fd, old.st_mode & 07777); err != 0) {
            errno = err;
            ok = false;
        }
    }
    // The version reaches the disk before its name does, and the name after the rename, so
    // a crash leaves the old target or the whole version, never an empty file in its place.
    // Permission bits handed on must reach the disk as well.
    ok = ok && copy_range(d.data_fd, start, fd, 0, len) && (replacesFile ? sync_whole_file(fd) : sync_file(fd));
    if (ok) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            ok = false;
        else if (st.st_size != len) {
            errno = EIO;
            ok = false;
        }
    }
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        saved = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target) != 0) {
        saved = errno;
        ok = false;
    }
    if (!ok) {
        d.err = saved;
        ::unlink(temp.c_str());
        debug_print("extract to %s error, errno is %d\n", target, d.err);
        return DBM_ERR_IO;
    }
    if (!sync_folder(folder))
        debug_print("sync folder %s error, errno is %d\n", folder.c_str(), errno);
    return DBM_OK;
}

int mylib_dbm::getdata(std::vector<char>& out, int32_t start, int32_t len)
{
    Impl& d = *m_impl;
    out.clear();
    if (!d.open())
        return DBM_ERR_NOT_OPEN;
    if (int rc = d.check_range(start, len); rc != DBM_OK)
        return rc;
    try {
        out.resize(static_cast<size_t>(len));
    } catch (const std::bad_alloc&) {
        debug_print("in mylib_dbm::getdata malloc error\n");
        return DBM_ERR_NO_MEMORY;
    }
    int64_t got = pread_full(d.data_fd, out.data(), out.size(), start);
    if (got != len) {
        if (got >= 0)
            errno = EIO;
        out.clear();
        return d.fail(DBM_ERR_IO);
    }
    return DBM_OK;
}

int mylib_dbm::deleterecord(int32_t id)
{
    Impl& d = *m_impl;
    return d.with_record(id, LOCK_EX, [&](const dbm_header& h, const unsigned char* raw, int64_t offset) {
        if (get_i32(raw + REC_VALID) == 0)
            return int{DBM_OK};  // already deleted: the count was lowered then

        debug_print("begin overwrite the record\n");
        unsigned char flag[4];
        put_i32(flag, 0);
        if (!pwrite_full(d.idx_fd, flag, sizeof flag, offset + static_cast<int64_t>(REC_VALID)))
            return d.fail(DBM_ERR_IO);
        dbm_header updated = h;
        if (updated.count > 0)
            --updated.count;
        if (!d.write_header_fields(updated)) {
            int saved = d.err;
            // Leave the record live again so the count still matches it.
            pwrite_full(d.idx_fd, raw + REC_VALID, 4, offset + static_cast<int64_t>(REC_VALID));
            d.err = saved;
            return int{DBM_ERR_IO};
        }
        if (!d.sync(d.idx_fd, "index"))
            return int{DBM_ERR_IO};
        debug_print("overwrite over\n");
        return int{DBM_OK};
    });
}

int mylib_dbm::move(int32_t id, const char* target_base, int32_t& revision)
{
    Impl& d = *m_impl;
    if (!d.open())
        return DBM_ERR_NOT_OPEN;
    if (!target_base)
        return DBM_ERR_ARGUMENT;

    dbm_record source;
    if (int rc = d.with_record(id, LOCK_SH,
                               [&](const dbm_header&, const unsigned char* raw, int64_t) {
                                   source = dbm_decode_record(raw);
                                   return int{DBM_OK};
                               });
        rc != DBM_OK)
        return rc;
    debug_print("the target_rp is %s, fname is %s\n", target_base, source.fname);
    if (int rc = d.check_range(source.start, source.len); rc != DBM_OK)
        return rc;

    // The version is copied first and the source is marked deleted only once the copy is in
    // place, so a failure anywhere leaves it live. The source lock is not held meanwhile,
    // which lets the target be this same store.
    mylib_dbm target(target_base);
    if (!target.is_open()) {
        d.err = target.last_errno();
        return target.open_status();
    }
    dbm_append_item from;
    from.fd = d.data_fd;
    from.offset = source.start;
    from.len = source.len;
    from.fname = source.fname;
    from.memo = source.memo;
    dbm_record added;
    int32_t next_revision = revision;
    if (int rc = target.m_impl->append(from, &added, next_revision);
        rc != DBM_OK) {
        d.err = target.last_errno();
        return rc;
    }
    revision = next_revision;

    // Check that the new record is where the target's readers will look for it.
    Impl& t = *target.m_impl;
    unsigned char landed[DBM_RECORD_SIZE];
    int64_t target_data = 0;
    if (pread_full(t.idx_fd, landed, sizeof landed, HEADER + RECORD * (int64_t{added.id} - 1)) != RECORD ||
        get_i32(landed + REC_ID) != added.id || get_i32(landed + REC_VALID) == 0 ||
        get_i32(landed + REC_START) != added.start || get_i32(landed + REC_LEN) != source.len ||
        t.file_size(t.data_fd, target_data) != DBM_OK ||
        int64_t{added.start} + added.len > target_data) {
        debug_print("moved version %d did not land in %s\n", id, target_base);
        return DBM_ERR_IO;
    }
    target.close();
    return deleterecord(id);
}

int mylib_dbm::modifymemo(int32_t id, const char* memo)
{
    Impl& d = *m_impl;
    return d.with_record(id, LOCK_EX, [&](const dbm_header&, const unsigned char*, int64_t offset) {
        // Only the new text and its terminator are written: the old memo's tail stays after it.
        char text[DBM_MEMO_SIZE];
        dbm_copy_text(text, sizeof text, memo);
        debug_print("begin modify the record, the memo is %s\n", text);
        if (!pwrite_full(d.idx_fd, text, std::strlen(text) + 1, offset + static_cast<int64_t>(REC_MEMO)))
            return d.fail(DBM_ERR_IO);
        return d.sync(d.idx_fd, "index") ? int{DBM_OK} : int{DBM_ERR_IO};
    });
}

int mylib_dbm::setrevision(int32_t id, int32_t& revision)
{
    Impl& d = *m_impl;
    return d.with_record(id, LOCK_EX, [&](const dbm_header&, const unsigned char*, int64_t offset) {
        unsigned char value[4];
        put_i32(value, revision);
        if (!pwrite_full(d.idx_fd, value, sizeof value, offset + static_cast<int64_t>(REC_REVISION)) ||
            !d.sync(d.idx_fd, "index"))
            return d.fail(DBM_ERR_IO);
        ++revision;
        return int{DBM_OK};
    });
}

int dbm_highest_revision(const char* base, int32_t& highest)
{
    highest = 0;
    if (!base || !*base)
        return EINVAL;
    const std::string idx_path = std::string(base) + ".cir";
    const int fd = ::open(idx_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Under the shared lock no append is half written.
    FileLock lock(fd, LOCK_SH);
    if (!lock.held())
        return lock.error();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    const int64_t records = st.st_size < HEADER ? 0 : (static_cast<int64_t>(st.st_size) - HEADER) / RECORD;
    if (records == 0)
        return 0;
    const int64_t per_read = std::min(records, SCAN_RECORDS);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<size_t>(per_read * RECORD)]);
    if (!buffer)
        return ENOMEM;
    for (int64_t first = 0; first < records; first += per_read) {
        const int64_t n = std::min(per_read, records - first);
        const int64_t got = pread_full(fd, buffer.get(), static_cast<size_t>(n * RECORD), HEADER + first * RECORD);
        if (got < 0)
            return errno;
        const int64_t whole = got / RECORD;
        for (int64_t i = 0; i < whole; ++i)
            highest = std::max(highest, get_i32(buffer.get() + i * RECORD + REC_REVISION));
        if (whole < n)
            break;  // the file became shorter meanwhile
    }
    return 0;
}
