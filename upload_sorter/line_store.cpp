// The description line store (see line_store.h).
//
// The block table grows with the listing; only a failing allocation ends storing (file
// error 7). Besides the records the store keeps, per handle, where its record lies, so
// fetching a line does not walk all the records before it.
#include "line_store.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dosfiles.h"

namespace {

struct RecordPlace {
    std::uint32_t block;
    std::uint16_t offset;
};

std::vector<StoreBlock> blocks;
std::vector<RecordPlace> places;   // by handle; element 0 unused
LineHandle lastHandle = 0;

constexpr int recordHeader = 3;
constexpr std::uint32_t noBlock = std::numeric_limits<std::uint32_t>::max();
constexpr int outOfMemory = 7;

// Where the search for room of each record size starts: a block's free space only
// shrinks, so a block passed over once for a size never has room for it again.
std::array<std::size_t, storeLineLimit + recordHeader + 1> searchFrom{};

// The first block with room for need bytes, or -1.
long firstFit(int need) {
    std::size_t& b = searchFrom[static_cast<std::size_t>(need)];
    while (b < blocks.size() && blocks[b].freeBytes < need) ++b;
    return b < blocks.size() ? static_cast<long>(b) : -1;
}

// Appends a fresh block to the table; false when the system has no memory for it.
bool obtainBlock() {
    auto* address = static_cast<std::uint8_t*>(std::malloc(storeBlockSize));
    if (address == nullptr) return false;
    try {
        blocks.push_back(StoreBlock{address, storeBlockSize});
    } catch (const std::bad_alloc&) {
        std::free(address);
        return false;
    }
    return true;
}

}  // namespace

void storeReset() {
    storeRelease();
    lastHandle = 0;
    places.assign(1, RecordPlace{noBlock, 0});
}

void storeLine(LineHandle& handle, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(storeLineLimit)) text = text.substr(0, storeLineLimit);
    const int length = static_cast<int>(text.size());
    const int need = length + recordHeader;

    if (lastHandle == std::numeric_limits<LineHandle>::max()) {
        note_file_error(outOfMemory);
        return;
    }
    long b = firstFit(need);
    if (b < 0) {
        if (!obtainBlock()) {
            note_file_error(outOfMemory);
            return;
        }
        b = static_cast<long>(blocks.size()) - 1;
    }
    const LineHandle newHandle = lastHandle + 1;
    StoreBlock& block = blocks[static_cast<std::size_t>(b)];
    const int offset = storeBlockSize - block.freeBytes;
    try {
        if (places.size() < newHandle) places.resize(newHandle, RecordPlace{noBlock, 0});
        places.push_back(RecordPlace{static_cast<std::uint32_t>(b), static_cast<std::uint16_t>(offset)});
    } catch (const std::bad_alloc&) {
        note_file_error(outOfMemory);
        return;
    }
    std::uint8_t* record = block.address + offset;
    record[0] = static_cast<std::uint8_t>(newHandle & 0xFF);
    record[1] = static_cast<std::uint8_t>((newHandle >> 8) & 0xFF);
    record[2] = static_cast<std::uint8_t>(length);
    if (length > 0) std::memcpy(record + recordHeader, text.data(), text.size());
    block.freeBytes -= need;
    lastHandle = newHandle;
    handle = newHandle;
}

std::string fetchLine(LineHandle handle) {
    if (blocks.empty() || handle == 0 || handle > lastHandle || handle >= places.size()) return {};
    const RecordPlace place = places[handle];
    if (place.block >= blocks.size()) return {};
    const std::uint8_t* record = blocks[place.block].address + place.offset;
    return std::string(reinterpret_cast<const char*>(record + recordHeader), record[2]);
}

void storeRelease() {
    for (StoreBlock& block : blocks) std::free(block.address);
    blocks.clear();
    blocks.shrink_to_fit();
    searchFrom.fill(0);
    places.clear();
    places.shrink_to_fit();
}

int storeBlockCount() { return static_cast<int>(blocks.size()); }

const StoreBlock& storeBlock(int index) { return blocks[static_cast<std::size_t>(index)]; }
