/* The plain reader that keeps a listing: the peer of the programs that hold a repository's
 * listing, so that a peak-memory figure is set against a reader holding the same listing. */
#ifndef INDEX_KEEP_H
#define INDEX_KEEP_H

#ifdef __cplusplus
extern "C" {
#endif

/* What a listing keeps of each live record. */
enum index_keep_kind {
    INDEX_KEEP_ENTRIES, /* the fields a listing of versions shows, in dbm_entry's size */
    INDEX_KEEP_RECORDS  /* every record whole, memo included, in dbm_record's size */
};

/* Reads the index file at `path` whole and keeps each live record's listing in memory held until
 * the process ends: the entries taken from the file read through one 128 KiB buffer, as cat reads,
 * or the records read straight into the memory that keeps them. The number of records kept, or -1
 * when the file cannot be read or is not an index file. */
long long index_keep(const char* path, enum index_keep_kind kind);

#ifdef __cplusplus
}
#endif

#endif
