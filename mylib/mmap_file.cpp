// Maps a whole file into memory so that its bytes reach the record store without a copy.
#include "mmap_file.h"

#include "debug_print.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void reset(mmap_handle* handle)
{
    handle->h_file = -1;
    handle->h_mapping = 0;
    handle->view = nullptr;
}

void closeTraced(int fd, const char* path)
{
    if (::close(fd) != 0)
        debug_print("mmap: close of %s failed: errno %d (%s)", path, errno, std::strerror(errno));
}

// Takes an open descriptor, checks that it names a non-empty regular file and maps all of it.
// On failure the descriptor is closed and the handle left empty.
void* mapDescriptor(mmap_handle* handle, int fd, const char* path, bool writable)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        debug_print("mmap: fstat of %s failed: errno %d (%s)", path, errno, std::strerror(errno));
        closeTraced(fd, path);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        debug_print("mmap: %s is not a regular file", path);
        closeTraced(fd, path);
        return nullptr;
    }
    if (st.st_size <= 0) {
        // A mapping of zero bytes does not exist; callers store empty files without one.
        debug_print("mmap: %s is empty and cannot be mapped", path);
        closeTraced(fd, path);
        return nullptr;
    }
    const auto length = static_cast<size_t>(st.st_size);
    const int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    void* view = ::mmap(nullptr, length, protection, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        debug_print("mmap: mapping %zu bytes of %s failed: errno %d (%s)", length, path, errno,
                    std::strerror(errno));
        closeTraced(fd, path);
        return nullptr;
    }
    handle->h_file = fd;
    handle->h_mapping = length;
    handle->view = view;
    return view;
}

}  // namespace

void* mmap_readonly(mmap_handle* handle, const char* path)
{
    if (!handle || !path) {
        debug_print("mmap_readonly: no handle or no path");
        return nullptr;
    }
    reset(handle);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        debug_print("mmap_readonly: open of %s failed: errno %d (%s)", path, errno, std::strerror(errno));
        return nullptr;
    }
    return mapDescriptor(handle, fd, path, false);
}

void* mmap_file(mmap_handle* handle, const char* path)
{
    if (!handle || !path) {
        debug_print("mmap_file: no handle or no path");
        return nullptr;
    }
    reset(handle);
    // A file without the owner's write permission counts as read-only even for a user whose
    // privileges would let the open succeed, so such a file is never mapped for writing.
    struct stat st {};
    if (::stat(path, &st) != 0) {
        debug_print("mmap_file: stat of %s failed: errno %d (%s)", path, errno, std::strerror(errno));
        return nullptr;
    }
    if ((st.st_mode & S_IWUSR) == 0)
        return mmap_readonly(handle, path);

    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)
            return mmap_readonly(handle, path);
        debug_print("mmap_file: open of %s failed: errno %d (%s)", path, error, std::strerror(error));
        return nullptr;
    }
    return mapDescriptor(handle, fd, path, true);
}

void munmap_file(mmap_handle* handle)
{
    if (!handle)
        return;
    // Each release runs even when the one before it failed.
    if (handle->view && ::munmap(handle->view, handle->h_mapping) != 0)
        debug_print("munmap_file: munmap failed: errno %d (%s)", errno, std::strerror(errno));
    if (handle->h_file >= 0 && ::close(handle->h_file) != 0)
        debug_print("munmap_file: close failed: errno %d (%s)", errno, std::strerror(errno));
    reset(handle);
}
