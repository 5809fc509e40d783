// The ANSI interpreter over arbitrary bytes, in pieces, with and without the flow text;
// then the renderer's bytes for the cells. After every piece: the cursor inside the
// screen, the flow text and the renderer's output made only of their own sequences,
// controls and UTF-8 glyphs (no byte of the input passes through raw), and the
// renderer's output, played on a small model terminal, shows exactly the cells and the
// cursor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_interpreter.h"
#include "cell_screen.h"
#include "cp437.h"
#include "flow_text.h"
#include "fuzz_support.h"
#include "renderer.h"
#include "terminal_style.h"

namespace {

// Decodes one UTF-8 character at i; -1 when malformed. Advances i.
long decodeUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : -1;
    if (extra < 0) return -1;
    long c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : (b & 0x0F);
    for (int k = 1; k <= extra; ++k) {
        if (i + static_cast<std::size_t>(k) >= s.size()) return -1;
        auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((n & 0xC0) != 0x80) return -1;
        c = (c << 6) | (n & 0x3F);
    }
    if ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800)) return -1;
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

// Checks that out holds only ESC sequences of the form ESC [ params [intermediate] final
// (final among `finals`), ESC 7 / ESC 8 when allowed, the given control bytes, and
// printable UTF-8 characters (no C0, DEL or C1 code points).
void checkComposed(std::string_view out, std::string_view finals, std::string_view controls,
                   bool saveRestore, bool intermediates, const char* what) {
    std::size_t i = 0;
    while (i < out.size()) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) {
            if (i + 1 >= out.size()) fuzz_fail(what);
            if (saveRestore && (out[i + 1] == '7' || out[i + 1] == '8')) {
                i += 2;
                continue;
            }
            if (out[i + 1] != '[') fuzz_fail(what);
            i += 2;
            while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';' || out[i] == '?')) ++i;
            if (intermediates && i < out.size() && out[i] == ' ') ++i;
            if (i >= out.size() || finals.find(out[i]) == std::string_view::npos) fuzz_fail(what);
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f) {
            if (controls.find(static_cast<char>(b)) == std::string_view::npos) fuzz_fail(what);
            ++i;
            continue;
        }
        long c = decodeUtf8(out, i);
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) fuzz_fail(what);  // malformed (-1) too
    }
}

// A small terminal that plays what the renderer sends.
struct ModelTerminal {
    long glyph[screen_rows][screen_columns];
    int attribute[screen_rows][screen_columns];
    int row = 1, column = 1, colours = 0x07;
    bool visible = true, block = false, shapeKnown = false, visibleKnown = false;

    void clear() {
        for (auto& r : glyph) std::fill(std::begin(r), std::end(r), -1L);
        for (auto& r : attribute) std::fill(std::begin(r), std::end(r), -1);
    }

    // Erases fill with blanks in the current colours.
    void erase(int r, int from, int to) {
        for (int c = from; c <= std::min(to, screen_columns); ++c) {
            glyph[r - 1][c - 1] = ' ';
            attribute[r - 1][c - 1] = colours;
        }
    }

    void sgr(const int* p, int n) {
        if (n == 0) colours = 0x07;
        for (int k = 0; k < n; ++k) {
            int v = p[k];
            static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            if (v == 0) colours = 0x07;
            else if (v == 5) colours |= 0x80;
            else if (v == 25) colours &= ~0x80;
            else if (v == 22) continue;  // bold off: the bright colours are set as 90-97
            else if (v >= 30 && v <= 37) colours = (colours & ~0x0F) | pc[v - 30];
            else if (v >= 90 && v <= 97) colours = (colours & ~0x0F) | pc[v - 90] | 8;
            else if (v >= 40 && v <= 47) colours = (colours & ~0x70) | (pc[v - 40] << 4);
            else fuzz_fail("renderer: an SGR parameter it never sends");
        }
    }

    void play(std::string_view out) {
        std::size_t i = 0;
        while (i < out.size()) {
            char b = out[i];
            if (b == '\x1b') {
                i += 2;
                bool question = false;
                if (i < out.size() && out[i] == '?') question = true, ++i;
                int p[16] = {};
                int n = 0;
                bool started = false;
                while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';')) {
                    if (out[i] == ';') {
                        if (!started && n < 16) ++n;
                        started = false;
                    } else {
                        if (!started) {
                            if (n >= 16) fuzz_fail("renderer: too many parameters");
                            ++n;
                            started = true;
                        }
                        p[n - 1] = std::min(100000, p[n - 1] * 10 + (out[i] - '0'));
                    }
                    ++i;
                }
                bool space = i < out.size() && out[i] == ' ';
                if (space) ++i;
                char final = out[i++];
                if (question) {
                    if (n != 1 || p[0] != 25) fuzz_fail("renderer: an unknown private mode");
                    visible = final == 'h';
                    visibleKnown = true;
                } else if (space) {
                    if (final != 'q' || (p[0] != 2 && p[0] != 4)) fuzz_fail("renderer: an unknown cursor shape");
                    block = p[0] == 2;
                    shapeKnown = true;
                } else if (final == 'H') {
                    row = n >= 1 && p[0] > 0 ? p[0] : 1;
                    column = n >= 2 && p[1] > 0 ? p[1] : 1;
                } else if (final == 'C') {
                    column += n >= 1 && p[0] > 0 ? p[0] : 1;
                } else if (final == 'J') {
                    if (p[0] != 2) fuzz_fail("renderer: a partial erase");
                    for (int r = 1; r <= screen_rows; ++r) erase(r, 1, screen_columns);
                } else if (final == 'X') {
                    erase(row, column, column + (n >= 1 && p[0] > 0 ? p[0] : 1) - 1);
                } else if (final == 'm') {
                    sgr(p, n);
                } else {
                    fuzz_fail("renderer: an unexpected sequence");
                }
                if (row < 1 || row > screen_rows || column < 1 || column > screen_columns + 1)
                    fuzz_fail("renderer: the cursor left the terminal");
                continue;
            }
            if (b == '\r') {
                column = 1;
                ++i;
                continue;
            }
            if (b == '\n') {
                if (++row > screen_rows) fuzz_fail("renderer: a line feed that scrolls");
                ++i;
                continue;
            }
            long c = decodeUtf8(out, i);
            if (c < 0) fuzz_fail("renderer: malformed UTF-8");
            if (column > screen_columns) fuzz_fail("renderer: a glyph written past the last column");
            glyph[row - 1][column - 1] = c;
            attribute[row - 1][column - 1] = colours;
            ++column;
        }
    }
};

