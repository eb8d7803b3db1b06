/* The plain readers the listings are measured against, as processes of their own:
 *   index_read <file>
 * reads the whole file through one 128 KiB buffer, as cat does, and exits with 0 when every
 * byte was read: the least that any program listing the file pays.
 *   index_read --keep list|records <versions> <file>
 * reads the index file the same way and keeps the same listing the programs hold (list: each
 * version's listing fields; records: every record whole, memo included), and exits with 0 when
 * it holds <versions> versions: the least memory that holding that listing takes. */
#include "index_keep.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int read_whole(const char* path)
{
    static char buffer[128 * 1024];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 1;
    long long total = 0;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        total += n;
    close(fd);
    return n == 0 && total == (long long)st.st_size ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 2)
        return read_whole(argv[1]);
    if (argc == 5 && strcmp(argv[1], "--keep") == 0
        && (strcmp(argv[2], "list") == 0 || strcmp(argv[2], "records") == 0)) {
        const enum index_keep_kind kind = strcmp(argv[2], "list") == 0 ? INDEX_KEEP_ENTRIES : INDEX_KEEP_RECORDS;
        return index_keep(argv[4], kind) == atoll(argv[3]) ? 0 : 1;
    }
    fprintf(stderr, "usage: index_read <file>\n       index_read --keep list|records <versions> <file>\n");
    return 2;
}
