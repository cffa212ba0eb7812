#include "engine/wide_delimiter.hpp"

#include <cstring>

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
  for (std::string_view enc : {encoding, std::string_view("windows-1252")}) {
    std::string text = decoded_alone(declared, enc);
    if (!text.empty() && text != kReplacement) return text;
  }
  std::string text;
  append_utf8(text, static_cast<unsigned char>(declared));
  return text;
}

std::size_t WideDelimiter::rewrite(char* buffer, std::size_t from, std::size_t size) {
  const std::size_t len = character_.size();
  const char lead = character_[0];
  std::size_t out = from;
  frame::ScanEvent ev;
  for (std::size_t i = from; i < size; ++i) {
    const char c = buffer[i];
    // Wherever the reader would take a delimiter byte as one, so the
    // character: outside quotes, and right after a quoted field closes.
    if (c == lead && state_ != frame::ScanState::Quoted && size - i >= len &&
        std::memcmp(buffer + i, character_.data(), len) == 0) {
      buffer[out++] = kWideDelimiterByte;
      state_ = frame::scan_step(state_, kWideDelimiterByte, kWideDelimiterByte, ev);
      i += len - 1;
      continue;
    }
    const char seen = c == '\r' && state_ != frame::ScanState::Quoted ? '\n' : c;
    state_ = frame::scan_step(state_, seen, kWideDelimiterByte, ev);
    buffer[out++] = c;
  }
  return out;
}

}  // namespace velmora::engine
