/* The least a note file builder must do: rawnote read with one large read, one 80-byte
   record per CR-ended line (CR LF one line end, a Ctrl-Z ends the text), the records
   written with one large write to notefile.@@@, flushed, and renamed over notefile.
   The reference for bench/recforge.sh. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void) {
    int in = open("rawnote", O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) return 1;
    size_t size = (size_t)info.st_size;
    char *text = malloc(size + 1);
    ssize_t got = read(in, text, size);
    close(in);
    if (got < 0) return 1;
    size = (size_t)got;
    char *end = memchr(text, 0x1A, size);
    if (end != NULL) size = (size_t)(end - text);
    size_t lines = 1;
    for (size_t k = 0; k < size; ++k) lines += text[k] == '\r';
    char *records = malloc(lines * 80);
    size_t count = 0, at = 0;
    do {
        char *record = records + count++ * 80;
        memset(record, ' ', 80);
        size_t length = 0;
        while (at < size && text[at] != '\r') {
            if (length < 80) record[length] = text[at];
            ++length;
            ++at;
        }
        if (at < size) ++at;
        if (at < size && text[at] == '\n') ++at;
    } while (at < size);
    int out = open("notefile.@@@", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, records, count * 80) != (ssize_t)(count * 80) || fsync(out) != 0) return 1;
    close(out);
    return rename("notefile.@@@", "notefile") == 0 ? 0 : 1;
}
