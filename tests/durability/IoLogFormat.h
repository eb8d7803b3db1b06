/* The records of the file-call log that the preload library writes and the durability tests read. */
#pragma once
#include <stdint.h>

enum {
    IOLOG_CREATE = 1,    /* a file was created at path */
    IOLOG_WRITE = 2,     /* len bytes written at offset; the bytes follow the path */
    IOLOG_TRUNCATE = 3,  /* the file was cut to offset bytes */
    IOLOG_SYNC = 4,      /* fsync or fdatasync of path (a file or a folder) succeeded */
    IOLOG_RENAME = 5,    /* path was renamed to the len bytes that follow */
    IOLOG_MARK = 6,      /* a mark of the process: len bytes of text follow */
    IOLOG_LOST = 7,      /* len bytes were copied at offset but could not be read back */
};

struct iolog_event {
    uint32_t kind;
    uint32_t path_len;
    int64_t offset;
    uint64_t len;
};
