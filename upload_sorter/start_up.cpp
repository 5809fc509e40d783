// Start-up: the title, the node check, srconfig, dirmast, the first control directory
// file and the BBS directory made current.
#include <algorithm>
#include <cstdint>
#include <string>

#include "dosfiles.h"
#include "host_files.h"
#include "screen.h"
#include "sortdesk.h"

SortdeskState sortdesk;

namespace {

constexpr int configFile = 1;
// The download and extra target tables hold at least this many entries (from 1); a
// file that lists more makes them grow.
constexpr std::size_t downloadSlots = 200;
constexpr std::size_t extraSlots = 111;

std::string nextLine() {
    std::string text;
    select_input(configFile);
    read_line(text);
    return text;
}

std::string nextText() {
    std::string text;
    select_input(configFile);
    read_field(text);
    return text;
}

std::int16_t nextNumber() {
    std::int16_t value = 0;
    select_input(configFile);
    read_field(value);
    return value;
}

// A count from a file: below 0 lists nothing.
std::int16_t countOf(std::int16_t value) { return value < 0 ? std::int16_t{0} : value; }

void makeRoom(std::vector<std::string>& table, std::size_t slots, std::int16_t count) {
    const std::size_t needed = std::max(slots, static_cast<std::size_t>(count)) + 1;
    if (table.size() < needed) table.resize(needed);
}

const char* const nodeCheckLines[] = {
    "",
    "You MUST specify the NODE Home directory on the command line you use",
    "to start SORTDESK. For example: `sortdesk c:\\mlbs'",
    "Even if the bbs and node directory are one and the same this MUST be done.",
    "",
    "Thanks for your support!",
};

// What arrived on the command line and where it leads. A shell takes the backslashes out
// of an unquoted DOS path (C:\BBS\NODE1 arrives as C:BBSNODE1), and a host path outside
// every mapped drive is taken as a path of the current drive.
std::vector<std::string> whatArrived(const std::string& tail) {
    if (tail.empty()) return {"The command line gave no directory."};
    std::vector<std::string> lines{"The command line gave: " + printable_text(tail)};
    const std::string folder = host_path_of(tail);
    if (folder.empty()) {
        lines.push_back("That leads to no folder: its drive is not mapped (DOS_DRIVES).");
        return lines;
    }
    if (tail[0] == '/' && !on_a_drive(tail))
        lines.push_back("That host path lies on no drive (DOS_DRIVES), so it was taken on drive " +
                        std::string(1, static_cast<char>(current_drive())) + ":.");
    lines.push_back("It leads to the folder " + printable_text(folder) + ", which holds no srconfig.");
    const bool driveOnly = tail.size() > 2 && tail[1] == ':' && tail.find_first_of("\\/") == std::string::npos;
    if (driveOnly) lines.push_back("A shell drops unquoted backslashes: type SORTDESK 'C:\\MLBS\\NODE1'");
    return lines;
}

// Also written on standard error at the end, so that it outlives the screen.
void nodeCheckMessage() {
    std::vector<std::string> lines{"'SORTDESK' must be run from a NODE directory."};
    for (const std::string& line : whatArrived(command_tail())) lines.push_back(line);
    lines.insert(lines.end(), std::begin(nodeCheckLines), std::end(nodeCheckLines));
    locate(10, 1);
    print_text("\x1b[1;33;44m");
    for (const std::string& line : lines) {
        print_line(line);
        report_at_end(line);
    }
}

void writeTitleRow() {
    write_screen(std::string(17, ' ') + "Marshlight v3.9f File/Upload Directory Manager" + std::string(17, ' '),
                 1, 1, attrBar);
}

}  // namespace

void readSrconfig() {
    Configuration& config = sortdesk.config;
    if (file_exists(config.nodeHomeDir + "\\srconfig")) {
        close_files({configFile});
        open_file(config.nodeHomeDir + "\\srconfig", configFile, 0, mode_input);
        nextLine();
        nextLine();
        config.bbsDir = nextLine();
        close_files({configFile});
    } else {
        config.nodeHomeDir.clear();
    }
}

void readDirmast() {
    Configuration& config = sortdesk.config;
    open_file(config.nodeHomeDir + "\\dirmast", configFile, 0, mode_input);
    config.controlCount = countOf(nextNumber());
    config.controlFiles.assign(static_cast<std::size_t>(config.controlCount) + 1, std::string());
    for (int i = 0; i < config.controlCount; ++i) {
        config.controlFiles[static_cast<std::size_t>(i)] = nextText();
        nextText();
    }
    end_input();
    close_files({configFile});
}

