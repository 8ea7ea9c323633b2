/*
 * Converts boards between text pictures, Grid<int> and the flat saved list. FromAscii cuts the
 * text into lines and tokens and turns the rows over, since a picture starts at the top while y =
 * 0 is the bottom row; ToAscii turns them back and pads the columns. Ascii runs both, so two
 * spellings of one board end up as the same string.
 */
#include "support/AsciiBoard.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace game {
void PrintTo(const Cell& c, std::ostream* os) { *os << '(' << c.x << ", " << c.y << ')'; }
}  // namespace game

namespace testing_support {
namespace {

// Runs of separators give no empty parts: "  2  . " splits into "2" and ".". The parts are views
// into the text, which has to outlive them.
std::vector<std::string_view> Split(std::string_view text, bool (*isSeparator)(char)) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) ++j;
        if (j > i) parts.push_back(text.substr(i, j - i));
        i = j;
    }
    return parts;
}

// Counting '\r' as a space lets pictures with Windows line ends parse the same way.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsNewline(char c) { return c == '\n'; }

int ParseToken(std::string_view token) {
    if (token == ".") return 0;
    int value = 0;
    // Both results matter: "2x" reads a 2 but stops before the x, and a number too large for int
    // sets ec. Either one throws.
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc{} || end != token.data() + token.size())
        throw std::invalid_argument("ASCII board: bad cell '" + std::string(token) + "'");
    return value;
}

}  // namespace

game::Grid<int> FromAscii(std::string_view picture) {
    std::vector<std::vector<int>> rows;  // top row first
    for (std::string_view line : Split(picture, IsNewline)) {
        std::vector<std::string_view> tokens = Split(line, IsSpace);
        if (tokens.empty()) continue;
        std::vector<int>& row = rows.emplace_back();
        for (std::string_view t : tokens) row.push_back(ParseToken(t));
        // The first row is compared with itself and passes; each later row must match its length.
        if (row.size() != rows.front().size())
            throw std::invalid_argument("ASCII board: row " + std::to_string(rows.size()) + " has " +
                                        std::to_string(row.size()) + " cells, the first has " +
                                        std::to_string(rows.front().size()));
    }
    const int H = static_cast<int>(rows.size());
    // A picture without rows gives a 0 x 0 grid, and rows.front() is not touched.
    const int W = H > 0 ? static_cast<int>(rows.front().size()) : 0;
    game::Grid<int> grid(W, H);
    // In a picture of 3 rows, row 0 goes to y = 2 and row 2 to y = 0.
    for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x) grid(x, H - 1 - r) = rows[r][x];
    return grid;
}

std::string ToAscii(const game::Grid<int>& grid) {
    auto text = [](int v) { return v == 0 ? std::string(".") : std::to_string(v); };
    // Widths are measured over the whole grid before printing, starting from 1, the length of ".".
    std::vector<std::size_t> widths(grid.width(), 1);
    for (game::Cell c : grid.cells()) widths[c.x] = std::max(widths[c.x], text(grid[c]).size());

    std::string out = "\n";
    for (int y = grid.height() - 1; y >= 0; --y) {
        for (int x = 0; x < grid.width(); ++x) {
            const std::string cell = text(grid(x, y));
            if (x > 0) out += ' ';
            // No cell is longer than its column's width, so this unsigned subtraction cannot wrap.
            out.append(widths[x] - cell.size(), ' ');
            out += cell;
        }
        out += '\n';
    }
    return out;
}

std::string Ascii(std::string_view picture) { return ToAscii(FromAscii(picture)); }

// Relies on the grid iterating column by column, from y = 0 upwards; FromSavedBoard copies back in
// the same order.
std::vector<int> ToSavedBoard(const game::Grid<int>& grid) { return {grid.begin(), grid.end()}; }

game::Grid<int> FromSavedBoard(const std::vector<int>& saved, int W, int H) {
    // The signs are checked before the casts: -1 by -1 would wrap to a product of 1 and accept a
    // list with one entry.
    if (W < 0 || H < 0 || saved.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H))
        throw std::invalid_argument("saved board: " + std::to_string(saved.size()) + " entries for " +
                                    std::to_string(W) + " x " + std::to_string(H));
    game::Grid<int> grid(W, H);
    std::copy(saved.begin(), saved.end(), grid.begin());
    return grid;
}

}  // namespace testing_support
