/* The launcher through which the benchmarks time a program and take its peak memory:
 *   peak_run <program> [arguments...]
 * starts the program (looked up on PATH) with its output thrown away, waits for it, and prints
 * "<seconds> <peak KiB> <exit status>" on standard output: the wall-clock time from the fork to
 * the end of the wait, and wait4's ru_maxrss of the program. It exits with 0 when the program
 * exited with 0.
 *
 * It exists because Linux keeps a process's peak resident memory across exec: a program forked
 * from the benchmark (or spawned with vfork) starts with the benchmark's pages counted in its
 * peak. This launcher is a small C program, so what it hands on is about 1 MiB, below the peak
 * of any program measured. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: peak_run <program> [arguments...]\n");
        return 2;
    }
    const double begin = now();
    const pid_t child = fork();
    if (child < 0) {
        perror("peak_run: fork");
        return 2;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("peak_run: wait4");
            return 2;
        }
    }
    const double took = now() - begin;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%.9f %ld %d\n", took, usage.ru_maxrss, code);
    return code == 0 ? 0 : 1;
}
