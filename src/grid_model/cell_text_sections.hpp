#pragma once
// Pure layout rules of cell text: which byte ranges of a cell are drawn on
// the search highlight, how a long text is shortened in front so its first
// match shows, and the wrap settings of one-row and wrapped cells. The
// drawing code turns the result into a toolkit layout job; nothing here
// knows a font. Main thread; no state.
//
// Positions in spans are characters (Unicode scalar values), never bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::grid {

// (start, end) in characters, end exclusive; ascending as search gives them.
using CharSpan = std::pair<std::uint64_t, std::uint64_t>;

inline constexpr float kCellTextInset = 6.0f;           // space at the cell's leading edge
inline constexpr std::uint64_t kElisionContext = 3;     // characters kept before the match
inline constexpr std::string_view kEllipsisText = "…";  // U+2026

// One piece of the text in one format: plain, or on the highlight colour.
// Byte offsets into the text the runs were built from.
struct TextRun {
  std::size_t byte_begin = 0;
  std::size_t byte_end = 0;
  bool highlight = false;
  bool operator==(const TextRun&) const = default;
};

// The text split into alternating plain and highlighted runs covering all of
// it. A span that is reversed or overlaps an earlier span is skipped; a span
// reaching past the end is cut there; adjacent runs of one format are merged.
// An empty text gives no runs.
std::vector<TextRun> match_text_runs(std::string_view text, std::span<const CharSpan> spans);

struct ElidedText {
  std::string text;  // "…" followed by the tail of the original
  std::vector<CharSpan> spans;
  bool operator==(const ElidedText&) const = default;
};

// Shortens `text` in front so the first span falls inside a `budget` of
// characters: nothing when it already does (budget >= its end), when it is
// within the first 3 characters, or when there are no spans. Otherwise the
// text keeps 3 characters before the match behind a leading "…", and the
// spans are shifted to match (spans ending at or before the cut are dropped;
// one that starts before the cut starts at 1).
std::optional<ElidedText> elide_to_first_match(std::string_view text,
                                               std::span<const CharSpan> spans,
                                               std::uint64_t budget);

// Wrap width of a cell of width w: w minus both insets, at least 1 point.
float cell_wrap_width(float cell_width);

// Characters of digit width ch that fit on one wrapped row, at least 1.
std::uint64_t cell_chars_per_row(float cell_width, float ch);

// Characters a wrapped cell of `rows` rows shows before eliding in front:
// chars per row x rows, saturating.
std::uint64_t fitted_char_budget(float cell_width, float ch, std::uint64_t rows);

// Whether a number of `chars` monospace characters of width ch shows whole
// in a cell of `rows` wrapped rows. One that does not is shown as the
// overflow mark: a number cut to "178,4…" reads as another number.
bool number_text_fits(std::uint64_t chars, float cell_width, float ch, std::uint64_t rows);

// How a cell label is wrapped. A wrapped cell is first laid out breaking at
// words; when that layout is cut, it is laid out again with breaks anywhere.
struct CellWrap {
  float width = 1.0f;
  std::uint64_t max_rows = 1;
  bool break_anywhere = false;
  bool retry_anywhere_when_cut = false;
  bool operator==(const CellWrap&) const = default;
};

// Width of a one-row cell label: what is left after the 6-point space at the
// leading edge, at least 1 point. A label is cut only where it would leave
// the cell, so "###" shows whole in a column of the minimum width.
float cell_label_width(float cell_width);

// One row, cut with "…" at the label width, breaks at words.
CellWrap single_line_wrap(float cell_width);
// Up to `rows` rows (at least 1), word breaks first, then anywhere.
CellWrap multi_line_wrap(float cell_width, std::uint64_t rows);

// How many leading characters of a text a cell can show in `rows` rows of
// `wrap_width` points at `font_size`: a bound, not a fit. No glyph of the
// monospace family is narrower than a quarter of the size (its digits take
// 0.6), so the rest lies past the cut in any case; laying out only this
// part gives the same rows and the same "…", and a multi-megabyte cell
// costs what a short one does.
std::size_t shown_char_limit(float wrap_width, std::uint64_t rows, float font_size);

// The text runs past shown_char_limit for `wrap` at `font_size`: its layout
// is cut whatever its glyphs, so a layout that retries anywhere when cut can
// start there.
bool cut_for_certain(std::string_view text, const CellWrap& wrap, float font_size);

// The leading characters that decide how a cell `cell_width` wide and
// `rows` rows tall (at `font_size`, digit width ch) draws a text: those its
// layout can show (shown_char_limit) and those the tests whether the text
// shows whole look at (a row holds at most width / ch characters). Given
// these and one more, or the whole text, the cell draws as from the whole.
std::size_t cell_shown_chars(float cell_width, std::uint64_t rows, float font_size, float ch);

// Bytes of a text's start that hold at least `chars` characters and one
// more, or all of it (a character takes at most 4 bytes), saturating.
std::size_t cell_prefix_bytes(std::size_t chars);

}  // namespace velmora::grid
