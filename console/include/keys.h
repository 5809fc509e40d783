// Key numbers of the console library, one name for each key a program tests.
//
// read_key and read_key_wait give the character code for an ordinary key and minus the
// scan code for an extended key; 0 means no key (none waiting, or the input has ended).
// A program that tests keys by their code alone folds them with folded_key: the sign is
// dropped, so an extended key and the character of its scan code fold alike (Up and "H").
#pragma once

inline constexpr int key_none = 0;

inline constexpr int key_enter = 13, key_esc = 27, key_backspace = 8, key_tab = 9;
inline constexpr int key_up = -72, key_down = -80, key_left = -75, key_right = -77;
inline constexpr int key_pgup = -73, key_pgdn = -81, key_home = -71, key_end = -79;
inline constexpr int key_ins = -82, key_del = -83;
inline constexpr int key_shift_tab = -15;
inline constexpr int key_ctrl_at = -3;   // ASCII 0: Ctrl-@ has scan code 3
inline constexpr int key_alt_c = -46, key_alt_o = -24, key_alt_r = -19;

constexpr int folded_key(int key) { return key < 0 ? -key : key; }

inline constexpr int folded_enter = folded_key(key_enter), folded_esc = folded_key(key_esc);
inline constexpr int folded_up = folded_key(key_up), folded_down = folded_key(key_down);
inline constexpr int folded_left = folded_key(key_left), folded_right = folded_key(key_right);
