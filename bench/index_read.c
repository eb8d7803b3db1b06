/* The plain reader the listings are measured against, as a process of its own:
 *   index_read <file>
 * reads the whole file through one 128 KiB buffer, as cat does, and exits with 0 when every
 * byte was read: the least that any program listing the file pays. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static char buffer[128 * 1024];
    if (argc != 2) {
        fprintf(stderr, "usage: index_read <file>\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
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
