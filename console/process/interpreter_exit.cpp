/*
 * Prepares extra arguments or environment entries that make a shell accept EXIT in capitals, and
 * removes the files this needed. The shell's base name decides the method. The caller applies the
 * returned InterpreterStart when spawning and passes it to finish_interpreter_start once the shell
 * has ended.
 */
#include "interpreter_exit.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "dosfiles.h"
#include "host_paths.h"

namespace {

// Fails if the name already exists; a short write counts as failure too.
bool writeFixedFile(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool complete = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return complete;
}

bool makeScratch(InterpreterStart& start) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marshlight-shell-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return false;
    start.scratchDirectory = buffer.data();
    return true;
}

}  // namespace

InterpreterStart prepare_interpreter_start(const std::string& interpreter) {
    InterpreterStart start;
    const std::string shell = host_base_name(interpreter);
    if (shell == "fish") {
        // fish takes the definition as an argument, so no scratch directory is made.
        start.arguments = {"-C", "function EXIT; exit $argv; end"};
        return start;
    }
    const bool bash = shell == "bash";
    const bool posix = shell == "sh" || shell == "dash" || shell == "ksh" || shell == "mksh";
    const bool zsh = shell == "zsh";
    // An unknown shell, or a failed directory, gives an empty result: the shell still starts, but
    // without the alias.
    if (!(bash || posix || zsh) || !makeScratch(start)) return start;

    if (bash) {
        std::string rc = start.scratchDirectory + "/bashrc";
        if (writeFixedFile(rc, "[ -r ~/.bashrc ] && . ~/.bashrc\nalias EXIT=exit\n"))
            start.arguments = {"--rcfile", rc, "-i"};
    } else if (posix) {
        // The user's own ENV file, if any, is passed on and read first.
        std::string rc = start.scratchDirectory + "/env";
        if (writeFixedFile(rc, "[ -n \"$MARSHLIGHT_USER_ENV\" ] && [ -r \"$MARSHLIGHT_USER_ENV\" ] && "
                               ". \"$MARSHLIGHT_USER_ENV\"\nalias EXIT=exit\n")) {
            start.environment = {"ENV=" + rc, "MARSHLIGHT_USER_ENV=" + environment_value("ENV")};
        }
    } else {
        std::string rc = start.scratchDirectory + "/.zshrc";
        std::string user = environment_value("ZDOTDIR");
        if (user.empty()) user = environment_value("HOME");
        // The file first points ZDOTDIR back at the user's directory, so the user's own start-up
        // file sees the usual value.
        if (writeFixedFile(rc, "ZDOTDIR=\"$MARSHLIGHT_USER_ZDOTDIR\"\n"
                               "[ -r \"$ZDOTDIR/.zshrc\" ] && . \"$ZDOTDIR/.zshrc\"\nalias EXIT=exit\n"))
            start.environment = {"ZDOTDIR=" + start.scratchDirectory, "MARSHLIGHT_USER_ZDOTDIR=" + user};
    }
    return start;
}

void finish_interpreter_start(InterpreterStart& start) {
    if (start.scratchDirectory.empty()) return;
    // Names that were not created simply fail to unlink; rmdir needs the directory empty.
    for (const char* name : {"/bashrc", "/env", "/.zshrc"}) unlink((start.scratchDirectory + name).c_str());
    rmdir(start.scratchDirectory.c_str());
    start.scratchDirectory.clear();
}
