// Files, drives, directories and processes of the console library.
//
// Names are DOS names: `\` or `/` separate, `X:` picks a drive, every part is found
// without regard to case. Drives map to host directories (DOS_DRIVES; C is / unless
// mapped). Failures never stop a program: the file operations set the file error code,
// the directory and tool operations the tool error number, tested with error_pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Must be the first call of every program: keeps the command line, maps the drives,
// finds the current drive and directory. A working directory that lies on no drive is
// reported on standard error and ends the program with exit code 1.
void console_start(int argc, char** argv);

// What a program says about itself. usage is its one-line usage ("usage: QUILLPAD"),
// text the lines that --help shows after it.
struct ProgramHelp {
    std::string_view name;
    std::string_view usage;
    std::string_view text;
    bool takes_arguments;
};

// console_start for a program that explains itself: a sole argument --help, -h or /?
// prints the usage and the text, --version the name and the package's version, each on
// standard output with exit code 0. A program that takes no arguments refuses any other
// argument with its usage on standard error and exit code 2. Nothing else happens first.
void console_start(int argc, char** argv, const ProgramHelp& help);

// ---- numbered files (1 to 15) ------------------------------------------------------

inline constexpr int mode_input = 1, mode_output = 2, mode_append = 8, mode_binary = 0x20;

void open_file(std::string_view name, int file_number, int record_length, int mode);
// No numbers: closes every open file from 15 down to 1.
void close_files(std::initializer_list<int> file_numbers = {});
// count 0: as many bytes as the text is long. A short read keeps the rest of the text.
void read_bytes(int file_number, std::string& text, int count = 0);
void write_bytes(int file_number, std::string_view text, int count = 0);
void seek_file(int file_number, std::uint32_t position);   // 1 = the first byte
std::int32_t file_length(int file_number);
// The length less the DOS end-of-file marks (Ctrl-Z, 1Ah) the file ends with: where an
// append to it starts.
std::int32_t text_length(int file_number);
int at_end_of_file(int file_number);                        // -1 at the end, else 0
// The position of the next byte read or written (1 = the first byte, as seek_file takes it).
std::int32_t file_position(int file_number);
// Ends the file at its position (what a DOS write of no bytes does). Not for a file open
// for append.
void truncate_file(int file_number);
// The file's data is on disk when it returns (DOS's commit).
void commit_file(int file_number);

void select_input(int file_number);
// A line ends at CR (a CR LF pair or a lone CR; a lone LF belongs to the line), except in
// a text file that holds no CR at all, whose lines end at LF. Each open file is judged
// once, at its first line read.
void read_line(std::string& text);
void read_field(std::string& text);
void read_field(std::int16_t& value);
void end_input();
// -1 when the lines read from the open file end at LF, else 0.
int lines_end_at_lf(int file_number);
// From now on the open file's lines end at LF (-1) or at CR (0), whatever it holds: to
// read a file again as an earlier open read it, after it has grown.
void set_lines_end_at_lf(int file_number, int at_lf);

void select_output(int file_number);
void end_output();

// ---- files other programs write too ------------------------------------------------

// For a file open for append: until let_others_in (or its close) another program that
// opens it waits, so that nothing of theirs comes between what this program writes now.
// -1 when held; 0 when it cannot be (another program has it open, or the host keeps no
// such holds: not the file's owner, a network file system). Hold it a few seconds at most.
int hold_others_off(int file_number);
void let_others_in(int file_number);
// Waits up to `milliseconds` until no other running program has the file open for
// writing: -1 when none has any more, 0 when one still has. It sees every program when
// run as root, otherwise the user's own.
int wait_for_other_writers(int file_number, int milliseconds);
// The `count` bytes at `position` (1 = the first byte) of a file open for append are this
// program's own text, taken back as a failed append's are: cut off while no other program
// can be writing the file (held off, or for that moment) and they end it, else written
// over with blanks that end in CR LF (a lone CR for one byte), so that lines another
// program appended after them stay whole. No other program's byte is touched.
void take_back_text(int file_number, std::int32_t position, std::int32_t count);

// ---- date and time --------------------------------------------------------------------

// A moment in local time, as DOS dates its files, and as seconds from 1 January 1970
// (UTC) to compare moments by.
struct DosTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t seconds = 0;
};
DosTime clock_time();
// When the open numbered file was last written; all 0 (file error code 6) when the
// number names no open file.
DosTime file_time(int file_number);

// ---- files and directories ---------------------------------------------------------

