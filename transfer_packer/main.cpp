// XFERTRIM: packs the private file transfer data file priv.dat, dropping the records
// marked deleted ("*" at position 85 of a 95-byte record). The kept records go to
// priv.@@@, which replaces priv.dat in one step once it is complete and on disk, so
// there is never a moment without a priv.dat, and a failed pack leaves it as it was.
#include <cstdint>
#include <string>

#include "dosfiles.h"
#include "screen.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"XFERTRIM", "usage: XFERTRIM",
    "Packs the private transfer data file priv.dat of the current directory, dropping\n"
    "the 95-byte records marked deleted ('*' at position 85). priv.dat is replaced only\n"
    "once the packed copy is complete. See man XFERTRIM.\n",
    false};

const std::string esc = "\x1b";
const std::string dataName = "priv.dat";
const std::string packedName = "priv.@@@";
constexpr int dataFile = 1;
constexpr int packedFile = 2;
constexpr int recordLength = 95;
constexpr std::size_t markOffset = 84;   // character position 85
constexpr char deletedMark = '*';
constexpr std::int32_t tooLargeToMeasure = INT32_MAX;

std::string record(recordLength, ' ');
std::int32_t recordCount = 0;   // 32 bits: more than 32,767 records are packed whole
bool packedWriteFailed = false;
bool dataReadFailed = false;

std::string dosErrorWords(int code) {
    std::string words = file_error_words(code);
    return words.empty() ? "DOS error " + number_text(code) : words;
}

void showTitle() {
    clear_screen(-1);
    locate(10, 13);
    print_line(esc + "[1;36;40mMarshlight Private File Transfer Data File Pack Utility");
    locate(13, 30);
    print_text(esc + "[1;33mStandby.... Working!");
}

// The reason the pack stopped (under 80 characters), centred on row 15 where "All
// Done!" would stand, and on standard error at the end; ends the program with exit code 1.
[[noreturn]] void stopWith(const std::string& problem) {
    int column = problem.size() < 80 ? static_cast<int>((80 - problem.size()) / 2) + 1 : 1;
    locate(15, column);
    print_line(esc + "[1;31m" + problem + esc + "[0;1;37m");
    report_at_end(problem);
    end_with_code(1);
}

// As root, the run works as the user whose priv.dat this is (or refuses): see
// work_as_owner.
void workAsOwner() {
    for (const std::string& name : {dataName, packedName})
        if (work_as_owner(name) != 0) {
            report_at_end(owner_refusal());
            stopWith(owner_refusal());
        }
}

// One run at a time: two runs packing the same priv.dat would each install the other's
// half-written priv.@@@.
void holdPrivDat() {
    if (lock_for_run(dataName) == 0) stopWith("priv.dat left unchanged: another XFERTRIM is packing it");
}

const std::string damagedMessage = "priv.dat damaged by a disk error: the packed file is kept in priv.@@@";

// A run stopped in the middle of rewriting a priv.dat of several names (a disk error, a
// power loss) left the whole packed file in priv.@@@: that rewrite is finished first.
void finishStoppedRewrite() {
    if (unfinished_replace(packedName) == 0) return;
    replace_file(packedName, dataName);
    if (error_pending()) stopWith(damagedMessage);
}

void openFiles() {
    open_file(dataName, dataFile, 0, mode_binary);
    if (file_error_code() != 0)
        stopWith("priv.dat left unchanged: cannot open it to read and write (" +
                 dosErrorWords(file_error_code()) + ")");
    record.assign(recordLength, ' ');
    // An old priv.@@@ goes first: should it be a link to priv.dat, truncating it in place
    // would empty priv.dat itself.
    if (file_exists(packedName)) delete_files(packedName);
    guard_work_file(packedName);
    open_file(packedName, packedFile, 0, mode_output);
    if (file_error_code() != 0) {
        std::string reason = dosErrorWords(file_error_code());
        close_files({dataFile});
        stopWith("priv.dat left unchanged: cannot create priv.@@@ (" + reason + ")");
    }
}

void countRecords() {
    std::int32_t length = file_length(dataFile);
    if (length == tooLargeToMeasure) {
        close_files({dataFile});
        close_files({packedFile});
        delete_files(packedName);
        stopWith("priv.dat left unchanged: too large to pack");
    }
    recordCount = length / recordLength;
}

void packRecords() {
    for (std::int32_t number = 1; number <= recordCount; ++number) {
        read_bytes(dataFile, record, recordLength);
        if (file_error_code() != 0) {
            dataReadFailed = true;
            return;
        }
        if (record[markOffset] == deletedMark) continue;
        select_output(packedFile);
        print_text(record);
        if (file_error_code() != 0) packedWriteFailed = true;
        end_output();
        if (packedWriteFailed) return;
    }
}

void closeFiles() {
    close_files({dataFile});
    close_files({packedFile});
    if (file_error_code() != 0) packedWriteFailed = true;
}

void replaceDataFile() {
    if (packedWriteFailed || dataReadFailed) {
        delete_files(packedName);
        stopWith(packedWriteFailed ? "priv.dat left unchanged: writing priv.@@@ failed (disk full?)"
                                   : "priv.dat left unchanged: it cannot be read");
    }
    replace_file(packedName, dataName);
    if (tool_error_number() == tool_target_unfinished) stopWith(damagedMessage);
    if (error_pending()) {
        delete_files(packedName);
        stopWith("priv.dat left unchanged: it cannot be replaced");
    }
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    showTitle();
    workAsOwner();
    holdPrivDat();
    // A run killed while it replaced a priv.dat linked to another file system left a
    // copy's work file under the packer's mark beside the file the link leads to.
    mark_copy_work_files("XFTRIM");
    remove_replace_leftovers("priv.dat", "XFTRIM");
    finishStoppedRewrite();
    openFiles();
    countRecords();
    packRecords();
    closeFiles();
    replaceDataFile();
    locate(15, 35);
    print_line(esc + "[1;32mAll Done!" + esc + "[0;1;37m");
    end_program();
}
