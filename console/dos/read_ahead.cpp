/*
 * Keeps one block buffer per numbered file, so that reads are served from memory while the host
 * position runs ahead. fill_read_ahead loads a block, read_ahead shows its unread part and
 * consume_read_ahead moves past it. The give-back functions seek the host position back over
 * unread bytes; forget_read_ahead drops them without a seek. read_ahead_opened must run at each
 * open, because nothing else clears a slot's file identity.
 */
#include "read_ahead.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "numbered_files.h"

namespace {

constexpr std::size_t block_size = 65536;

struct Slot {
    std::vector<char> buffer;
    std::size_t pos = 0, len = 0;
    LineEnd lineEnd = LineEnd::undecided;
    // The host file, found at the first need (0/0: not yet).
    dev_t device = 0;
    ino_t inode = 0;
};

// Indexed by the file number itself, so element 0 stays unused.
std::array<Slot, file_slots + 1> slots;

Slot* slotOf(int file_number) {
    return file_number >= 1 && file_number <= file_slots
               ? &slots[static_cast<std::size_t>(file_number)]
               : nullptr;
}

// A found identity is kept until read_ahead_opened resets the slot.
bool identify(Slot& slot, int descriptor) {
    if (slot.inode != 0 || slot.device != 0) return true;
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return false;
    slot.device = info.st_dev;
    slot.inode = info.st_ino;
    return true;
}

void giveBack(Slot& slot, int descriptor) {
    // With 65536 bytes read from offset 0 and 100 consumed, the seek is -65436 and the host
    // position lands on 100.
    if (slot.len > slot.pos && descriptor >= 0)
        lseek(descriptor, -static_cast<off_t>(slot.len - slot.pos), SEEK_CUR);
    slot.pos = slot.len = 0;
}

}  // namespace

ReadAhead read_ahead(int file_number) {
    Slot* slot = slotOf(file_number);
    if (slot == nullptr || slot->pos == slot->len) return {nullptr, 0};
    return {slot->buffer.data() + slot->pos, slot->len - slot->pos};
}

void consume_read_ahead(int file_number, std::size_t count) {
    Slot* slot = slotOf(file_number);
    if (slot != nullptr) slot->pos += count;
}

long fill_read_ahead(int file_number) {
    Slot* slot = slotOf(file_number);
    int fd = numbered_descriptor(file_number);
    if (slot == nullptr || fd < 0) return 0;
    if (slot->buffer.size() < block_size) slot->buffer.resize(block_size);
    // Emptied before the read, so an end of file or an error leaves nothing held.
    slot->pos = slot->len = 0;
    long got = read_some(fd, slot->buffer.data(), block_size);
    if (got > 0) {
        slot->len = static_cast<std::size_t>(got);
        identify(*slot, fd);
    }
    return got;
}

void give_back_read_ahead(int file_number) {
    Slot* slot = slotOf(file_number);
    if (slot != nullptr) giveBack(*slot, numbered_descriptor(file_number));
}

void give_back_same_file(int file_number) {
    Slot* writer = slotOf(file_number);
    if (writer == nullptr) return;
    bool othersHold = false;
    for (int other = 1; other <= file_slots; ++other) {
        const Slot& slot = slots[static_cast<std::size_t>(other)];
        othersHold = othersHold || (other != file_number && slot.len > slot.pos);
    }
    // Without unread bytes in another slot no position needs putting back, and the fstat is
    // spared.
    if (!othersHold) return;
    int fd = numbered_descriptor(file_number);
    // When the written file cannot be identified, every slot gives back, this one included.
    if (fd < 0 || !identify(*writer, fd)) return give_back_all_read_ahead();
    for (int other = 1; other <= file_slots; ++other) {
        Slot& slot = slots[static_cast<std::size_t>(other)];
        if (other != file_number && slot.device == writer->device && slot.inode == writer->inode)
            giveBack(slot, numbered_descriptor(other));
    }
}

void give_back_all_read_ahead() {
    for (int number = 1; number <= file_slots; ++number) give_back_read_ahead(number);
}

void forget_read_ahead(int file_number) {
    Slot* slot = slotOf(file_number);
    if (slot != nullptr) slot->pos = slot->len = 0;
}

void read_ahead_opened(int file_number) {
    Slot* slot = slotOf(file_number);
    if (slot == nullptr) return;
    *slot = Slot{std::move(slot->buffer)};
    // The slot is already reset here, so identify looks at the new descriptor, not at the file
    // this number had before.
    give_back_same_file(file_number);
}

LineEnd line_end(int file_number) {
    Slot* slot = slotOf(file_number);
    return slot != nullptr ? slot->lineEnd : LineEnd::undecided;
}

void set_line_end(int file_number, LineEnd end) {
    Slot* slot = slotOf(file_number);
    if (slot != nullptr) slot->lineEnd = end;
}
