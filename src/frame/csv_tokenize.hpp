#pragma once
// The reader's tokenizer (internal to src/frame): the state machine of
// csv_scan.hpp unrolled into field-at-a-time control flow, with SIMD searches
// for the next delimiter, LF or quote. Every record loop of the reader (header,
// classification, typed parse) runs through next_field().

#include <cstddef>
#include <cstring>
#include <string>

#include "frame/pod_vector.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::frame::detail {

// First byte in [p, end) that is the delimiter or LF, or end.
[[gnu::always_inline]] inline const char* find_delim_or_lf(const char* p, const char* end,
                                                           char delimiter) {
#if defined(__SSE2__)
  const __m128i vd = _mm_set1_epi8(delimiter);
  const __m128i vl = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, vd), _mm_cmpeq_epi8(x, vl)));
    if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  while (p < end && *p != delimiter && *p != '\n')
    ++p;
  return p;
}

// First quote in [p, end), or end.
[[gnu::always_inline]] inline const char* find_quote(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi8('"');
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int m = _mm_movemask_epi8(_mm_cmpeq_epi8(x, vq));
    if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  while (p < end && *p != '"')
    ++p;
  return p;
}

// One field as found in the input.
struct RawField {
  const char* raw = nullptr;    // first byte of the field (its opening quote when quoted)
  const char* begin = nullptr;  // text [begin, end) when !complex
  const char* end = nullptr;
  const char* stop = nullptr;  // the terminator: delimiter, LF, or the input's end
  bool quoted = false;
  // The field runs to the input's end. Told apart from `term`: a NUL
  // delimiter is a byte of the input like any other.
  bool at_end = false;
  // The text differs from any slice of the input ("" inside quotes, or bytes
  // after the closing quote): it must be rebuilt with unescape().
  bool complex = false;
  char term = 0;  // '\n' or the delimiter; 0 when at_end
};

// Reads the field that starts at p (a field start). Drops a CR right before a
// record-ending LF from the text.
[[gnu::always_inline]] inline void next_field(const char* p, const char* end, char delimiter,
                                              bool quoting, RawField& f) {
  f.raw = p;
  if (quoting && p < end && *p == '"') {
    f.quoted = true;
    f.complex = false;
    f.begin = p + 1;
    const char* q = p + 1;
    for (;;) {
      const char* s = find_quote(q, end);
      if (s == end) {  // unterminated: the field runs to the end of the input
        f.end = end;
        f.stop = end;
        f.term = 0;
        f.at_end = true;
        return;
      }
      if (s + 1 < end && s[1] == '"') {
        f.complex = true;
        q = s + 2;
        continue;
      }
      f.end = s;
      const char* t = s + 1;
      if (t < end && *t != delimiter && *t != '\n') {
        f.complex = true;  // literal bytes after the closing quote
        t = find_delim_or_lf(t, end, delimiter);
      }
      f.stop = t;
      f.at_end = t == end;
      f.term = f.at_end ? 0 : *t;
      return;
    }
  }
  f.quoted = false;
  f.complex = false;
  f.begin = p;
  const char* t = find_delim_or_lf(p, end, delimiter);
  f.stop = t;
  f.at_end = t == end;
  f.term = f.at_end ? 0 : *t;
  f.end = (!f.at_end && f.term == '\n' && t > p && t[-1] == '\r') ? t - 1 : t;
}

// Moves p past the field just read; true when that field ended its record
// (p then starts the next record, or is `end` at the end of the input).
[[gnu::always_inline]] inline bool step_past_field(const RawField& f, const char* end,
                                                   const char*& p) {
  if (f.at_end) {
    p = end;
    return true;
  }
  p = f.stop + 1;
  return f.term == '\n';
}

// Appends the text of a complex field to out.
template <class Out>
void unescape(const RawField& f, Out& out) {
  const char* p = f.raw + 1;  // after the opening quote
  const char* end = f.stop;
  std::size_t start_size = out.size();
  bool in_quotes = true;
  while (p < end) {
    if (in_quotes) {
      const char* s = find_quote(p, end);
      out.append(p, static_cast<std::size_t>(s - p));
      if (s == end) break;
      if (s + 1 < end && s[1] == '"') {
        out.append(s, 1);
        p = s + 2;
      } else {
        in_quotes = false;
        p = s + 1;
      }
    } else {
      out.append(p, static_cast<std::size_t>(end - p));
      break;
    }
  }
  // A CR right before the record-ending LF sits after the closing quote here.
  if (!f.at_end && f.term == '\n' && !in_quotes && end[-1] == '\r' && out.size() > start_size) {
    out.resize(out.size() - 1);
  }
}

// The field's text: a view of the input, or rebuilt into scratch.
inline std::string_view field_text(const RawField& f, std::string& scratch) {
  if (!f.complex) return {f.begin, static_cast<std::size_t>(f.end - f.begin)};
  scratch.clear();
  unescape(f, scratch);
  return scratch;
}

}  // namespace velmora::frame::detail