void delete_files(std::string_view pattern);
void delete_file(std::string_view name);
void rename_file(std::string_view old_name, std::string_view new_name);
// Replaces target by the complete file source in one step (the source is flushed to
// disk first, then renamed over the target); tool error on failure, target untouched. A
// target that is a link is replaced where it leads (see docs/console-files.md). A target
// of several names is rewritten in place: a failure after that began gives
// tool_target_unfinished, and the source, the only whole copy now, must be kept. A source
// the program has open as a numbered file is replaced through that open, so a hold on it
// (hold_others_off) stays.
void replace_file(std::string_view source, std::string_view target);
// -1 when the named file is the new file of a replace_file whose rewrite in place did not
// finish (it failed, or the program or the machine stopped meanwhile): replace_file it
// again before anything else touches it. Else 0.
int unfinished_replace(std::string_view name);
int file_exists(std::string_view name);                     // -1 exists, 0 not
// -1 when the name is a plain file: a regular file that is not a symbolic link (a file
// of several names is plain); 0 for a link (to anything, or dangling), a folder, a
// device, a pipe, or nothing.
int plain_file(std::string_view name);
// The length in bytes of the named plain file (as plain_file takes it), -1 when the name
// is no plain file. One look at the file, no open.
std::int64_t plain_file_size(std::string_view name);
// -1 when anything has the name: a file, a folder, a device, a link (also one that leads
// nowhere); 0 when nothing has.
int name_taken(std::string_view name);
// -1 when both names lead to one existing file (however each is written: another drive
// letter for the same host directory, a host link), else 0.
int same_file(std::string_view first, std::string_view second);
int count_files(std::string_view pattern);
// Element 0 holds the pattern; elements 1.. (each 12 characters) receive the names.
void list_files(std::vector<std::string>& names);
// The sizes of files of one directory, named as list_files names them: sizes[k] is the
// length of file names[k] in bytes, -1 when there is no such file (a folder, nothing).
// The directory's names are looked at once, and each file once.
void file_sizes(std::string_view directory, const std::vector<std::string>& names, std::vector<std::int64_t>& sizes);
// The buffer's length is the block size (more than 64); stage ends 0, 1 or 2.
void copy_file(std::string_view source, std::string_view target, std::string& buffer,
               int& stage);
// Copies flushed to disk together: from hold_copies on, copy_file writes each copy whole
// into its work file and holds it there (stage 2; the target is not changed yet), writing
// to disk already under way. place_held_copies then ends the holding: it waits until the
// data of every held copy is on disk, renames each over its target in the order made (a
// target that did not exist when its copy was made is not replaced by one made since:
// tool error 58), and flushes each of their folders once. It gives each held copy's tool
// error number, in the order made, 0 for a copy in place (the tool error number is that of
// the first that failed); a copy that failed is removed and its target is as it was.
// At most copy_batch_limit copies are held at once under marked work names.
void hold_copies();
std::vector<int> place_held_copies();
inline constexpr std::size_t copy_batch_limit = 32;
// From now on each copy_file (and each replace_file across file systems) grows under the
// hidden name ".copy-" and the mark (six letters or digits) where that name is free (a
// held copy after the first: the mark, "-" and its place among the held copies, 1 to
// copy_batch_limit - 1), so a later run that knows the mark can tell its work files from
// every other file; "" (or any other text) gives random names.
void mark_copy_work_files(std::string_view mark);
// Removes from the folder itself the work files of that mark that copies left when their
// program was killed or the power failed: only plain files of those very names, never a
// link, never one a copy still running holds. Nothing else in the folder is touched.
void remove_copy_leftovers(std::string_view folder, std::string_view mark);
// The same for a replace_file onto the named file: its work file lies beside the file
// the name leads to (a link followed, as replace_file follows it).
void remove_replace_leftovers(std::string_view target, std::string_view mark);
std::int32_t count_lines(std::string_view name, std::string& buffer);
// The lookups that follow, up to the program's next operation that is not a lookup
// (plain_file, plain_file_size, name_taken, file_exists, change_directory, and rename_file
// up to its rename), see the folders at least as they were at this call: what other
// processes changed is taken in once, here, instead of at each lookup. For one step of
// work that looks up several names (SORTDESK's move of an entry: its target folder, its upload,
// the rename's two names).
void settle_lookups();
// The program's lookups from here on are few (its work on many files is done): the
// directory listings kept for lookups go now, and none is kept again. The kernel frees
// what followed their changes while the program goes on, instead of at its end.
void keep_no_listings();
void change_directory(std::string_view path);
std::string current_directory(std::string_view drive = {});
int current_drive();
int last_drive();
std::int32_t disk_free(std::string_view drive = {});       // saturated, never negative
// The same free space in full, for a program that shows it.
std::int64_t disk_free_64(std::string_view drive = {});

// ---- runs that rebuild a file ---------------------------------------------------------

