/* The plain reader that keeps a listing, written straight against the index file's layout: a
 * 52-byte header whose first field counts the live records, then records of 3,640 bytes, each
 * with its id, a live flag, the name, the check-in time, where its bytes lie, the revision and
 * the memo. */
#include "index_keep.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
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

long long index_keep(const char* path, enum index_keep_kind kind)
{
    static unsigned char buffer[BUFFER_SIZE];
    unsigned char record[RECORD_SIZE];
    const size_t size = kind == INDEX_KEEP_RECORDS ? RECORD_SIZE : sizeof(struct kept_entry);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long kept = 0, capacity = 0;
    size_t filled = 0; /* bytes of the record being gathered, or of the header before it */
    int header = 1;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const size_t want = (header ? HEADER_SIZE : RECORD_SIZE) - filled;
            const size_t take = (size_t)(n - at) < want ? (size_t)(n - at) : want;
            memcpy(record + filled, buffer + at, take);
            filled += take;
            at += (ssize_t)take;
            if (filled < (header ? (size_t)HEADER_SIZE : (size_t)RECORD_SIZE))
                continue;
            filled = 0;
            if (header) {
                header = 0;
                capacity = (uint32_t)get_i32(record);
                g_kept = calloc(capacity ? (size_t)capacity : 1, size);
                if (!g_kept)
                    break;
                continue;
            }
            if (get_i32(record + REC_VALID) == 0 || kept == capacity)
                continue;
            if (kind == INDEX_KEEP_RECORDS)
                memcpy((unsigned char*)g_kept + (size_t)kept * size, record, RECORD_SIZE);
            else
                keep_entry((struct kept_entry*)g_kept + kept, record);
            ++kept;
        }
    }
    close(fd);
    return n == 0 && !header && g_kept && filled == 0 ? kept : -1;
}
