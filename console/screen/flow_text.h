// Printed text repeated in the terminal's ordinary flow (line-wise output that is not a
// full-screen takeover): glyphs as the terminal shows them, colours set in full from
// the terminal's own default, moves kept relative.
#pragma once

#include <string>

#include "ansi_interpreter.h"

struct FlowText {
    std::string bytes;        // composed, not yet written
    int attribute = 0x07;     // colours last selected; -1 unknown
};

void flow_compose(FlowText& flow, const FlowStep& step);
