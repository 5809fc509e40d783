// Inside the console library: other programs writing the same files. A program may hold
// their opens of a file off for a moment (the kernel's write lease: granted only while no
// other program has the file open, and from then on another program's open waits until
// the hold is let go), and may ask whether any other program still has a file open for
// writing.
#pragma once

// True when held: no other program has the file open (for writing; where the host counts
// readers, for reading either), and until let_opens_in an open of it by another program
// waits. False when another program has it open, this program has it open through another
// descriptor, or the host keeps no leases here (not the file's owner, a network file
// system). Never hold it longer than a few seconds: after lease-break-time (45 s unless
// the host says otherwise) the host lets the waiting opens in anyway.
bool hold_opens_off(int descriptor);
void let_opens_in(int descriptor);

// Whether a running program other than this one has the file open for writing, as far as
// the host shows it: every program when run as root, otherwise the user's own.
bool others_writing(int descriptor);
