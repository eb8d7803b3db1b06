/* The plain reader that keeps a listing, written straight against the index file's layout: a
 * 52-byte header whose first field counts the live records, then records of 3,640 bytes, each
 * with its id, a live flag, the name, the check-in time, where its bytes lie, the revision and
 * the memo. */
#include "index_keep.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    HEADER_SIZE = 52,
    RECORD_SIZE = 3640,
    BUFFER_SIZE = 128 * 1024,
    REC_ID = 0,
    REC_VALID = 4,
    REC_NAME = 8,
    NAME_SIZE = 256,
    REC_TIME = 264,
    TIME_KEPT = 20, /* "MM-DD-YYYY hh:mm:ss" and its terminator */
    REC_START = 520,
    REC_LEN = 524,
    REC_REVISION = 528
};

/* A listing entry as the programs keep one (the size and fields of dbm_entry). */
struct kept_entry {
    int32_t id;
    int32_t start;
    int32_t len;
    int32_t revision;
    char time[TIME_KEPT];
    char name[NAME_SIZE];
};

/* What was kept: held to the end of the process, as the programs hold their listings. */
static void* g_kept;

/* The same hint the store gives for the memory of a listing: huge pages where the system grants
 * them, so that neither side pays for faulting in its listing a small page at a time. */
static void advise_huge_pages(void* memory, size_t size)
{
    const uintptr_t huge = (uintptr_t)2 << 20;
    if (size < 2 * huge)
        return;
    const uintptr_t begin = ((uintptr_t)memory + huge - 1) & ~(huge - 1);
    const uintptr_t end = ((uintptr_t)memory + size) & ~(huge - 1);
    if (end > begin)
        madvise((void*)begin, end - begin, MADV_HUGEPAGE);
}

static int32_t get_i32(const unsigned char* p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static void keep_entry(struct kept_entry* e, const unsigned char* raw)
{
    e->id = get_i32(raw + REC_ID);
    e->start = get_i32(raw + REC_START);
    e->len = get_i32(raw + REC_LEN);
    e->revision = get_i32(raw + REC_REVISION);
    memcpy(e->time, raw + REC_TIME, TIME_KEPT - 1);
    e->time[TIME_KEPT - 1] = '\0';
    memcpy(e->name, raw + REC_NAME, NAME_SIZE - 1);
    e->name[NAME_SIZE - 1] = '\0';
}

/* Every record whole, read straight into the memory that keeps them, the dead ones then left out. */
static long long keep_records(int fd, long long in_file)
{
    const size_t bytes = (size_t)in_file * RECORD_SIZE;
    unsigned char* kept = malloc(bytes ? bytes : 1);
    if (!kept)
        return -1;
    g_kept = kept;
    advise_huge_pages(kept, bytes);
    size_t got = 0;
    ssize_t n = 1;
    while (got < bytes && (n = read(fd, kept + got, bytes - got)) > 0)
        got += (size_t)n;
    if (got != bytes)
        return -1;
    long long live = 0;
    for (long long i = 0; i < in_file; ++i) {
        const unsigned char* record = kept + (size_t)i * RECORD_SIZE;
        if (get_i32(record + REC_VALID) == 0)
            continue;
        if (live != i)
            memmove(kept + (size_t)live * RECORD_SIZE, record, RECORD_SIZE);
        ++live;
    }
    return live;
}

/* Each live record's listing entry, taken from the file read through one 128 KiB buffer. */
static long long keep_entries(int fd, long long in_file)
{
    static unsigned char buffer[BUFFER_SIZE - BUFFER_SIZE % RECORD_SIZE];
    struct kept_entry* kept = calloc(in_file ? (size_t)in_file : 1, sizeof *kept);
    if (!kept)
        return -1;
    g_kept = kept;
    advise_huge_pages(kept, (size_t)in_file * sizeof *kept);
    long long read_records = 0, live = 0;
    while (read_records < in_file) {
        size_t got = 0;
        ssize_t n = 1;
        while (got < sizeof buffer && (n = read(fd, buffer + got, sizeof buffer - got)) > 0)
            got += (size_t)n;
        if (got % RECORD_SIZE != 0 || (got == 0 && read_records < in_file))
            return -1;
        for (size_t at = 0; at < got; at += RECORD_SIZE, ++read_records)
            if (get_i32(buffer + at + REC_VALID) != 0)
                keep_entry(kept + live++, buffer + at);
    }
    return live;
}

long long index_keep(const char* path, enum index_keep_kind kind)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    unsigned char header[HEADER_SIZE];
    if (fd < 0)
        return -1;
    long long kept = -1;
    if (fstat(fd, &st) == 0 && st.st_size >= HEADER_SIZE && (st.st_size - HEADER_SIZE) % RECORD_SIZE == 0
        && read(fd, header, sizeof header) == (ssize_t)sizeof header) {
        const long long in_file = (st.st_size - HEADER_SIZE) / RECORD_SIZE;
        kept = kind == INDEX_KEEP_RECORDS ? keep_records(fd, in_file) : keep_entries(fd, in_file);
    }
    close(fd);
    return kept;
}
