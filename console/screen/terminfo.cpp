/*
 * Looks a terminal up by name in the terminfo database and reduces its entry to a plain struct.
 * setupterm makes the entry the library's current terminal, which the tigetstr, tigetflag and
 * tigetnum lookups then read, so the helpers belong between setupterm and del_curterm. Strings are
 * copied out, without padding, before the entry is released.
 */
#include "terminfo.h"

#include <algorithm>
#include <string_view>

#include <term.h>  // last: it defines a macro for every capability's name

namespace {

bool has(const char* capability) {
    const char* value = tigetstr(capability);
    // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
    // capability; neither may be read as text.
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

std::string text(const char* capability) {
    if (!has(capability)) return {};
    std::string out;
    // Padding ($<5>) is for terminals on slow lines: no terminal of today needs it.
    for (std::string_view value = tigetstr(capability); !value.empty();) {
        if (value.starts_with("$<") && value.find('>') != std::string_view::npos) {
            value.remove_prefix(value.find('>') + 1);
            continue;
        }
        out += value.front();
        value.remove_prefix(1);
    }
    return out;
}

}  // namespace

TerminfoEntry read_terminfo(const char* name) {
    TerminfoEntry entry;
    if (name == nullptr || *name == '\0') return entry;
    int status = 0;
    // Given a status pointer, setupterm returns an error instead of printing a message and ending
    // the program.
    if (setupterm(name, -1, &status) != 0) return entry;
    entry.found = true;
    entry.ansi_cursor = text("cup").starts_with("\x1b[");
    entry.erase_characters = has("ech");
    entry.back_colour_erase = tigetflag("bce") > 0;
    entry.colours = has("setaf") && has("setab") ? std::max(0, tigetnum("colors")) : 0;
    if (has("smcup") && has("rmcup")) {
        entry.enter_alternate = text("smcup");
        entry.leave_alternate = text("rmcup");
    }
    entry.cursor_visibility = has("civis") && has("cnorm");
    entry.cursor_shape = has("Ss");
    entry.wrap_mode = has("smam") && has("rmam");
    entry.eat_newline = tigetflag("xenl") > 0 || tigetflag("am") <= 0;
    entry.xterm_extensions = tigetflag("XT") > 0;
    entry.reset_attributes = has("sgr0");
    entry.bold = has("bold");
    entry.reverse = has("rev");
    entry.underline = has("smul");
    entry.blink = has("blink");
    del_curterm(cur_term);
    return entry;
}
