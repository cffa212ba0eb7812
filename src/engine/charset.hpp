#pragma once
// Character-set guessing and streaming conversion of legacy text to UTF-8.
//
// A TextDecoder belongs to one thread at a time (the table source's owner);
// it keeps the bytes of a character split between two reads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "frame/pod_vector.hpp"

namespace velmora::engine {

// The WHATWG name for a detector answer ("ISO-8859-1" -> "windows-1252",
// "SHIFT_JIS" -> "Shift_JIS"). Names without a WHATWG encoding are kept when a
// converter exists for them; an empty or unknown answer gives "windows-1252",
// which decodes every byte.
std::string whatwg_encoding_name(std::string_view detector_name);

// The detector's guess for `bytes` taken as a complete input, as a WHATWG name.
std::string guess_encoding(std::string_view bytes);

// UTF-16 text without a byte-order mark, judged on the first 64 KiB of
// `head`: in one byte order its line ends, delimiters and quotes are each an
// ASCII byte paired with a NUL, and the whole reads as UTF-16 (surrogates
// paired, no NUL or control unit but TAB, LF and CR). A head that begins with
// the bytes "sep=" (any letter case) is never UTF-16: it is a delimiter line.
enum class BareUtf16 : std::uint8_t { No, LittleEndian, BigEndian };
BareUtf16 bare_utf16_order(std::string_view head);

class TextDecoder {
 public:
  // A decoder from `encoding` (a name the converters know) that does not look
  // for a byte-order mark. InvalidArgument when the name is unknown.
  static Result<TextDecoder> open(std::string_view encoding);

  TextDecoder(TextDecoder&&) noexcept;
  TextDecoder& operator=(TextDecoder&&) noexcept;
  ~TextDecoder();

  const std::string& encoding() const;

 private:
  struct State;
  explicit TextDecoder(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
  friend void decode_chunk(TextDecoder&, std::string_view, frame::PodVector<char>&, bool);
};

// Converts `input` with the decoder's running state and appends the UTF-8 text
// to `out`. Malformed or unmapped input becomes U+FFFD; nothing fails. With
// `last`, the decoder is flushed: an incomplete sequence at the end becomes
// U+FFFD too.
void decode_chunk(TextDecoder& decoder, std::string_view input, frame::PodVector<char>& out,
                  bool last);

}  // namespace velmora::engine
