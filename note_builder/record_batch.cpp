/*
 * Gathers 80-byte records in one shared string and writes it out at 819 records, 65,520 bytes; a
 * last writeBatch call must follow for the remainder. A failed write leaves the batch and its
 * start position untouched, which lets failedRecordNumber replay it.
 */
#include "record_batch.h"

#include <string>

#include "dosfiles.h"
#include "note_file.h"

namespace {

constexpr std::size_t batchRecords = 819;   // just under 64 KB

std::string batch;
std::int16_t recordsBeforeBatch = 0;   // counted like the screen's count, wrapping at 16 bits
std::uint32_t batchPosition = 1;       // where the batch begins in the file, 1 = first byte

}  // namespace

bool batchRecord(int file, std::string_view record) {
    batch += record;
    if (batch.size() < batchRecords * noteRecordLength) return true;
    return writeBatch(file);
}

bool writeBatch(int file) {
    if (batch.empty()) return true;
    write_bytes(file, batch);
    if (file_error_code() != 0) return false;
    recordsBeforeBatch = static_cast<std::int16_t>(recordsBeforeBatch + batch.size() / noteRecordLength);
    batchPosition += static_cast<std::uint32_t>(batch.size());
    batch.clear();
    return true;
}

// When the replay meets no error, the result is the number of the batch's last record.
std::int16_t failedRecordNumber(int file) {
    seek_file(file, batchPosition);
    std::int16_t number = recordsBeforeBatch;
    for (std::size_t at = 0; at < batch.size(); at += noteRecordLength) {
        ++number;
        write_bytes(file, std::string_view(batch).substr(at, noteRecordLength));
        if (file_error_code() != 0) break;
    }
    return number;
}
