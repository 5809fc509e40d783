// The PC's colour numbers against a terminal's ANSI colour numbers. The PC counts
// blue 1, green 2, red 4; ANSI counts red 1, green 2, blue 4: one table turns either
// into the other.
#pragma once

namespace pc_colours_detail {
inline constexpr int swapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

// Colour 0-7 both ways.
constexpr int ansi_colour_of_pc(int pc) { return pc_colours_detail::swapped[pc & 7]; }
constexpr int pc_colour_of_ansi(int ansi) { return pc_colours_detail::swapped[ansi & 7]; }
