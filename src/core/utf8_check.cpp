#include "core/utf8_check.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmora {

namespace detail {

Utf8Check check_utf8_scalar(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII fast path: most table text is ASCII.
#if defined(__SSE2__)
    while (n - i >= 16) {
      int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      if (m) {
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
        break;
      }
      i += 16;
    }
#endif
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return {false, i, 0};
    }
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= n) return {true, 0, n - i};  // cut short at the end: maybe more follows
      unsigned char b = s[i + k];
      bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) return {false, i, 0};
    }
    i += need + 1;
  }
  return {};
}

#if defined(__x86_64__)

namespace {

// The vector check tells, 64 bytes at a time, whether a block is valid. It
// classifies every byte pair by the high nibbles of both bytes and the low
// nibble of the first one (three table lookups whose bits must all agree on
// one fault), and checks that the third and fourth bytes of a sequence are
// continuations (the two-continuation bit then cancels out). It never gives
// an offset: where it finds a fault, the bytewise check goes on from the
// start of the character at the block.
namespace bits {
constexpr std::uint8_t kTooShort = 1 << 0;   // a lead, then ASCII or another lead
constexpr std::uint8_t kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0, then 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;   // F4, then 90..BF; or F5..FF, then 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;  // ED, then A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0 or C1, then a continuation
// One bit for two faults: the low nibble tells F0 (overlong) from F5..FF.
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF, then 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0, then 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // a continuation, then a continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
}  // namespace bits

[[gnu::target("avx2")]] inline __m256i table16(const std::uint8_t (&t)[16]) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  return _mm256_broadcastsi128_si256(x);
}

struct Tables {
  __m256i byte1_high, byte1_low, byte2_high;
};

[[gnu::target("avx2")]] Tables make_tables() {
  using namespace bits;
  static constexpr std::uint8_t b1h[16] = {
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTwoConts,
      kTwoConts,
      kTwoConts,
      kTwoConts,
      kTooShort | kOverlong2,                               // C_
      kTooShort,                                            // D_
      kTooShort | kOverlong3 | kSurrogate,                  // E_
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};  // F_
  constexpr std::uint8_t kHigh = kCarry | kTooLarge | kTooLarge1000;
  static constexpr std::uint8_t b1l[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // _0
                                           kCarry | kOverlong2,                            // _1
                                           kCarry,
                                           kCarry,
                                           kCarry | kTooLarge,  // _4
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh,
                                           kHigh | kSurrogate,  // _D
                                           kHigh,
                                           kHigh};
  static constexpr std::uint8_t b2h[16] = {
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,  // 8_
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                   // 9_
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // A_
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                   // B_
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort};
  return {table16(b1h), table16(b1l), table16(b2h)};
}

// The faults of the 32 bytes `in`, `prev` being the 32 before them.
[[gnu::target("avx2")]] inline __m256i faults32(__m256i in, __m256i prev, const Tables& t) {
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  const __m256i joined = _mm256_permute2x128_si256(prev, in, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(in, joined, 15);
  const __m256i prev2 = _mm256_alignr_epi8(in, joined, 14);
  const __m256i prev3 = _mm256_alignr_epi8(in, joined, 13);
  const __m256i b1h =
      _mm256_shuffle_epi8(t.byte1_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4));
  const __m256i b1l = _mm256_shuffle_epi8(t.byte1_low, _mm256_and_si256(prev1, low4));
  const __m256i b2h =
      _mm256_shuffle_epi8(t.byte2_high, _mm256_and_si256(_mm256_srli_epi16(in, 4), low4));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
  // Bit 7 where the byte two after an E0..FF or three after an F0..FF lead.
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must_continue =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must_continue, special);
}

// Nonzero where the last bytes of `in` start a character that goes on past them.
[[gnu::target("avx2")]] inline __m256i cut_at_end(__m256i in) {
  const __m256i limits =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  return _mm256_subs_epu8(in, limits);
}

}  // namespace

bool utf8_check_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

[[gnu::target("avx2")]] Utf8Check check_utf8_avx2(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const Tables t = make_tables();
  __m256i prev = _mm256_setzero_si256();  // as if ASCII came before
  __m256i prev_cut = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; n - i >= 64; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
    __m256i fault;
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      fault = prev_cut;  // ASCII cannot go on a character
      prev_cut = _mm256_setzero_si256();
    } else {
      fault = _mm256_or_si256(faults32(a, prev, t), faults32(b, a, t));
      prev_cut = cut_at_end(b);
    }
    if (!_mm256_testz_si256(fault, fault)) break;
    prev = b;
  }
  // [0, i) holds no fault but maybe a character that goes on past i: the
  // bytewise check goes on from its lead.
  std::size_t from = i;
  for (std::size_t k = 1; k <= 3 && k <= i; ++k) {
    const unsigned char c = s[i - k];
    if (c < 0x80) break;
    if (c >= 0xC0) {
      const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (len > k) from = i - k;
      break;
    }
  }
  Utf8Check r = check_utf8_scalar(bytes.substr(from));
  if (!r.valid) r.error_offset += from;
  return r;
}

#else

bool utf8_check_has_avx2() {
  return false;
}

Utf8Check check_utf8_avx2(std::string_view bytes) {
  return check_utf8_scalar(bytes);
}

#endif

}  // namespace detail

Utf8Check check_utf8(std::string_view bytes) {
  // Short texts are not worth the tables.
  if (bytes.size() >= 64 && detail::utf8_check_has_avx2()) return detail::check_utf8_avx2(bytes);
  return detail::check_utf8_scalar(bytes);
}

}  // namespace velmora
