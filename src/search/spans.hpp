#pragma once
// The character spans of one cell text to highlight for a search, computed by
// the grid's cell painter on the main thread every frame for every cell it
// draws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "search/matcher.hpp"

namespace velmora::search {

// (start, end) in characters (Unicode scalar values) of the cell's own text,
// end exclusive, start < end, ascending and not overlapping.
using CharSpan = std::pair<std::uint64_t, std::uint64_t>;

// Only this many leading bytes of a cell (cut back to a character boundary)
// are looked at: a painter shows far fewer characters, and a multi-megabyte
// cell must not cost a frame.
inline constexpr std::size_t kSpanTextLimit = 64 * 1024;

// The leading part of `text` that span computation looks at.
std::string_view span_window(std::string_view text);

// Text: the non-overlapping occurrences of the needle, found in the
// lower-cased text when not case-sensitive and mapped back to the original
// characters (a match that covers part of a character whose lower case is
// longer covers the whole character). Regex: the expression's successive
// non-overlapping, non-empty matches in the original text. None, InvalidRegex
// and an empty needle: no spans.
std::vector<CharSpan> cell_match_spans(const SearchMatcher& m, std::string_view text);

// Successive non-overlapping matches of an expression in a text, as
// character offsets. Empty matches are stepped over (they highlight
// nothing); the text must outlive the iterator.
class RegexMatchIter {
 public:
  RegexMatchIter(const RE2& re, std::string_view text) : re_(re), text_(text) {}
  std::optional<CharSpan> next();

 private:
  const RE2& re_;
  std::string_view text_;
  std::size_t pos_ = 0;      // byte offset where the next search starts
  std::size_t counted_ = 0;  // bytes whose characters are counted in chars_
  std::uint64_t chars_ = 0;  // characters in text_[0, counted_)
  bool done_ = false;
};

std::optional<CharSpan> next_regex_match_chars(RegexMatchIter& it);

}  // namespace velmora::search