// Holds the named file (the file a link leads to) for this program alone until it ends:
// 0 when another running program holds it, else -1 (also when there is nothing to hold).
// Only a program of a user who may write the file (or, not made yet, make it) holds it.
// A file not made yet is held by its name (in any letter case), and two different files
// never hold each other. A held file is let go when its program ends, however it ends,
// so one left by a killed run never blocks. A name this program holds already is held
// again at once, with the file it names now.
int lock_for_run(std::string_view name);
// From now on SIGTERM and SIGINT delete the named work file before they end the program
// (until replace_file moves it into place), and a hang-up (SIGHUP) lets the run go on to
// its end, with a terminal or without.
void guard_work_file(std::string_view name);
// From now on SIGTERM and SIGINT act as a hang-up does: no key comes any more (the
// terminal is given back) and the program goes on to its end.
void finish_when_stopped();

// ---- process -----------------------------------------------------------------------

std::string environment_value(std::string_view name);
std::string command_tail();
// "" starts the interactive command interpreter on the terminal; anything else goes to
// the library's own DOS command line runner, never to a host shell.
void run_command(std::string_view command_line);
// True when a command line can carry the word as one word that nothing rewrites: not
// empty, and no blank (which would split it), control character, <, > or | (which
// redirect or pipe) or % (which takes a batch parameter).
bool fits_command_line(std::string_view word);
// The DOS name of a program of this package, for a command line: the one beside the
// running program, else in package_folder, else the first in a PATH directory; never
// one in the current directory. A directory on no drive gets a free drive letter (from
// Z down) for this run. "" when there is no such program whose DOS name fits a command
// line.
std::string package_program(std::string_view name, std::string_view package_folder);
// A host program run beside this one, which goes on meanwhile (a virus scanner, say):
// arguments[0] is found as a host shell finds a command (as it stands when it holds a
// slash, else in each absolute directory of the program's PATH) and given the other arguments as they are, with no
// shell between. It runs in the host directory of the current DOS directory, in a
// process group of its own, with no input and its output and errors into one pipe; it is
// stopped when this program ends, however it ends. The run's number (from 1), or 0 with
// the tool error set when it cannot be started (53 when there is no such program).
int start_program(const std::vector<std::string>& arguments);
// What the run has written so far: its first 4,096 bytes (the rest is read and dropped).
std::string program_output(int run);
// -1 once the run has ended, its exit code (or 128 + the signal that ended it) then in
// exit_code; else 0. Whatever it left running in its process group is stopped then.
int program_ended(int run, int& exit_code);
// Stops the run, and everything in its process group, when it is still going, and
// forgets it (its number may come again).
void stop_program(int run);
// The text is written once more on standard error, with a line end, when the program
// ends (after the terminal is given back), so that it outlives the screen: a program
// reports so what it could not do. Not when standard error is the very terminal on which
// the program's screen stays (not the alternate screen), which shows the text already.
void report_at_end(std::string_view text);
[[noreturn]] void end_program();
[[noreturn]] void end_with_code(int exit_code);

// ---- whose rights a run has ------------------------------------------------------------

// For a program run by root on files that other users may have put there (a BBS tree of
// the BBS's own user). It calls this with each place before it first uses it: a file
// whose words it follows or that it writes, makes or replaces, a folder it makes files
// in or moves them out of; first with the place the run was started for. Whoever else
// than root owns the place or may change it, or anything on the way to it (the folders
// and links its name goes through), has a hand in it. The first user found so becomes
// the run's user for good (its user and group ids and its groups), so that from then on
// the kernel checks every step as it checks that user, what the run makes belongs to
// that user, and no program the run starts regains root. A place in which another user
// as well, or every user, has a hand is refused: -1, and owner_refusal() says why and
// how to run the program as the user it works for. 0 when the run may go on; for a run
// not started by root always, and nothing changes.
int work_as_owner(std::string_view name);
std::string owner_refusal();

// ---- error numbers -----------------------------------------------------------------

int error_pending();                 // -1 when the tool error number is not 0, else 0
int file_error_code();
// Sets the file error code unless it already holds an earlier error: for a program's own
// stores outside a file operation (a description line store that runs out of memory).
void note_file_error(int code);
int tool_error_number();

// Tool error numbers that programs tell apart.
inline constexpr int tool_file_not_found = 53, tool_file_exists = 58, tool_name_too_long = 64;
inline constexpr int tool_not_same_drive = 74, tool_target_unfinished = 100;

// The words for an error in a message ("file not found", "disk full", ...), from one
// table for both kinds of number; "" for a number the table has no words for.
std::string tool_error_words(int tool_error_number);
std::string file_error_words(int file_error_code);
