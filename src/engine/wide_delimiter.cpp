/*
 * Turns a multi-byte delimiter character into one ASCII byte inside a growing text buffer. One
 * function first works out the UTF-8 text of the declared byte; the class then compacts the buffer
 * in place, jumping between bytes that matter and stepping the CSV reader's own state machine on
 * those. The quote state lives in the object, so pieces must be passed in file order.
 */
#include "engine/wide_delimiter.hpp"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/unicode.hpp"
#include "engine/charset.hpp"
#include "frame/pod_vector.hpp"

namespace velmora::engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string decoded_alone(char byte, std::string_view encoding) {
  auto dec = TextDecoder::open(encoding);
  if (!dec) return std::string(kReplacement);
  frame::PodVector<char> out;
  decode_chunk(*dec, std::string_view(&byte, 1), out, true);
  return std::string(out.data(), out.size());
}

}  // namespace

std::string declared_character(char declared, std::string_view encoding) {
  // A decoder that cannot be opened yields U+FFFD as well, so it falls through to the next
  // candidate just like a byte that is no character alone.
  for (std::string_view enc : {encoding, std::string_view("windows-1252")}) {
    std::string text = decoded_alone(declared, enc);
    if (!text.empty() && text != kReplacement) return text;
  }
  std::string text;
  append_utf8(text, static_cast<unsigned char>(declared));
  return text;
}

std::size_t WideDelimiter::next_special(const char* buffer, std::size_t i, std::size_t size) const {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i stand_in = _mm_set1_epi8(kWideDelimiterByte);
  const __m128i lead = _mm_set1_epi8(character_[0]);
  // Loads 16 bytes only while that many remain, so nothing past `size` is read; the table loop
  // below finishes the tail. Needs i <= size, or the unsigned difference wraps.
  while (size - i >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, lf)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, stand_in)),
                                  _mm_cmpeq_epi8(x, lead)));
    if (const int m = _mm_movemask_epi8(hit))
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    i += 16;
  }
#endif
  while (i < size && !special_[static_cast<unsigned char>(buffer[i])])
    ++i;
  return i;
}

WideDelimiter::WideDelimiter(char declared, std::string character)
    : declared_(declared), character_(std::move(character)) {
  // Reads the member, since the parameter has been moved from. Only the character's first byte is
  // marked, so a hit on it still needs the full comparison in rewrite().
  for (char c : {'"', '\n', '\r', kWideDelimiterByte, character_[0]})
    special_[static_cast<unsigned char>(c)] = true;
}

std::size_t WideDelimiter::rewrite(char* buffer, std::size_t from, std::size_t size) {
  const std::size_t len = character_.size();
  std::size_t out = from;
  std::size_t i = from;
  frame::ScanEvent ev;
  while (i < size) {
    // A run of bytes that change no state but field start: moved whole.
    std::size_t j = next_special(buffer, i, size);
    if (j > i) {
      // The ranges may overlap, hence memmove. `out` never passes `i`, because a replacement is
      // shorter than what it replaces.
      if (out != i) std::memmove(buffer + out, buffer + i, j - i);
      out += j - i;
      i = j;
      if (state_ != frame::ScanState::Quoted) state_ = frame::ScanState::Unquoted;
      if (i == size) break;
    }
    // For § (C2 A7), "a§b" goes from 61 C2 A7 62 to 61 1F 62. A £ (C2 A3) shares the lead byte but
    // fails the comparison and is copied as data.
    const char c = buffer[i];
    // Wherever the reader would take a delimiter byte as one, so the
    // character: outside quotes, and right after a quoted field closes.
    if (c == character_[0] && state_ != frame::ScanState::Quoted && size - i >= len &&
        std::memcmp(buffer + i, character_.data(), len) == 0) {
      buffer[out++] = kWideDelimiterByte;
      state_ = frame::scan_step(state_, kWideDelimiterByte, kWideDelimiterByte, ev);
      i += len;
      continue;
    }
    // Only the state machine sees the CR as a line feed; the byte written back is still the CR.
    const char seen = c == '\r' && state_ != frame::ScanState::Quoted ? '\n' : c;
    state_ = frame::scan_step(state_, seen, kWideDelimiterByte, ev);
    buffer[out++] = c;
    ++i;
  }
  return out;
}

}  // namespace velmora::engine