ModelTerminal terminal;

void checkCursor() {
    const CursorState& cursor = screen_cursor();
    if (cursor.row < 1 || cursor.row > screen_rows || cursor.column < 1 || cursor.column > screen_columns + 1)
        fuzz_fail("the cursor left the screen");
    if (ansi_attribute() < 0 || ansi_attribute() > 0xFF) fuzz_fail("attribute out of range");
}

void checkDrawing() {
    const CursorState& cursor = screen_cursor();
    std::string out;
    renderer_compose(out);
    checkComposed(out, "CHJXmqhl", "\r\n", false, true, "renderer: a byte outside its own sequences");
    terminal.play(out);
    for (int r = 1; r <= screen_rows; ++r)
        for (int c = 1; c <= screen_columns; ++c) {
            const Cell& cell = screen_cell(r, c);
            if (terminal.glyph[r - 1][c - 1] != static_cast<long>(cp437_to_unicode(cell.character)))
                fuzz_fail("renderer: a cell shows another glyph");
            // A blank shows only its background.
            int mask = cp437_to_unicode(cell.character) == ' ' ? 0x70 : 0xFF;
            if (terminal.attribute[r - 1][c - 1] < 0 ||
                (terminal.attribute[r - 1][c - 1] & mask) != (cell.attribute & mask))
                fuzz_fail("renderer: a cell shows other colours");
        }
    if (cursor.visible) {
        if (!terminal.visibleKnown || !terminal.visible) fuzz_fail("renderer: the cursor is not shown");
        if (terminal.row != cursor.row || terminal.column != std::min(cursor.column, screen_columns))
            fuzz_fail("renderer: the cursor is elsewhere");
        if (!terminal.shapeKnown || terminal.block != cursor_is_block()) fuzz_fail("renderer: wrong cursor shape");
    } else if (terminal.visibleKnown && terminal.visible) {
        fuzz_fail("renderer: a hidden cursor is shown");
    }
}

// The flow text as the terminal composes it, until the screen is taken over.
FlowText flow;
bool tookOver = false;

void flowStep(const FlowStep& step) {
    if (!tookOver) flow_compose(flow, step);
}
void flowBell() {
    if (!tookOver) flow.bytes += '\a';
}
void flowTakeOver() { tookOver = true; }
const AnsiSink flowSink{flowStep, flowBell, flowTakeOver};

// Glyphs that nothing reports are put a run at a time: the same bytes without the flow
// text leave the same cells and cursor.
void checkSameWithoutFlow(std::string_view data, std::size_t piece) {
    std::vector<Cell> withFlow(std::begin(screen_cells), std::end(screen_cells));
    const CursorState cursor = screen_cursor();
    const int attribute = ansi_attribute();
    reset_screen_model();
    ansi_reset();
    for (std::size_t at = 0; at < data.size(); at += piece) ansi_write(data.substr(at, piece));
    for (std::size_t k = 0; k < withFlow.size(); ++k)
        if (screen_cells[k].character != withFlow[k].character || screen_cells[k].attribute != withFlow[k].attribute)
            fuzz_fail("a cell differs without the flow text");
    if (screen_cursor().row != cursor.row || screen_cursor().column != cursor.column || ansi_attribute() != attribute)
        fuzz_fail("the cursor differs without the flow text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz_start();
    if (size == 0) return 0;
    // First byte: bit 0 composes the flow text; the rest sets the piece length.
    const bool withFlow = bytes[0] & 1;
    const std::size_t piece = 1 + (bytes[0] >> 1);
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    reset_screen_model();
    ansi_reset();
    terminal_style() = TerminalStyle{};  // the model terminal has every feature, whatever TERM says
    renderer_resize(screen_rows, screen_columns);
    renderer_invalidate();
    terminal = ModelTerminal{};
    terminal.clear();

    // The drawing is checked at about 8 points of the run (each check draws and
    // compares every cell), the cursor and the flow text after every piece.
    flow = FlowText{};
    tookOver = false;
    const std::size_t pieces = (data.size() + piece - 1) / piece;
    const std::size_t stride = std::max<std::size_t>(1, pieces / 8);
    std::size_t index = 0;
    for (std::size_t at = 0; at < data.size(); at += piece, ++index) {
        const std::string_view part = data.substr(at, piece);
        const std::size_t before = flow.bytes.size();
        ansi_write(part, withFlow ? &flowSink : nullptr);
        if (withFlow)
            checkComposed(std::string_view(flow.bytes).substr(before), "ABCDKm", "\r\n\b\a", true, false,
                          "flow text: a byte outside its own sequences");
        checkCursor();
        if (index % stride == 0) checkDrawing();
    }
    checkCursor();
    checkDrawing();
    if (withFlow) checkSameWithoutFlow(data, piece);
    return 0;
}
