#pragma once
// A declared delimiter outside ASCII (sep=§ in a windows-1252 file). The
// declared byte names a character of the file's own encoding, which the
// decoded text holds as a multi-byte UTF-8 sequence; the CSV layer splits on
// one ASCII byte. So the reading state hands the character to it as the ASCII
// unit separator (0x1F, ASCII's own field separator): every occurrence outside
// a quoted field becomes that byte as the text arrives, and inside quotes it
// stays data. A unit separator that the text itself holds separates fields
// too.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

inline constexpr char kWideDelimiterByte = '\x1F';

// The UTF-8 text of the declared byte `declared` in `encoding` (a converter
// name): the byte decoded alone; where it is no character by itself there
// (a lead byte, or UTF-8), its windows-1252 reading, else its Latin-1 one.
std::string declared_character(char declared, std::string_view encoding);

// Rewrites the declared character in text that arrives piece by piece,
// following the reader's quote rules; each call resumes in the state the
// previous one left. Owned by the reading state's thread.
class WideDelimiter {
 public:
  // `character`: the declared one's UTF-8 text, at least two bytes.
  WideDelimiter(char declared, std::string character);

  // Rewrites bytes [from, size) of `buffer`, which hold whole UTF-8
  // characters (a decoder's output), in place; returns the new size, never
  // larger. A CR outside quotes counts as a line end, as the reader will
  // take it once lone CRs are rewritten.
  std::size_t rewrite(char* buffer, std::size_t from, std::size_t size);

  char declared() const { return declared_; }

 private:
  // The first byte at or after `i` that special_ holds, or `size`.
  std::size_t next_special(const char* buffer, std::size_t i, std::size_t size) const;

  char declared_;
  std::string character_;
  frame::ScanState state_ = frame::ScanState::FieldStart;
  std::array<bool, 256> special_{};  // bytes that can change the state or be rewritten
};

}  // namespace velmora::engine
