/*
 * Finds CSV record ends under one set of quote rules, by two routes. scan_records cuts a buffer
 * into 64-byte blocks, turns each into bit masks and jumps from event to event, carrying only the
 * scan state across blocks; find_record_cut runs it once, while RecordScanner keeps state,
 * position and cut so that a growing buffer resumes where it stopped. field_counts,
 * next_record_end and find_sync_boundary instead step byte by byte through scan_step.
 */
#include "frame/csv_scan.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::frame {

namespace {

struct BlockMasks {
  std::uint64_t quote = 0;
  std::uint64_t delim = 0;
  std::uint64_t lf = 0;
};

// Bit i of each mask: byte i of the 64 at p is a quote / the delimiter / LF.
BlockMasks block_masks(const char* p, char delimiter) {
  BlockMasks m;
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi8('"');
  const __m128i vd = _mm_set1_epi8(delimiter);
  const __m128i vl = _mm_set1_epi8('\n');
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto bits = [&](__m128i v) {
      return static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v))))
             << (16 * k);
    };
    m.quote |= bits(vq);
    m.delim |= bits(vd);
    m.lf |= bits(vl);
  }
#else
  for (int i = 0; i < 64; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == '"') m.quote |= bit;
    if (p[i] == delimiter) m.delim |= bit;
    if (p[i] == '\n') m.lf |= bit;
  }
#endif
  return m;
}

// Runs the state machine over the `len` (1..64) bytes at p, event by event:
// outside quotes only LFs and quotes at field start matter, inside quotes only
// quotes. Returns the offset after the last record-ending LF, or -1.
int scan_block(const char* p, int len, char delimiter, ScanState& state) {
  // Reads 64 bytes whatever len is, so p must have them all; scan_records pads a short tail.
  BlockMasks m = block_masks(p, delimiter);
  if (len < 64) {
    // A shift by 64 would be undefined, hence the test for a full block. With len = 3 valid is
    // 0b111, which drops padding that would match a NUL delimiter.
    std::uint64_t valid = (std::uint64_t{1} << len) - 1;
    m.quote &= valid;
    m.delim &= valid;
    m.lf &= valid;
  }
  const bool quoting = delimiter != '"';
  if (!quoting) m.quote = 0;  // quotes are delimiters then
  const std::uint64_t structural = m.delim | m.lf;
  // A structural byte at bit 63 shifts out here and reaches the next block through state instead.
  // A comma inside quotes marks a false start, as before the last quote of "a,", but the Quoted
  // case looks at m.quote alone and has moved past it before openers is used again.
  const std::uint64_t field_starts = (structural << 1) | (state == ScanState::FieldStart ? 1u : 0u);
  const std::uint64_t openers = m.quote & field_starts;
  int last_cut = -1;
  int i = 0;
  while (i < len) {
    const std::uint64_t from_i = ~std::uint64_t{0} << i;
    switch (state) {
      case ScanState::QuoteInQuoted:
        // Only ever pending at the start of a block.
        if (m.quote & 1) {
          state = ScanState::Quoted;
          i = 1;
        } else {
          state = ScanState::Unquoted;  // byte 0 is read as outside quotes
        }
        break;
      case ScanState::Quoted: {
        std::uint64_t q = m.quote & from_i;
        if (!q) {
          i = len;
          break;
        }
        int b = std::countr_zero(q);
        // Whether this quote is doubled or closing depends on a byte not yet seen, so the next
        // block decides. Testing this first also keeps the shift by b + 1 below 64.
        if (b + 1 >= len) {
          state = ScanState::QuoteInQuoted;
          i = b + 1;
        } else if ((m.quote >> (b + 1)) & 1) {
          i = b + 2;  // "" inside quotes
        } else {
          state = ScanState::Unquoted;  // the close; byte b + 1 is read as outside quotes
          i = b + 1;
        }
        break;
      }
      case ScanState::FieldStart:
      case ScanState::Unquoted: {
        std::uint64_t ev = (m.lf | openers) & from_i;
        if (!ev) {
          // An LF would have been an event, so a structural last byte is a delimiter here.
          state = ((structural >> (len - 1)) & 1) ? ScanState::FieldStart : ScanState::Unquoted;
          i = len;
          break;
        }
        int b = std::countr_zero(ev);
        if ((m.lf >> b) & 1) {
          last_cut = b + 1;
          state = ScanState::FieldStart;
        } else {
          state = ScanState::Quoted;
        }
        i = b + 1;
        break;
      }
    }
  }
  return last_cut;
}

}  // namespace

