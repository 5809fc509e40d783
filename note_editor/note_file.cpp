/*
 * Turns record indexes into 1-based byte positions and moves 80-byte records through numbered
 * files. Reading and writing both seek first, so they can be called in any order.
 */
#include "note_file.h"

#include <algorithm>

#include "dosfiles.h"

namespace {

// Index 2 gives 2 * 80 + 1 = 161.
std::uint32_t recordPosition(int index) {
    return static_cast<std::uint32_t>(index) * noteRecordLength + 1;
}

}  // namespace

std::string noteRecordFromLine(std::string_view line) {
    std::string record(noteRecordLength, ' ');
    record.replace(0, std::min<std::size_t>(line.size(), noteRecordLength),
                   line.substr(0, noteRecordLength));
    return record;
}

std::int16_t noteRecordCount(int fileNumber) {
    std::int32_t records = file_length(fileNumber) / noteRecordLength;
    // The clamp comes before the cast: 2,800,000 bytes are 35,000 records, which would turn
    // negative in 16 bits but give 32,767 here.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(records, 0, noteRecordLimit));
}

void readNoteRecord(int fileNumber, int index, std::string& record) {
    record.assign(noteRecordLength, ' ');
    seek_file(fileNumber, recordPosition(index));
    read_bytes(fileNumber, record, noteRecordLength);
}

bool writeNoteRecord(int fileNumber, int index, std::string_view record) {
    seek_file(fileNumber, recordPosition(index));
    if (file_error_code() != 0) return false;
    write_bytes(fileNumber, record.substr(0, noteRecordLength), noteRecordLength);
    return file_error_code() == 0;
}
