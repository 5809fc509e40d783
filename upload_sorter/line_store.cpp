// The description line store (see line_store.h).
//
// The block table grows with the listing; only a failing allocation, or a table of
// storeBlockLimit blocks, ends storing (file error 7). Besides the records the store
// keeps, per handle, where its record lies (4 bytes: block number and offset in one),
// so fetching a line does not walk all the records before it. Those places are kept in
// chunks of a fixed size, so the table grows without ever being copied.
#include "line_store.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "dosfiles.h"

namespace {

// Where a record lies: block number * storeBlockSize + offset in the block.
using RecordPlace = std::uint32_t;
constexpr std::size_t placesPerChunk = 16384;
using PlaceChunk = std::unique_ptr<RecordPlace[]>;
constexpr RecordPlace noPlace = std::numeric_limits<RecordPlace>::max();

std::vector<StoreBlock> blocks;
std::vector<PlaceChunk> placeChunks;   // place of handle h: chunk h / placesPerChunk
LineHandle lastHandle = 0;

constexpr int recordHeader = 3;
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

// Appends a fresh block to the table; false when the table is full or the system has
// no memory for it.
bool obtainBlock() {
    if (blocks.size() >= static_cast<std::size_t>(storeBlockLimit)) return false;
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

// The slot for the place of handle, its chunk obtained when it is the first; nullptr
// when the system has no memory for that.
RecordPlace* placeSlot(LineHandle handle) {
    const std::size_t chunk = handle / placesPerChunk;
    try {
        if (placeChunks.size() <= chunk) placeChunks.resize(chunk + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    PlaceChunk& places = placeChunks[chunk];
    if (!places) {
        places.reset(new (std::nothrow) RecordPlace[placesPerChunk]);
        if (!places) return nullptr;
        std::fill_n(places.get(), placesPerChunk, noPlace);
    }
    return &places[handle % placesPerChunk];
}

}  // namespace

void storeReset() {
    storeRelease();
    lastHandle = 0;
}

void storeLine(LineHandle& handle, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(storeLineLimit)) text = text.substr(0, storeLineLimit);
    const int length = static_cast<int>(text.size());
    const int need = length + recordHeader;

    if (lastHandle == std::numeric_limits<LineHandle>::max()) {
        note_file_error(outOfMemory);
        return;
    }
    const LineHandle newHandle = lastHandle + 1;
    RecordPlace* place = placeSlot(newHandle);
    long b = firstFit(need);
    if (b < 0 && place != nullptr && obtainBlock()) b = static_cast<long>(blocks.size()) - 1;
    if (place == nullptr || b < 0) {
        note_file_error(outOfMemory);
        return;
    }
    StoreBlock& block = blocks[static_cast<std::size_t>(b)];
    const int offset = storeBlockSize - block.freeBytes;
    *place = static_cast<RecordPlace>(b) * storeBlockSize + static_cast<RecordPlace>(offset);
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
    if (blocks.empty() || handle == 0 || handle > lastHandle) return {};
    const std::size_t chunk = handle / placesPerChunk;
    if (chunk >= placeChunks.size() || !placeChunks[chunk]) return {};
    const RecordPlace place = placeChunks[chunk][handle % placesPerChunk];
    if (place == noPlace) return {};
    const std::size_t b = place / storeBlockSize;
    if (b >= blocks.size()) return {};
    const std::uint8_t* record = blocks[b].address + place % storeBlockSize;
    return std::string(reinterpret_cast<const char*>(record + recordHeader), record[2]);
}

void storeRelease() {
    for (StoreBlock& block : blocks) std::free(block.address);
    blocks.clear();
    blocks.shrink_to_fit();
    searchFrom.fill(0);
    placeChunks.clear();
    placeChunks.shrink_to_fit();
}

int storeBlockCount() { return static_cast<int>(blocks.size()); }

const StoreBlock& storeBlock(int index) { return blocks[static_cast<std::size_t>(index)]; }