namespace detail {

std::size_t scan_records(std::string_view bytes, std::size_t pos, ScanState& state, std::size_t cut,
                         char delimiter) {
  const char* data = bytes.data();
  const std::size_t n = bytes.size();
  while (pos + 64 <= n) {
    int c = scan_block(data + pos, 64, delimiter, state);
    if (c >= 0) cut = pos + static_cast<std::size_t>(c);
    pos += 64;
  }
  if (pos < n) {
    // A zero-filled copy, because a 64-byte load at data + pos would read past the end of bytes.
    char tail[64] = {};
    int len = static_cast<int>(n - pos);
    std::memcpy(tail, data + pos, static_cast<std::size_t>(len));
    int c = scan_block(tail, len, delimiter, state);
    if (c >= 0) cut = pos + static_cast<std::size_t>(c);
  }
  return cut;
}

}  // namespace detail

std::size_t find_record_cut(std::string_view bytes, char delimiter) {
  ScanState state = ScanState::FieldStart;
  return detail::scan_records(bytes, 0, state, 0, delimiter);
}

std::size_t RecordScanner::feed(std::string_view bytes) {
  if (bytes.size() > pos_) {
    cut_ = detail::scan_records(bytes, pos_, state_, cut_, delimiter_);
    pos_ = bytes.size();
  }
  return cut_;
}

void RecordScanner::consume(std::size_t n) {
  // cut_ never exceeds pos_, so this clamp keeps both from wrapping below zero. With pos_ 100 and
  // cut_ 80, consuming 80 leaves 20 and 0. state_ stays as it is, since the scan still stands
  // before the same byte.
  n = std::min(n, cut_);
  cut_ -= n;
  pos_ -= n;
}

std::vector<std::size_t> field_counts(std::string_view bytes, char delimiter, bool count_unended) {
  std::vector<std::size_t> counts;
  ScanState state = ScanState::FieldStart;
  ScanEvent ev;
  std::size_t fields = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state = scan_step(state, bytes[i], delimiter, ev);
    // Tested first because an LF sets field_end as well. For a,b LF c the counts are 2, then 1 if
    // count_unended.
    if (ev.record_end) {
      counts.push_back(fields);
      fields = 1;
      line_start = i + 1;
    } else if (ev.field_end) {
      ++fields;
    }
  }
  if (count_unended && line_start < bytes.size()) counts.push_back(fields);
  return counts;
}

std::optional<std::size_t> find_sync_boundary(std::string_view bytes, std::size_t from,
                                              std::size_t limit, char delimiter) {
  limit = std::min(limit, bytes.size());
  if (from >= limit) return std::nullopt;
  // Only a quote can tell a quoted field from the rest.
  if (!std::memchr(bytes.data() + from, '"', limit - from)) return std::nullopt;
  ScanState st[4] = {ScanState::FieldStart, ScanState::Unquoted, ScanState::Quoted,
                     ScanState::QuoteInQuoted};
  ScanEvent ev;
  for (std::size_t i = from; i < limit; ++i) {
    char c = bytes[i];
    bool all_ended = true;
    for (auto& s : st) {
      s = scan_step(s, c, delimiter, ev);
      all_ended &= ev.record_end;
    }
    // Equal states stay equal, so one of them can go on alone in next_record_end. With a comma
    // delimiter, the bytes ","x" and an LF merge all four on the LF and give from + 6.
    if (st[0] == st[1] && st[0] == st[2] && st[0] == st[3]) {
      if (all_ended) return i + 1;
      return next_record_end(bytes, i + 1, limit, st[0], delimiter);
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> next_record_end(std::string_view bytes, std::size_t from,
                                           std::size_t limit, ScanState state, char delimiter) {
  limit = std::min(limit, bytes.size());
  ScanEvent ev;
  for (std::size_t i = from; i < limit; ++i) {
    state = scan_step(state, bytes[i], delimiter, ev);
    if (ev.record_end) return i + 1;
  }
  return std::nullopt;
}

}  // namespace velmora::frame
