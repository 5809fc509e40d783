// Features a host file system may lack: a rename that never replaces, hard links, copies
// in the kernel. The console asks the file system itself and falls back where it
// refuses. MARSHLIGHT_FS_LACKS ("rename-noreplace", "hard-links", "kernel-copy", separated
// by commas) makes it act as on a file system that refuses them all, as a FUSE FAT mount
// does, so that the fallbacks can be tried on any disk.
#pragma once

enum class FsFeature { rename_noreplace, hard_links, kernel_copy };

bool fs_lacks(FsFeature feature);
