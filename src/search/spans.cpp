/*
 * Turns a cell's text into the character ranges to highlight for a search: the text is cut to a
 * window, matched by byte offset, and the offsets are converted to character counts. Plain needles
 * use a substring search, over a folded copy when case is ignored; regular expressions go through
 * an iterator that yields one match at a time. Both carry a running count forward from match to
 * match, so the text before a match is not counted anew each time.
 */
#include "search/spans.hpp"

#include "core/unicode.hpp"
#include "search/fold.hpp"

namespace velmora::search {

namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts characters of a text at ascending byte offsets.
class CharCounter {
 public:
  explicit CharCounter(std::string_view text) : text_(text) {}
  std::uint64_t at(std::size_t byte) {
    // Clamping keeps counted_ inside the text, so the substr below cannot throw.
    if (byte > text_.size()) byte = text_.size();
    if (byte < counted_) {  // offsets went back: count again from the start
      counted_ = 0;
      chars_ = 0;
    }
    chars_ += scalar_count(text_.substr(counted_, byte - counted_));
    counted_ = byte;
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::uint64_t chars_ = 0;
};

// Clips a span to the text and to the end of the span before it, and drops it when nothing is
// left. Two folded matches can lie inside one source character: with (3, 4) stored, a second (3,
// 4) becomes (4, 4) and is dropped.
void push_span(std::vector<CharSpan>& out, std::uint64_t start, std::uint64_t end,
               std::uint64_t limit) {
  if (end > limit) end = limit;
  if (!out.empty() && start < out.back().second) start = out.back().second;
  if (start < end) out.emplace_back(start, end);
}

std::vector<CharSpan> text_spans(const matcher::Text& t, std::string_view text) {
  std::vector<CharSpan> out;
  if (t.needle.empty()) return out;
  CharCounter chars(text);
  const std::uint64_t limit = scalar_count(text);
  if (t.case_sensitive) {
    for (std::size_t p = text.find(t.needle); p != std::string_view::npos;
         p = text.find(t.needle, p + t.needle.size())) {
      std::uint64_t a = chars.at(p);
      push_span(out, a, chars.at(p + t.needle.size()), limit);
    }
    return out;
  }
  // Only the text is folded here, so the needle must already be in folded form.
  FoldedText folded(text);
  std::string_view f = folded.text();
  for (std::size_t p = f.find(t.needle); p != std::string_view::npos;
       p = f.find(t.needle, p + t.needle.size())) {
    std::uint64_t a = chars.at(folded.source_start(p));
    push_span(out, a, chars.at(folded.source_end(p + t.needle.size())), limit);
  }
  return out;
}

}  // namespace

std::string_view span_window(std::string_view text) {
  if (text.size() <= kSpanTextLimit) return text;
  std::size_t n = kSpanTextLimit;
  // text[n] is the first byte cut off. While it continues a character, that character straddles
  // the limit, so the cut moves back to its first byte: a three-byte character at offset 65535
  // gives n = 65535.
  while (n > 0 && is_continuation(text[n]))
    --n;
  return text.substr(0, n);
}

std::optional<CharSpan> RegexMatchIter::next() {
  while (!done_ && pos_ <= text_.size()) {
    // The whole text goes in with a start offset, not a shortened text, so that ^ and \b still see
    // what precedes pos_.
    re2::StringPiece input(text_.data(), text_.size());
    re2::StringPiece m;
    if (!re_.Match(input, pos_, text_.size(), RE2::UNANCHORED, &m, 1)) break;
    std::size_t a = static_cast<std::size_t>(m.data() - text_.data());
    std::size_t b = a + m.size();
    // An empty match at the very end sets pos_ to size + 1, which fails the loop condition and
    // ends the iteration.
    if (a == b) {
      // Step over one character so the search moves on.
      pos_ = b + 1;
      while (pos_ < text_.size() && is_continuation(text_[pos_]))
        ++pos_;
      continue;
    }
    pos_ = b;
    // Empty matches advance pos_ but not counted_, so the characters they skipped are counted
    // here, together with the gap before this match.
    chars_ += scalar_count(text_.substr(counted_, a - counted_));
    std::uint64_t start = chars_;
    chars_ += scalar_count(text_.substr(a, b - a));
    counted_ = b;
    return CharSpan{start, chars_};
  }
  done_ = true;
  return std::nullopt;
}

std::optional<CharSpan> next_regex_match_chars(RegexMatchIter& it) {
  return it.next();
}

std::vector<CharSpan> cell_match_spans(const SearchMatcher& m, std::string_view text) {
  text = span_window(text);
  if (const auto* t = std::get_if<matcher::Text>(&m)) return text_spans(*t, text);
  std::vector<CharSpan> out;
  if (const auto* r = std::get_if<matcher::Regex>(&m); r && r->re) {
    RegexMatchIter it(*r->re, text);
    while (auto s = next_regex_match_chars(it))
      out.push_back(*s);
  }
  return out;
}

}  // namespace velmora::search
