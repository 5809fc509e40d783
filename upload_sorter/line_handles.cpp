// The handles of the stored lines, kept as the runs of dropped lines (see line_handles.h).
#include "line_handles.h"

#include <algorithm>
#include <new>

LineHandle LineHandleTable::operator[](std::size_t n) const {
    if (n < 1 || n > static_cast<std::size_t>(lines)) return 0;
    const auto line = static_cast<std::int32_t>(n);
    if (droppedFrom != 0 && line >= droppedFrom) return 0;
    auto after = std::upper_bound(dropped.begin(), dropped.end(), line,
                                  [](std::int32_t l, const DroppedRun& run) { return l < run.first; });
    if (after == dropped.begin()) return static_cast<LineHandle>(line);
    const DroppedRun& run = *(after - 1);
    return line <= run.last ? 0 : static_cast<LineHandle>(line - run.droppedThrough);
}

void LineHandleTable::clear() {
    lines = 0;
    std::vector<DroppedRun>().swap(dropped);
    droppedFrom = 0;
}

void LineHandleTable::append(LineHandle handle) {
    const std::int32_t line = ++lines;
    if (droppedFrom != 0) return;
    const std::int32_t droppedSoFar = dropped.empty() ? 0 : dropped.back().droppedThrough;
    // Only the handle the store gives next is taken; any other reads as dropped.
    if (handle != 0 && handle == static_cast<LineHandle>(line - droppedSoFar)) return;
    if (!dropped.empty() && dropped.back().last == line - 1) {
        ++dropped.back().last;
        ++dropped.back().droppedThrough;
        return;
    }
    try {
        dropped.push_back(DroppedRun{line, line, droppedSoFar + 1});
    } catch (const std::bad_alloc&) {
        droppedFrom = line;
    }
}
