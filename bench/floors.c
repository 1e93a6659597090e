/* The floors of a walk and of a contents scan: what the system calls alone
 * cost, with no matching and no output beyond one count.
 *
 *     floors walk DIRECTORY       getdents64 over every directory, d_type only
 *     floors walk-stat DIRECTORY  the same, and fstatat on every entry
 *     floors read DIRECTORY       the walk, and every regular file read
 *                                 through one 4096-byte buffer
 *
 * Prints the number of entries seen (walk, walk-stat) or of bytes read. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum mode { mode_walk, mode_walk_stat, mode_read };

static enum mode mode;
static unsigned long long total;

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static void read_file(int dir, const char *name)
{
    static char buffer[4096];
    int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) total += (unsigned long long)n;
    close(fd);
}

/* Walks the directory open as fd and closes it. */
static void walk(int fd)
{
    char buffer[32768];
    long n;
    while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < n;) {
            struct linux_dirent64 *e = (struct linux_dirent64 *)(buffer + at);
            at += e->d_reclen;
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            unsigned char type = e->d_type;
            if (mode == mode_walk_stat) {
                struct stat st;
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
            }
            if (mode != mode_read) ++total;
            if (type == DT_DIR) {
                int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (sub >= 0) walk(sub);
            } else if (type == DT_REG && mode == mode_read) {
                read_file(fd, name);
            }
        }
    }
    close(fd);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: floors walk|walk-stat|read DIRECTORY\n");
        return 2;
    }
    if (strcmp(argv[1], "walk") == 0) mode = mode_walk;
    else if (strcmp(argv[1], "walk-stat") == 0) mode = mode_walk_stat;
    else if (strcmp(argv[1], "read") == 0) mode = mode_read;
    else {
        fprintf(stderr, "floors: unknown mode %s\n", argv[1]);
        return 2;
    }
    int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[2]);
        return 1;
    }
    walk(fd);
    printf("%llu\n", total);
    return 0;
}
