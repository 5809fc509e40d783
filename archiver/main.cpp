// pkzip: sets the archive comment of one ZIP archive.
//
//   pkzip -z [-k] archive < comment
//
// -z  the comment is standard input, up to its end or a Ctrl-Z (at most 65,535 bytes,
//     never holding the end record's signature)
// -k  the archive keeps its file date and time
//
// Exit code 0 when the comment is set, 1 when the archive could not be changed, 2 for a
// command line or comment that is refused.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "archive_file.h"
#include "dosfiles.h"
#include "zip_end_record.h"
#include "zip_records.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"pkzip", "usage: pkzip -z [-k] archive < comment",
    "Sets the archive comment of one ZIP archive: -z the comment is standard input, up\n"
    "to its end or a Ctrl-Z (at most 65,535 bytes); -k the archive keeps its date and\n"
    "time. Called by ARCNOTES's batch lines. See man marshlight-pkzip.\n",
    true};

constexpr char ctrlZ = '\x1A';

bool setComment = false;
bool keepDateTime = false;
std::string archiveName;

[[noreturn]] void refuse(const std::string& message, int exitCode) {
    std::fprintf(stderr, "pkzip: %s\n", message.c_str());
    std::exit(exitCode);
}

void readOptions(int argc, char** argv) {
    const std::string usage = "usage: pkzip -z [-k] archive < comment";
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.size() > 1 && argument[0] == '-') {
            for (char letter : argument.substr(1)) {
                if (letter == 'z' || letter == 'Z') setComment = true;
                else if (letter == 'k' || letter == 'K') keepDateTime = true;
                else refuse(std::string("option -") + letter +
                            " is not supported (only -z and -k are); " + usage, 2);
            }
        } else if (archiveName.empty()) {
            archiveName = argument;
        } else {
            refuse("this pkzip does not add files to archives; " + usage, 2);
        }
    }
    if (archiveName.empty()) refuse("no archive named; " + usage, 2);
    if (!setComment) refuse("nothing to do without -z; " + usage, 2);
}

// Standard input up to its end or the first Ctrl-Z.
std::string readComment() {
    std::string comment;
    char block[4096];
    while (true) {
        ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) refuse("the comment cannot be read from standard input", 2);
        if (got == 0) break;
        std::string_view piece(block, static_cast<std::size_t>(got));
        std::size_t end = piece.find(ctrlZ);
        comment.append(piece.substr(0, end));
        if (comment.size() > zipLongestComment) refuse("the comment is longer than 65,535 bytes", 2);
        if (end != std::string_view::npos) break;
    }
    if (holdsZipEndSignature(comment))
        refuse("the comment holds the end-of-archive signature PK 05 06, which makes some "
               "readers reject the archive", 2);
    return comment;
}

// The end record with the new comment: its fixed part, the comment's length, the comment.
std::string newEnd(const EndRecord& end, const std::string& comment) {
    std::string tail = end.fixedPart;
    tail += static_cast<char>(comment.size() & 0xFF);
    tail += static_cast<char>(comment.size() >> 8);
    return tail + comment;
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    readOptions(argc, argv);
    // As root, pkzip works as the user whose archive this is (or refuses).
    if (work_as_owner(archiveName) != 0) refuse(owner_refusal(), 1);
    std::string comment = readComment();

    ArchiveFile file;
    EndRecord end;
    std::string problem;
    if (!openArchive(archiveName, file, problem) ||
        !readEndRecord(file.fd, static_cast<std::uint64_t>(file.status.st_size), end, problem) ||
        !replaceArchive(file, end.offset, newEnd(end, comment), keepDateTime, problem))
        refuse(archiveName + ": " + problem, 1);
    std::printf("pkzip: %s: comment set\n", archiveName.c_str());
    return 0;
}
