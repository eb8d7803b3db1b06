/* A preload library that records, in order, the calls by which a process changes files and makes
 * them durable, with the bytes written, so a test can check their order and rebuild what a crash
 * at any moment would have left on disk. The log goes to the file named by IOLOG_FILE; only
 * paths under IOLOG_ROOT are recorded. */
#define _GNU_SOURCE
#include "IoLogFormat.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Descriptors at or above this number are never tracked, so their calls pass through unlogged. */
#define MAX_FDS 1024

/* Guards g_paths and serialises log writes, so the log order is the order in which wrapped calls
   completed under it. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
/* Stays -1 when IOLOG_FILE or IOLOG_ROOT is unset, which turns off all tracking. */
static int g_log = -1;
static char g_root[PATH_MAX];
static size_t g_root_len;
/* The watched absolute path of each open descriptor, owned on the heap; NULL means the descriptor
   is untracked. */
static char* g_paths[MAX_FDS];

/* One event is one write to the log, opened for appending, so the events of several processes
 * never mix. */
static void log_event(uint32_t kind, const char* path, int64_t offset, const void* data, uint64_t len)
{
    /* Zeroing first keeps the header's padding bytes defined in the log. */
    struct iolog_event e;
    memset(&e, 0, sizeof e);
    e.kind = kind;
    e.path_len = (uint32_t)strlen(path);
    e.offset = offset;
    e.len = len;
    /* A NULL data with a nonzero len, as for LOST events, writes only the header and the path. */
    const size_t total = sizeof e + e.path_len + (data ? (size_t)len : 0);
    char* buffer = malloc(total);
    if (!buffer)
        return;
    memcpy(buffer, &e, sizeof e);
    memcpy(buffer + sizeof e, path, e.path_len);
    if (data && len)
        memcpy(buffer + sizeof e + e.path_len, data, (size_t)len);
    /* Goes straight to the kernel, so this library's own write wrapper never handles the log. */
    syscall(SYS_write, g_log, buffer, total);
    free(buffer);
}

__attribute__((constructor)) static void iolog_init(void)
{
    const char* file = getenv("IOLOG_FILE");
    const char* root = getenv("IOLOG_ROOT");
    if (!file || !root)
        return;
    /* Opened by a raw system call for the same reason, so the log file is never tracked itself;
       O_APPEND puts each single write at the end. */
    g_log = (int)syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    strncpy(g_root, root, sizeof g_root - 1);
    g_root_len = strlen(g_root);
}

/* The absolute path of a name opened relative to the working folder. */
static int absolute(const char* name, char* out)
{
    /* An absolute name is copied as it is, but only when it fits. */
    if (name[0] == '/') {
        if (strlen(name) >= PATH_MAX)
            return 0;
        strcpy(out, name);
        return 1;
    }
    char cwd[PATH_MAX];
    /* Leaves room for the joining slash and the terminator; a failed getcwd leaves the name
       untracked. */
    if (!getcwd(cwd, sizeof cwd) || strlen(cwd) + strlen(name) + 2 > PATH_MAX)
        return 0;
    strcpy(out, cwd);
    strcat(out, "/");
    strcat(out, name);
    return 1;
}

static int watched(const char* path)
{
    /* A plain byte-prefix test against the root, and false while no log is open. */
    return g_log >= 0 && strncmp(path, g_root, g_root_len) == 0;
}

static const char* path_of(int fd)
{
    /* Returns NULL both for out-of-range descriptors and for untracked ones. */
    return fd >= 0 && fd < MAX_FDS ? g_paths[fd] : NULL;
}

static void remember(int fd, const char* path, int created, int directory)
{
    if (fd < 0 || fd >= MAX_FDS)
        return;
    /* A reused descriptor number drops the path it held before. */
    free(g_paths[fd]);
    g_paths[fd] = strdup(path);
    if (created)
        log_event(IOLOG_CREATE, path, 0, NULL, 0);
    (void)directory;
}

/* Looks up the next definition of the name once and caches it in a function-local static, so each
   wrapper calls the real function behind this library. */
#define REAL(name) static __typeof__(name)* real_##name; if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static int open_common(int dirfd, const char* name, int flags, mode_t mode, int at)
{
    REAL(open);
    REAL(openat);
    char path[PATH_MAX];
    /* Only names opened relative to the working folder, or absolute ones, are resolved and
       tracked; openat with any other folder descriptor passes through. */
    const int track = dirfd == AT_FDCWD && absolute(name, path) && watched(path);
    if (!track)
        return at ? real_openat(dirfd, name, flags, mode) : real_open(name, flags, mode);
    pthread_mutex_lock(&g_lock);
    struct stat st;
    /* Existence is checked before the open, under the lock, to tell whether O_CREAT really made
       the file. */
    const int existed = stat(path, &st) == 0;
    const int fd = at ? real_openat(dirfd, name, flags, mode) : real_open(name, flags, mode);
    if (fd >= 0) {
        /* An O_TRUNC open empties the file, logged as a cut to 0 bytes ahead of any create event. */
        if (flags & O_TRUNC)
            log_event(IOLOG_TRUNCATE, path, 0, NULL, 0);
        remember(fd, path, !existed && (flags & O_CREAT), 0);
    }
    pthread_mutex_unlock(&g_lock);
    return fd;
}

