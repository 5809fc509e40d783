#include "flow_text.h"

#include "renderer.h"
#include "terminal_style.h"

namespace {

void colours(FlowText& flow, int attribute) {
    // On a terminal without colours many attributes look alike.
    std::string sgr = flow_sgr(attribute);
    if (flow.attribute != attribute && (flow.attribute < 0 || sgr != flow_sgr(flow.attribute)))
        flow.bytes += sgr;
    flow.attribute = attribute;
}

void move(FlowText& flow, int cells, char final) {
    if (cells > 0) flow.bytes += "\x1b[" + std::to_string(cells) + final;
}

// Cursor moves and erases a terminal without cursor addressing (dumb) cannot carry out.
bool placesCursor(const FlowStep& step) {
    switch (step.kind) {
    case FlowStep::up: case FlowStep::down: case FlowStep::right: case FlowStep::left:
    case FlowStep::erase_line: case FlowStep::save_cursor: case FlowStep::restore_cursor:
        return true;
    default:
        return false;
    }
}

}  // namespace

void flow_compose(FlowText& flow, const FlowStep& step) {
    if (!terminal_style().cursor_addressing && placesCursor(step)) return;
    // Just past the last column the terminal's cursor still stands on it, waiting to
    // wrap: a step back first for the operations that act on the cursor's cell.
    const char* back = step.at_margin ? "\b" : "";
    switch (step.kind) {
    case FlowStep::glyph:
        if (step.at_margin) flow.bytes += "\r\n";
        colours(flow, step.attribute);
        append_glyph(flow.bytes, static_cast<std::uint8_t>(step.value));
        break;
    case FlowStep::carriage_return: flow.bytes += '\r'; break;
    case FlowStep::line_feed: flow.bytes += '\n'; break;
    case FlowStep::backspace: flow.bytes += std::string(back) + "\b"; break;
    case FlowStep::up: move(flow, step.value, 'A'); break;
    case FlowStep::down: move(flow, step.value, 'B'); break;
    case FlowStep::right:
        flow.bytes += back;
        move(flow, step.value, 'C');
        break;
    case FlowStep::left:
        flow.bytes += back;
        move(flow, step.value, 'D');
        break;
    case FlowStep::erase_line:
        colours(flow, step.attribute);
        flow.bytes += back;
        flow.bytes += step.value == 0 ? "\x1b[K" : step.value == 1 ? "\x1b[1K" : "\x1b[2K";
        if (step.at_margin) flow.bytes += "\x1b[C";
        break;
    case FlowStep::save_cursor: flow.bytes += "\x1b" "7"; break;
    case FlowStep::restore_cursor:
        flow.bytes += "\x1b" "8";
        flow.attribute = -1;  // the terminal may bring back other colours with the cursor
        break;
    }
}
