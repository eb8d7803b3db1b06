// Read-only (or read-write) mapping of a whole file for handing it to the record store.
#pragma once
#include <cstddef>

struct mmap_handle {
    int h_file = -1;          // open descriptor of the mapped file
    size_t h_mapping = 0;     // length of the mapping in bytes (the file's size when mapped)
    void* view = nullptr;     // start of the mapped view, or null
};

// Maps the whole file read-only; returns the view or null (a 0-byte file cannot be mapped).
void* mmap_readonly(mmap_handle* handle, const char* path);
// Maps the whole file read-write unless it is read-only for us, then as mmap_readonly.
void* mmap_file(mmap_handle* handle, const char* path);
// Releases what the handle holds; safe on an empty handle.
void munmap_file(mmap_handle* handle);