/* The mode argument that follows the flags only when they create a file. */
#define MODE_ARGUMENT(flags, mode)                  \
    mode_t mode = 0;                                \
    if ((flags) & (O_CREAT | O_TMPFILE)) {          \
        va_list ap;                                 \
        va_start(ap, flags);                        \
        mode = va_arg(ap, mode_t);                  \
        va_end(ap);                                 \
    }

int open(const char* name, int flags, ...)
{
    /* Reads the mode only for creating flags, since otherwise the variadic slot holds nothing. */
    MODE_ARGUMENT(flags, mode)
    return open_common(AT_FDCWD, name, flags, mode, 0);
}
/* The 64-bit entry points share the same wrapper. */
int open64(const char* name, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* name, int flags, ...)
{
    MODE_ARGUMENT(flags, mode)
    return open_common(dirfd, name, flags, mode, 1);
}
int openat64(int dirfd, const char* name, int flags, ...) __attribute__((alias("openat")));

int close(int fd)
{
    REAL(close);
    pthread_mutex_lock(&g_lock);
    /* The path is forgotten before the real close, so a number reused right after cannot pick up a
       stale name. */
    if (fd >= 0 && fd < MAX_FDS) {
        free(g_paths[fd]);
        g_paths[fd] = NULL;
    }
    pthread_mutex_unlock(&g_lock);
    return real_close(fd);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off)
{
    REAL(pwrite);
    pthread_mutex_lock(&g_lock);
    /* The real call runs inside the lock, so its record keeps its place among other threads'
       calls; only the bytes actually written are logged. */
    const ssize_t w = real_pwrite(fd, buf, n, off);
    const char* path = path_of(fd);
    if (w > 0 && path)
        log_event(IOLOG_WRITE, path, off, buf, (uint64_t)w);
    pthread_mutex_unlock(&g_lock);
    return w;
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) __attribute__((alias("pwrite")));

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write);
    const char* path = path_of(fd);
    if (!path)
        return real_write(fd, buf, n);
    pthread_mutex_lock(&g_lock);
    /* The offset is read before writing, because write itself reports no position. */
    const off_t off = lseek(fd, 0, SEEK_CUR);
    const ssize_t w = real_write(fd, buf, n);
    if (w > 0)
        log_event(IOLOG_WRITE, path, off, buf, (uint64_t)w);
    pthread_mutex_unlock(&g_lock);
    return w;
}

ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, size_t n, unsigned flags)
{
    REAL(copy_file_range);
    pthread_mutex_lock(&g_lock);
    /* The start offset is taken before the copy moves it: from out_off when given, otherwise from
       the descriptor's position. */
    const off_t at = out_off ? *out_off : lseek(out, 0, SEEK_CUR);
    const ssize_t w = real_copy_file_range(in, in_off, out, out_off, n, flags);
    const char* path = path_of(out);
    if (w > 0 && path) {
        /* The copied bytes never pass through this process, so they are read back from the output
           at the start offset; if that fails, only their place and length are logged. */
        void* copy = malloc((size_t)w);
        if (copy && pread(out, copy, (size_t)w, at) == w)
            log_event(IOLOG_WRITE, path, at, copy, (uint64_t)w);
        else
            log_event(IOLOG_LOST, path, at, NULL, (uint64_t)w);
        free(copy);
    }
    pthread_mutex_unlock(&g_lock);
    return w;
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    pthread_mutex_lock(&g_lock);
    /* The new length goes in the offset field. */
    const int rc = real_ftruncate(fd, length);
    const char* path = path_of(fd);
    if (rc == 0 && path)
        log_event(IOLOG_TRUNCATE, path, length, NULL, 0);
    pthread_mutex_unlock(&g_lock);
    return rc;
}
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

static int sync_common(int fd, int data_only)
{
    REAL(fsync);
    REAL(fdatasync);
    /* The sync itself runs outside the lock, so a slow flush does not hold up other threads; only
       a successful one is logged. */
    const int rc = data_only ? real_fdatasync(fd) : real_fsync(fd);
    pthread_mutex_lock(&g_lock);
    const char* path = path_of(fd);
    if (rc == 0 && path)
        log_event(IOLOG_SYNC, path, 0, NULL, 0);
    pthread_mutex_unlock(&g_lock);
    return rc;
}

int fsync(int fd) { return sync_common(fd, 0); }
int fdatasync(int fd) { return sync_common(fd, 1); }

int rename(const char* from, const char* to)
{
    REAL(rename);
    char a[PATH_MAX], b[PATH_MAX];
    const int rc = real_rename(from, to);
    /* Logged only when the target lies under the root, with the old name as the path and the new
       one as the payload; relative names resolve against the folder that is current after the
       rename. */
    if (rc == 0 && absolute(from, a) && absolute(to, b) && watched(b)) {
        pthread_mutex_lock(&g_lock);
        log_event(IOLOG_RENAME, a, 0, b, strlen(b));
        pthread_mutex_unlock(&g_lock);
    }
    return rc;
}

/* A line the process writes here marks a moment the test cares about, such as a check-in it
 * was told succeeded. */
void iolog_mark(const char* text)
{
    pthread_mutex_lock(&g_lock);
    /* Marks carry an empty path and are dropped when no log is open. */
    if (g_log >= 0)
        log_event(IOLOG_MARK, "", 0, text, strlen(text));
    pthread_mutex_unlock(&g_lock);
}
