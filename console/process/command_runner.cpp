/*
 * Runs a DOS-style command line within the program, or hands the terminal to an interactive shell
 * when the line is empty. run_command checks the length and gives back read-ahead, then
 * run_dos_command_line passes the line to execute with a fresh BatchState. There a leading @ and
 * the redirections come off first, and what is left is a built-in command, a host program for
 * runExternal, or a batch file for runBatch, which calls execute again line by line. One
 * BatchState, passed by reference, carries the echo setting and the chain count through that
 * recursion.
 */
#include "command_runner.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "command_words.h"
#include "dos/dos_names.h"
#include "dosfiles.h"
#include "dos/error_state.h"
#include "dos/numbered_files.h"
#include "dos/operation_start.h"
#include "interpreter_exit.h"
#include "process_state.h"
#include "program_search.h"
#include "dos/read_ahead.h"
#include "host_paths.h"
#include "screen.h"
#include "screen/terminal.h"

namespace {

// Checked in run_command alone, so the lines of a batch file may be longer.
constexpr std::size_t command_line_limit = 122;
constexpr int batch_chain_limit = 100;
// Reading stops once this many bytes are held; the last block may carry the text up to 4095 bytes
// past it, and the rest of the file is ignored.
constexpr std::size_t batch_file_limit = std::size_t{1} << 20;

// Where a command's own output goes: the screen (fd -1) or a redirection's file.
struct Sink {
    int fd = -1;
};

void emit(const Sink& sink, std::string_view text) {
    if (sink.fd < 0) {
        print_text(text);
        return;
    }
    int lost = 0;   // what a redirection's file cannot take is lost, as in DOS
    write_all(sink.fd, text.data(), text.size(), lost);
}

// Goes to the screen even when the command's output is redirected, unlike text sent through emit.
void message(std::string_view text) {
    print_text(text);
    print_text("\r\n");
}

struct Redirections {
    bool hasInput = false, hasOutput = false, append = false;
    std::string input, output;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

// Takes the redirections out of a command line; what remains is the command.
std::string takeRedirections(std::string_view line, Redirections& redirections) {
    std::string command;
    for (std::size_t k = 0; k < line.size();) {
        char c = line[k];
        if (c != '<' && c != '>') {
            command += c;
            ++k;
            continue;
        }
        bool output = c == '>';
        bool append = output && k + 1 < line.size() && line[k + 1] == '>';
        k += append ? 2 : 1;
        while (k < line.size() && isBlank(line[k])) ++k;
        std::string name;
        while (k < line.size() && !isBlank(line[k]) && line[k] != '<' && line[k] != '>')
            name += line[k++];
        if (output) {
            redirections.hasOutput = true;
            redirections.append = append;
            redirections.output = name;
        } else {
            redirections.hasInput = true;
            redirections.input = name;
        }
    }
    return command;
}

// Opens a redirection's file as a DOS name; -1 when it cannot be opened.
int openRedirection(const std::string& name, bool output, bool append) {
    // A redirection sign with no name after it ends here, so "ECHO hi >" reports a file creation
    // error.
    if (name.empty()) return -1;
    ResolvedName resolved;
    if (resolve_name(name, resolved) != 0 || resolved.parts.empty()) return -1;
    if (resolved.is_device_nul) return open("/dev/null", (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    struct stat info {};
    bool exists = stat(resolved.path.c_str(), &info) == 0;
    // Directories, pipes and host devices are refused; the null device was already dealt with
    // above.
    if (exists && !S_ISREG(info.st_mode)) return -1;
    if (!output) return exists ? open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (exists && is_read_only(resolved.path, info)) return -1;
    // Close-on-exec keeps this descriptor out of a child; runExternal gives the child its own copy
    // with dup2, which does not carry the flag over.
    int fd = open(resolved.path.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? 0 : O_TRUNC), 0666);
    // The position is set once, here. A child's copy shares it, so its output follows on from the
    // old end of the file.
    if (fd >= 0 && append) lseek(fd, 0, SEEK_END);
    return fd;
}

std::string prompt() {
    int letter = current_drive_letter();
    return std::string(1, static_cast<char>(letter)) + ":" + drive_dos_directory(letter) + ">";
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool endsWithBat(std::string_view name) {
    return name.size() >= 4 && same_name_ignoring_case(name.substr(name.size() - 4), ".BAT");
}

// A file named name (exact, then without regard to case) in a host directory that can
// be run: a batch file, or a host executable.
std::string runnableIn(const std::string& directory, const std::string& name) {
    std::string exact = host_join(directory, name);
    auto runnable = [](const std::string& path) {
        // A batch file needs no execute permission, since this program reads it itself.
        return endsWithBat(path) ? isRegularFile(path) : is_executable_file(path);
    };
    if (runnable(exact)) return exact;
    ResolvedName resolved;
    std::string found;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string candidate = entry->d_name;
            if (!same_name_ignoring_case(candidate, name)) continue;
            std::string path = host_join(directory, candidate);
            if (runnable(path)) {
                found = path;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

// Finds a command as DOS does: a name with a directory part as a DOS name, else the
// current directory, then each host PATH entry; the name itself, then with .BAT.
std::string findProgram(const std::string& word) {
    // For "GAME" the names are GAME and GAME.BAT; for "GAME.BAT" just the one, so .BAT is not
    // added twice.
    std::vector<std::string> names{word};
    if (!endsWithBat(word)) names.push_back(word + ".BAT");
    // A word with a directory or drive part is looked for in that place alone; failing there, it
    // does not fall back to the search path.
    if (word.find_first_of("\\/:") != std::string::npos) {
        for (const std::string& name : names) {
            ResolvedName resolved;
            if (resolve_existing(name, resolved, 2) != 0) continue;
            std::string found = runnableIn(host_parent(resolved.path), resolved.parts.back());
            if (!found.empty()) return found;
        }
        return {};
    }
    std::vector<std::string> directories{drive_host_directory(current_drive_letter())};
    for (std::string& entry : path_directories()) directories.push_back(std::move(entry));
    // Directories are the outer loop, so GAME.BAT in the current directory is chosen before a GAME
    // in a later PATH entry.
    for (const std::string& directory : directories)
        for (const std::string& name : names) {
            std::string found = runnableIn(directory, name);
            if (!found.empty()) return found;
        }
    return {};
}

// Builds the null-terminated array that posix_spawn expects. The pointers lead into the strings of
// texts, so that vector must outlive the result and must not change while it is in use.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for a child, its signals of the terminal kept from this program meanwhile.
void waitFor(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would be left unreaped. The
    // exit status is dropped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A child starts in the current DOS directory, with the terminal's interrupt keys and
// broken pipes acting on it as usual and no signal blocked.
void prepareSpawn(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
    posix_spawn_file_actions_init(&actions);
    std::string cwd = drive_host_directory(current_drive_letter());
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec, so the SIGXFSZ that console_start ignores, and the
    // SIGINT and SIGQUIT ignored around the interactive interpreter, would otherwise be ignored in
    // the child too.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGTERM);   // a run that finishes when stopped ignores these itself
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    // Without these flags posix_spawn disregards the two signal sets stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Runs a host program with its output (and errors) fed to the screen, or its output
// into a redirection; returns 0 or the host errno of a failed start.
int runExternal(const std::string& path, std::vector<std::string> argv, int inputFd,
                int outputFd) {
    int pipeFds[2];
    // The pipe is needed even when the output goes to a file, because the child's errors still
    // come through it to the screen.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    prepareSpawn(actions, attributes);
    if (inputFd >= 0) posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd >= 0 ? outputFd : pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<std::string> environment = program_environment();
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> env = pointersTo(environment);
    pid_t pid = 0;
    int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // This program's own write end must go, or the read below would never see end of file after
    // the child has closed its copies.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return error;
    }
    terminal_draw();
    // The child's output lands on the emulated screen. A grandchild that keeps the pipe
    // open does not hold the program once the child itself has ended.
    char buffer[4096];
    bool childEnded = false;
    int status = 0;
    for (;;) {
        pollfd waiting{pipeFds[0], POLLIN, 0};
        // While the child runs, a quiet spell of 100 ms leads to a check whether it has ended.
        // After that the timeout is 0, so the loop takes what is already in the pipe and stops.
        int ready = poll(&waiting, 1, childEnded ? 0 : 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            long got = read_some(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            print_text(std::string_view(buffer, static_cast<std::size_t>(got)));
            terminal_draw();
            continue;
        }
        if (childEnded) break;
        // The loop goes round once more instead of stopping here, as the child may have written
        // its last bytes between the poll and its end.
        if (waitpid(pid, &status, WNOHANG) == pid) childEnded = true;
    }
    close(pipeFds[0]);
    // The pipe can reach its end while the child still runs, if it closed its output. When
    // childEnded is set the child has already been reaped and must not be waited for again.
    if (!childEnded) waitFor(pid);
    return 0;
}

// One of these lasts for a whole command line, so ECHO OFF in one batch file still holds in the
// batch it chains to.
struct BatchState {
    bool echo = true;
    int chains = 0;
};

void runBatch(const std::string& path, const std::vector<std::string>& parameters,
              BatchState& state);

// Replaces %0 to %9 by the batch parameters and %% by %.
std::string withParameters(const std::string& line, const std::vector<std::string>& parameters) {
    std::string out;
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] == '%' && k + 1 < line.size()) {
            char next = line[k + 1];
            if (next == '%') {
                out += '%';
                ++k;
                continue;
            }
            if (next >= '0' && next <= '9') {
                std::size_t index = static_cast<std::size_t>(next - '0');
                if (index < parameters.size()) out += parameters[index];
                ++k;
                continue;
            }
        }
        out += line[k];
    }
    return out;
}

// Carries out one command; returns true when a batch file took over (the calling batch
// then ends, as DOS chains batch files).
bool execute(std::string_view rawLine, BatchState& state, bool fromBatch) {
    std::string line = trimmed(rawLine);
    bool quiet = false;
    // Repeated @ signs and the blanks between them are all taken off; they silence this line alone
    // and leave state.echo as it was.
    while (!line.empty() && line[0] == '@') {
        quiet = true;
        line = trimmed(std::string_view(line).substr(1));
    }
    if (fromBatch && line.empty()) return false;
    if (fromBatch && line[0] == ':') return false;   // a label
    // Shown after the parameters were put in but before the redirections are taken out, so the
    // screen has the line with its < and > parts.
    if (fromBatch && state.echo && !quiet) {
        print_text("\r\n" + prompt());
        print_text(line);
        print_text("\r\n");
    }
    Redirections redirections;
    std::string command = trimmed(takeRedirections(line, redirections));
    // A line holding nothing but redirections ends here, before their files are opened or created.
    if (command.empty()) return false;

    // The command word ends at a blank, or before the argument of "CD\" and "CD..".
    std::size_t wordEnd = 0;
    while (wordEnd < command.size() && !isBlank(command[wordEnd])) ++wordEnd;
    std::string word = command.substr(0, wordEnd);
    std::string rest = command.substr(wordEnd);
    // "CD\GAMES" is split into the word CD and the rest "\GAMES", and "ECHO." into ECHO and "."; a
    // bare "CD" is no longer than the built-in name and stays whole.
    for (std::string_view builtin : {"CD", "CHDIR", "ECHO"}) {
        if (word.size() > builtin.size() && same_name_ignoring_case(word.substr(0, builtin.size()), builtin) &&
            std::string_view("\\/.").find(word[builtin.size()]) != std::string_view::npos) {
            rest = word.substr(builtin.size()) + rest;
            word = word.substr(0, builtin.size());
        }
    }
    // Used to compare with the built-in names; the search for a program and the messages keep the
    // word as typed.
    std::string upperWord = dos_upper(word);

    bool isDrive = word.size() == 2 && word[1] == ':' && trimmed(rest).empty();
    int inputFd = -1, outputFd = -1;
    // The files are opened before the command is known, input first. A missing input therefore
    // leaves the output file untouched, while an unknown command still creates or empties it.
    if (redirections.hasInput) {
        inputFd = openRedirection(redirections.input, false, false);
        if (inputFd < 0) {
            message("File not found");
            return false;
        }
    }
    if (redirections.hasOutput) {
        outputFd = openRedirection(redirections.output, true, redirections.append);
        if (outputFd < 0) {
            if (inputFd >= 0) close(inputFd);
            message("File creation error");
            return false;
        }
    }
    Sink sink{outputFd};
    if (upperWord == "REM") {
    } else if (isDrive) {
        // The new letter must be set before the next step, which asks for the current drive's
        // directory.
        if (drive_mapped(word[0])) set_current_drive_letter(word[0]);
        else emit(sink, "Invalid drive specification\r\n");
        if (drive_mapped(word[0])) follow_host_directory(drive_host_directory(current_drive_letter()));
    } else if (upperWord == "CD" || upperWord == "CHDIR") {
        std::string argument = trimmed(rest);
        // "CD" and "CD d:" show a directory without changing anything; the second prints that of
        // drive D, its letter turned into a capital below.
        if (argument.empty() || (argument.size() == 2 && argument[1] == ':')) {
            int letter = argument.empty() ? current_drive_letter() : argument[0];
            if (!drive_mapped(letter)) {
                emit(sink, "Invalid drive specification\r\n");
            } else {
                letter = dos_upper(std::string(1, static_cast<char>(letter)))[0];
                emit(sink, std::string(1, static_cast<char>(letter)) + ":" +
                               drive_dos_directory(letter) + "\r\n");
            }
        } else if (argument.size() > dos_name_limit || enter_directory(argument) != 0) {
            emit(sink, "Invalid directory\r\n");
        }
    } else if (upperWord == "ECHO") {
        std::string argument = trimmed(rest);
        if (rest.empty()) {
            emit(sink, state.echo ? "ECHO is on\r\n" : "ECHO is off\r\n");
        } else if (same_name_ignoring_case(argument, "ON") && !rest.empty() && isBlank(rest[0])) {
            state.echo = true;
        } else if (same_name_ignoring_case(argument, "OFF") && !rest.empty() && isBlank(rest[0])) {
            state.echo = false;
        } else if (argument.empty() && rest[0] != '.') {
            emit(sink, state.echo ? "ECHO is on\r\n" : "ECHO is off\r\n");
        } else {
            // Just one character after the word is dropped: "ECHO   hi" keeps two of its three
            // blanks, "ECHO." prints an empty line, and "ECHO.ON" prints ON without changing the
            // setting.
            emit(sink, rest.substr(1) + "\r\n");
        }
    } else {
        std::string path = findProgram(word);
        // The words come from the command without its redirections and include the command word
        // itself, which a batch file sees as %0.
        std::vector<std::string> argv = command_words(command);
        if (path.empty()) {
            message("Bad command or file name");
        } else if (endsWithBat(path)) {
            // Closed before the next batch runs, because runBatch calls back into this function
            // and a long chain would otherwise pile up open descriptors.
            if (outputFd >= 0) close(outputFd);
            if (inputFd >= 0) close(inputFd);
            // The count lets 0 to 99 through, so a hundred batch files can start for one command
            // line. The next is left out without a message, which ends a batch that keeps calling
            // itself. Returning true makes the calling batches stop as well.
            if (state.chains++ < batch_chain_limit) runBatch(path, argv, state);
            return true;
        } else {
            int error = runExternal(path, argv, inputFd, outputFd);
            if (error != 0) message("Cannot run " + word);
        }
    }
    if (outputFd >= 0) close(outputFd);
    if (inputFd >= 0) close(inputFd);
    return false;
}

// A batch file, line by line (CR LF, LF or CR end a line; Ctrl-Z ends the file).
void runBatch(const std::string& path, const std::vector<std::string>& parameters,
              BatchState& state) {
    // Nonblocking mode makes no difference to a regular file, but keeps the open from hanging
    // should the path be a named pipe.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        message("Bad command or file name");
        return;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        long got = read_some(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() >= batch_file_limit) break;
    }
    // The whole text is in memory by now, so a command that changes or deletes the batch file does
    // not affect the lines still to run.
    close(fd);
    // Without a Ctrl-Z find returns npos, and the whole text is kept.
    text = text.substr(0, text.find('\x1A'));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end;
        // CR LF is passed over as one line end, and a lone CR or LF also counts as one. An LF
        // followed by a CR makes two, with an empty line between them that execute skips.
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
        // True means another batch took over, so the remaining lines of this one are not run.
        if (execute(withParameters(line, parameters), state, true)) return;
    }
}

// COMSPEC may be an absolute host path, taken as it is, or a name that findProgram looks up. Batch
// files are turned down, as the result is started directly. An empty result tells the caller to
// start nothing.
std::string interactiveInterpreter() {
    std::string comspec = environment_value("COMSPEC");
    if (!comspec.empty()) {
        if (comspec[0] == '/' && is_executable_file(comspec)) return comspec;
        std::string found = findProgram(comspec);
        // The interpreter named and missing: none starts (no other shell in its place).
        return !found.empty() && !endsWithBat(found) ? found : std::string();
    }
    std::string shell = environment_value("SHELL");
    if (!shell.empty() && is_executable_file(shell)) return shell;
    return "/bin/sh";
}

}  // namespace

void run_dos_command_line(std::string_view line) {
    BatchState state;
    // The command did not come from a batch file, so it is not echoed and a leading colon does not
    // make it a label.
    execute(line, state, false);
    terminal_draw();
}

int run_interactive_interpreter() {
    std::string interpreter = interactiveInterpreter();
    if (interpreter.empty()) return 2;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    prepareSpawn(actions, attributes);
    InterpreterStart start = prepare_interpreter_start(interpreter);
    std::vector<std::string> argv{interpreter};
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = program_environment();
    for (const std::string& entry : start.environment) {
        // For "ENV=/x" the prefix is "ENV=", equals sign included, so the old ENV goes while a
        // name such as ENVIRON stays. Removing it first avoids two entries for one name.
        std::string prefix = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(prefix); });
        environment.push_back(entry);
    }
    // Taken after the last change to both vectors, since adding or erasing entries can move the
    // strings the pointers lead to.
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> env = pointersTo(environment);

    // The terminal's keys (Ctrl-C) go to the interpreter, not to this program.
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The terminal is given up before the shell starts and reclaimed after it has ended, so the
    // two do not use it at the same time.
    terminal_release();
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t pid = 0;
    int error = posix_spawn(&pid, interpreter.c_str(), &actions, &attributes, args.data(), env.data());
    if (error == 0) waitFor(pid);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    terminal_reclaim();
    // Must follow the wait: the shell reads its start-up file from the scratch directory that is
    // removed here.
    finish_interpreter_start(start);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? 0 : dos_error_from_errno(error);
}

void run_command(std::string_view command_line) {
    begin_file_operation();
    if (command_line.size() > command_line_limit) return fail_file_operation(87);
    give_back_all_read_ahead();   // the command may change files open here
    // A line of blanks is not empty here; it goes on to execute, which finds no command in it and
    // does nothing.
    if (command_line.empty()) {
        int error = run_interactive_interpreter();
        if (error != 0) fail_file_operation(error);
        return;
    }
    // Failures in here appear as messages on the screen; no error code is handed back to this
    // function.
    run_dos_command_line(command_line);
}
