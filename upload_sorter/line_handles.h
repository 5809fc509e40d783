// The handles of the listing's stored lines, by stored line number from 1.
//
// The line store gives out the handles 1, 2, 3 ... in storing order, so stored line n
// has handle n until a line finds no room; such a line keeps handle 0 and every later
// line's handle is lower by the lines dropped before it. The table therefore keeps only
// the runs of dropped lines, not a handle per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "line_store.h"

struct LineHandleTable {
    // The handle of stored line n; 0 for a dropped line or a number outside 1 to count().
    LineHandle operator[](std::size_t n) const;
    std::int32_t count() const { return lines; }
    // Empties the table.
    void clear();
    // Records the handle the store gave the next stored line (line count() + 1). When no
    // memory is left even to note a dropped line, that line and every later one count
    // as dropped.
    void append(LineHandle handle);

private:
    struct DroppedRun {
        std::int32_t first;            // the run's first and last stored line
        std::int32_t last;
        std::int32_t droppedThrough;   // lines dropped from line 1 to the run's last
    };
    std::int32_t lines = 0;
    std::vector<DroppedRun> dropped;   // in line order
    std::int32_t droppedFrom = 0;      // not 0: every line from this one on is dropped
};
