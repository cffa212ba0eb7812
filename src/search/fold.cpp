/*
 * Lower-cases UTF-8 through ICU, with a bytewise path for ASCII, and maps offsets in the result
 * back to the source. The FoldedText constructor decides whether offsets agree; where they do not,
 * it stores ICU's edits as segments. source_start and source_end binary-search those segments and
 * round outwards, so a range touching part of a changed character covers all of it.
 */
#include "search/fold.hpp"

#include <algorithm>
#include <iterator>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/stringpiece.h>

namespace velmora::search {

namespace {

void ascii_lower_into(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
}

icu::StringPiece piece(std::string_view s) {
  return icu::StringPiece(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

bool is_ascii(std::string_view text) {
  // The OR of all bytes reaches 0x80 as soon as one byte has its top bit set; empty text counts as
  // ASCII.
  unsigned char any = 0;
  for (char c : text)
    any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

void lower_into(std::string_view text, std::string& out) {
  if (is_ascii(text)) {
    ascii_lower_into(text, out);
    return;
  }
  // The sink appends, so the old content has to go first.
  out.clear();
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, piece(text), sink, nullptr, status);
  if (U_FAILURE(status)) out.assign(text);  // only on allocation failure
}

FoldedText::FoldedText(std::string_view original) {
  if (is_ascii(original)) {
    ascii_lower_into(original, folded_);
    return;
  }
  icu::StringByteSink<std::string> sink(&folded_);
  icu::Edits edits;
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, piece(original), sink, &edits, status);
  // The unfolded copy keeps `identity_` true, so its offsets still hold.
  if (U_FAILURE(status)) {
    folded_.assign(original);
    return;
  }
  // A zero total can hide one character growing while another shrinks, so each change is compared
  // on its own.
  if (!edits.hasChanges() || edits.lengthDelta() == 0) {
    // Same-length replacements (É -> é) keep every offset; only a change of
    // length needs the map.
    bool same = true;
    icu::Edits::Iterator it = edits.getFineChangesIterator();
    while (it.next(status))
      if (it.oldLength() != it.newLength()) same = false;
    if (same) return;
  }
  identity_ = false;
  // Unlike the changes-only iterator above, this one also yields unchanged runs, so the segments
  // leave no gaps.
  icu::Edits::Iterator it = edits.getFineIterator();
  while (it.next(status)) {
    segments_.push_back({static_cast<std::size_t>(it.sourceIndex()),
                         static_cast<std::size_t>(it.destinationIndex()),
                         static_cast<std::size_t>(it.oldLength()),
                         static_cast<std::size_t>(it.newLength()), it.hasChange() != 0});
  }
}

std::size_t FoldedText::source_start(std::size_t pos) const {
  if (identity_) return pos;
  // The last segment starting at or before pos.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                             [](std::size_t p, const Segment& s) { return p < s.dst; });
  if (it == segments_.begin()) return 0;
  const Segment& s = *std::prev(it);
  if (pos >= s.dst + s.dst_len) return s.src + s.src_len;  // past the end
  // With "aİb", İ takes source bytes 1-2 and folded bytes 1-3, so folded position 2 starts at
  // source 1 and ends at source 3.
  return s.changed ? s.src : s.src + (pos - s.dst);
}

std::size_t FoldedText::source_end(std::size_t pos) const {
  if (identity_) return pos;
  // The first segment ending at or after pos.
  auto it = std::lower_bound(segments_.begin(), segments_.end(), pos,
                             [](const Segment& s, std::size_t p) { return s.dst + s.dst_len < p; });
  if (it == segments_.end()) {
    return segments_.empty() ? 0 : segments_.back().src + segments_.back().src_len;
  }
  const Segment& s = *it;
  // A range ending at 0 stays empty even if the first character changed.
  if (pos <= s.dst) return s.src;
  return s.changed ? s.src + s.src_len : s.src + (pos - s.dst);
}

}  // namespace velmora::search