void loadControlDirectory() {
    const Configuration& config = sortdesk.config;
    ControlDirectory& control = sortdesk.control;
    // The names of the previous load are emptied; its paths stay until overwritten.
    auto& names = control.downloadNames;
    for (std::size_t i = 1; i < names.size() && i <= static_cast<std::size_t>(countOf(control.downloadCount)); ++i)
        names[i].clear();

    const std::size_t slot = static_cast<std::size_t>(sortdesk.currentControl);
    const std::string name =
        sortdesk.currentControl >= 0 && slot < config.controlFiles.size() ? config.controlFiles[slot] : std::string();
    readControlFile(name, control);
    sortdesk.currentDownload = 1;
}

void readControlFile(const std::string& name, ControlDirectory& control) {
    close_files({configFile});
    open_file(sortdesk.config.nodeHomeDir + "\\" + name, configFile, 0, mode_input);

    control.downloadCount = countOf(nextNumber());
    makeRoom(control.downloadNames, downloadSlots, control.downloadCount);
    makeRoom(control.downloadPaths, downloadSlots, control.downloadCount);
    for (int i = 1; i <= control.downloadCount; ++i) {
        control.downloadNames[static_cast<std::size_t>(i)] = nextText();
        nextNumber();
        control.downloadPaths[static_cast<std::size_t>(i)] = nextText();
        nextNumber();
    }
    control.extraCount = countOf(nextNumber());
    makeRoom(control.extraTargets, extraSlots, control.extraCount);
    for (int i = 1; i <= control.extraCount; ++i) {
        control.extraTargets[static_cast<std::size_t>(i)] = nextText();
        nextNumber();
    }
    control.uploadDir = nextText();
    nextNumber();
    control.dirFilePrefix = nextText();
    end_input();

    close_files({configFile});
}

std::string targetPathOf(int t) { return targetPathOf(sortdesk.control, t); }

std::string targetPathOf(const ControlDirectory& control, int t) {
    if (t >= 1 && t <= control.downloadCount && static_cast<std::size_t>(t) < control.downloadPaths.size())
        return control.downloadPaths[static_cast<std::size_t>(t)];
    const int extra = t - control.downloadCount;
    if (t >= 1 && extra >= 1 && extra <= control.extraCount &&
        static_cast<std::size_t>(extra) < control.extraTargets.size())
        return control.extraTargets[static_cast<std::size_t>(extra)];
    return {};
}

bool holdTheBbs() {
    // The listing is held, not the folder, so that a packer's lock on another file of the
    // BBS directory never stops SORTDESK; the move phase holds the new listing before it
    // takes the old one's place. Without a listing there is nothing to hold (the run ends
    // with "There are no files to move!").
    const std::string listing = sortdesk.config.bbsDir + "\\UPLOADS";
    if (file_exists(listing) == 0) return false;
    if (lock_for_run(listing) != 0) return true;
    const char* const message = "SORTDESK is already running on this BBS";
    locate(12, 21);
    print_line(message);
    report_at_end(message);
    sortdesk.exitCode = exitFailed;
    pressEnterPrompt();
    closingScreen();
}

// A BBS directory holding a redirection or pipe sign would turn the CD command lines
// into file writes; the directory change below does their work alone then.
void enterBbsDir() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    if (bbsDir.find_first_of("<>|") == std::string::npos) {
        run_command("CD " + bbsDir.substr(0, 1) + ": > NUL");
        run_command("CD " + bbsDir + " > NUL");
    }
    change_directory(bbsDir);
}

void runStartUp() {
    Configuration& config = sortdesk.config;
    saveStartScreen();
    sortdesk.listing.assignments.assign(302, Assignment{});
    set_color(11, 1);
    clear_screen(-1);
    clear_area(2, 1, 25, 80, attrText);

    config.nodeHomeDir = command_tail();
    claimPlace(config.nodeHomeDir + "\\srconfig");
    readSrconfig();
    claimPlace(config.nodeHomeDir + "\\dirmast");
    readDirmast();
    locate(1, 1, 0);

    if (config.nodeHomeDir.empty()) {
        nodeCheckMessage();
        sortdesk.exitCode = exitWrongStart;
        pressEnterPrompt();
        closingScreen();
    }
    if (config.nodeHomeDir.back() == '\\') config.nodeHomeDir.pop_back();
    writeTitleRow();
    if (!file_exists(config.nodeHomeDir + "\\srconfig")) {
        report_at_end("'SORTDESK' must be run from a NODE directory.");
        end_with_code(exitWrongStart);
    }

    claimTheTree();
    sortdesk.currentControl = 0;
    loadControlDirectory();
    print_text("\x1b[3H");
    close_files({configFile});
    enterBbsDir();
    if (holdTheBbs()) clearStoppedRun();
}
