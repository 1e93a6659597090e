/* The floor for a contents search: reads every regular file below a directory
 * through one 4096-byte buffer and does nothing else. Prints the bytes read. */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

static unsigned long long total;

static int read_one(const char *path, const struct stat *st, int type, struct FTW *ftw)
{
    (void)st;
    (void)ftw;
    if (type != FTW_F) return 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    static char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) total += (unsigned long long)n;
    close(fd);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: readfloor DIRECTORY\n");
        return 2;
    }
    if (nftw(argv[1], read_one, 64, FTW_PHYS) != 0) return 1;
    printf("%llu\n", total);
    return 0;
}
