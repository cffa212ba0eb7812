/*
 * Decides which part of a cell's text is drawn and in what room: it splits text into plain and
 * highlighted byte ranges, cuts long text in front of a match, and derives widths and character
 * budgets from the cell's size. Spans count characters while strings are indexed in bytes, so both
 * span functions go through CharCursor. The fit tests build on cell_wrap_width; shown_char_limit
 * gives a generous upper bound instead, which cut_for_certain and cell_shown_chars use for long
 * texts.
 */
#include "grid_model/cell_text_sections.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sat_cast.hpp"

namespace velmora::grid {
namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Walks a UTF-8 text forward, turning ascending character positions into
// byte offsets in one pass.
class CharCursor {
 public:
  explicit CharCursor(std::string_view text) : text_(text) {}

  // Byte offset of character `pos`; the text's size when pos is at or past
  // the end. Positions must not decrease between calls.
  std::size_t byte_at(std::uint64_t pos) {
    // Each round passes one character with its continuation bytes, so bytes_ rests on a character
    // start or the end. In "aéb", where é takes 2 bytes, position 2 is byte 3.
    while (chars_ < pos && bytes_ < text_.size()) {
      ++bytes_;
      while (bytes_ < text_.size() && is_continuation(text_[bytes_]))
        ++bytes_;
      ++chars_;
    }
    return bytes_;
  }
  // Characters from the current position to the end, counted once.
  std::uint64_t count() {
    byte_at(std::numeric_limits<std::uint64_t>::max());
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t bytes_ = 0;
  std::uint64_t chars_ = 0;
};

void push_run(std::vector<TextRun>& runs, std::size_t begin, std::size_t end, bool highlight) {
  if (begin >= end) return;
  if (!runs.empty() && runs.back().highlight == highlight && runs.back().byte_end == begin) {
    runs.back().byte_end = end;
    return;
  }
  runs.push_back({begin, end, highlight});
}

}  // namespace

std::vector<TextRun> match_text_runs(std::string_view text, std::span<const CharSpan> spans) {
  std::vector<TextRun> runs;
  // Counting runs a cursor to the end and it cannot go back, so a temporary does it.
  const std::uint64_t count = CharCursor(text).count();
  CharCursor at(text);
  std::uint64_t cursor = 0;
  for (const auto& [s, e] : spans) {
    const std::uint64_t s_clamped = std::min(s, count);
    // In "abcdef" with spans (1, 3) and (2, 5), the second is skipped because 2 < 3, leaving plain
    // 0 to 1, highlight 1 to 3 and plain 3 to 6.
    if (e < s_clamped || s < cursor) continue;
    const std::size_t plain_begin = at.byte_at(cursor);
    const std::size_t mark_begin = at.byte_at(s_clamped);
    push_run(runs, plain_begin, mark_begin, false);
    cursor = std::min(e, count);
    if (s < cursor) push_run(runs, mark_begin, at.byte_at(cursor), true);
  }
  push_run(runs, at.byte_at(cursor), text.size(), false);
  return runs;
}

std::optional<ElidedText> elide_to_first_match(std::string_view text,
                                               std::span<const CharSpan> spans,
                                               std::uint64_t budget) {
  if (spans.empty()) return std::nullopt;
  const auto [s0, e0] = spans.front();
  if (budget >= e0 || s0 <= kElisionContext) return std::nullopt;
  const std::uint64_t cut = s0 - kElisionContext;
  ElidedText out;
  out.text.reserve(kEllipsisText.size() + text.size());
  out.text.append(kEllipsisText);
  CharCursor at(text);
  out.text.append(text.substr(at.byte_at(cut)));
  for (const auto& [s, e] : spans) {
    if (e <= cut) continue;
    // The added 1 is the ellipsis character. A first match at (10, 12) sets the cut at 7 and
    // becomes (4, 6); a span (5, 9) under that cut becomes (1, 3).
    out.spans.emplace_back(s < cut ? 1 : s - cut + 1, e - cut + 1);
  }
  return out;
}

float cell_wrap_width(float cell_width) {
  return std::max(cell_width - 2.0f * kCellTextInset, 1.0f);
}

std::uint64_t cell_chars_per_row(float cell_width, float ch) {
  const double per_row = std::floor(static_cast<double>(cell_wrap_width(cell_width)) / ch);
  return std::max<std::uint64_t>(sat_cast<std::uint64_t>(per_row), 1);
}

std::uint64_t fitted_char_budget(float cell_width, float ch, std::uint64_t rows) {
  const std::uint64_t per_row = cell_chars_per_row(cell_width, ch);
  if (rows != 0 && per_row > std::numeric_limits<std::uint64_t>::max() / rows)
    return std::numeric_limits<std::uint64_t>::max();
  return per_row * rows;
}

bool number_text_fits(std::uint64_t chars, float cell_width, float ch, std::uint64_t rows) {
  if (chars == 0) return true;
  if (!(ch > 0.0f) || !std::isfinite(ch)) return true;  // nothing to judge by
  // A small tolerance: a number exactly as wide as the room fits.
  const double per_row = std::floor(static_cast<double>(cell_wrap_width(cell_width)) / ch + 1e-3);
  // Unlike cell_chars_per_row, the room may be 0: width 17 and ch 7 leave 5, so not even one digit
  // fits.
  const double room =
      std::max(per_row, 0.0) * static_cast<double>(std::max<std::uint64_t>(rows, 1));
  return static_cast<double>(chars) <= room;
}

float cell_label_width(float cell_width) {
  return std::max(cell_width - kCellTextInset, 1.0f);
}

CellWrap single_line_wrap(float cell_width) {
  return {cell_label_width(cell_width), 1, false, false};
}

CellWrap multi_line_wrap(float cell_width, std::uint64_t rows) {
  return {cell_wrap_width(cell_width), std::max<std::uint64_t>(rows, 1), false, true};
}

std::size_t shown_char_limit(float wrap_width, std::uint64_t rows, float font_size) {
  constexpr double kNarrowestGlyph = 0.25;  // advance per point of size
  const double w = std::isfinite(wrap_width) && wrap_width > 0.0f ? wrap_width : 1.0;
  const double size = std::isfinite(font_size) && font_size > 0.0f ? font_size : 1.0;
  // Width 100 at size 10 gives 100 / 2.5 + 1 = 41 per row, and 3 rows give 123 + 16 = 139. The
  // caps on both factors keep the later cast in range.
  const double per_row = std::min(std::ceil(w / (kNarrowestGlyph * size)) + 1.0, 1.0e6);
  const double r = static_cast<double>(std::clamp<std::uint64_t>(rows, 1, 255));
  return static_cast<std::size_t>(per_row * r) + 16;
}

bool cut_for_certain(std::string_view text, const CellWrap& wrap, float font_size) {
  const std::size_t limit = shown_char_limit(wrap.width, wrap.max_rows, font_size);
  if (text.size() <= limit) return false;  // no more characters than bytes
  std::size_t chars = 0;
  // Stops at the first character past the limit, so a huge text is not scanned whole.
  for (char c : text) {
    if (!is_continuation(c) && ++chars > limit) return true;
  }
  return false;
}

std::size_t cell_shown_chars(float cell_width, std::uint64_t rows, float font_size, float ch) {
  const std::uint64_t r = std::clamp<std::uint64_t>(rows, 1, 255);
  std::size_t n = shown_char_limit(cell_wrap_width(cell_width), r, font_size);
  if (std::isfinite(ch) && ch > 0.0f && std::isfinite(cell_width)) {
    // Takes the full cell width and rounds up, so this bound does not fall below the inset widths
    // the fit tests use.
    const double per_row = std::ceil(std::max(static_cast<double>(cell_width), 0.0) / ch);
    n = std::max(n, sat_cast<std::size_t>(per_row * static_cast<double>(r)) + 1);
  }
  return n;
}

std::size_t cell_prefix_bytes(std::size_t chars) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // 10 characters give 44 bytes. The guard keeps the product from wrapping, and the result need
  // not fall on a character boundary.
  return chars >= kMax / 4 - 1 ? kMax : (chars + 1) * 4;
}

}  // namespace velmora::grid
