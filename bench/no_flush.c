/* For bench/copy_flush.sh only: preloaded into a program, makes its flushes to disk
 * (fsync, fdatasync) return at once, so that a run shows what the flushes cost. */
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
