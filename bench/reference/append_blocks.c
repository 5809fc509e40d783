/* The appends a move phase makes, and nothing else: the listing read with one large
   read, each entry's block (its CR LF line, its continuation lines, "|" in column 32,
   and a line of one blank after them when it has any) appended to the description file
   with one write of its own. With `mv -t` the reference for bench/sortdesk_move.sh.
   usage: append_blocks LISTING DESCRIPTION_FILE */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int isContinuation(const char *line, size_t length) { return length > 31 && line[31] == '|'; }

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) return 1;
    size_t size = (size_t)info.st_size;
    char *text = malloc(size + 1);
    ssize_t got = read(in, text, size);
    close(in);
    if (got < 0) return 1;
    size = (size_t)got;
    int out = open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (out < 0) return 1;
    char *block = malloc(size + 4);
    size_t used = 0, at = 0;
    int continued = 0;
    while (at < size) {
        const char *line = text + at;
        const char *end = memchr(line, '\n', size - at);
        size_t length = end != NULL ? (size_t)(end - line) + 1 : size - at;
        if (!isContinuation(line, length) && used > 0) {
            if (continued) memcpy(block + used, " \r\n", 3), used += 3;
            if (write(out, block, used) != (ssize_t)used) return 1;
            used = 0;
            continued = 0;
        }
        continued |= isContinuation(line, length);
        memcpy(block + used, line, length);
        used += length;
        at += length;
    }
    if (continued) memcpy(block + used, " \r\n", 3), used += 3;
    if (used > 0 && write(out, block, used) != (ssize_t)used) return 1;
    return close(out) == 0 ? 0 : 1;
}
