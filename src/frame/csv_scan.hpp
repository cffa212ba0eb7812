#pragma once
// The quote state machine of the CSV layer. The reader, the record cut and the
// field counts all follow these rules, so that a cut never disagrees with the
// parse:
//   - a quote opens a quoted field only at field start (start of input, after
//     a delimiter, after a record-ending LF);
//   - inside a quoted field "" is a literal quote and a single " closes it;
//   - any other quote (inside an unquoted field, after a closing quote) is a
//     literal byte;
//   - a record ends at an LF outside a quoted field.
// When the delimiter is '"' itself, quotes only delimit and nothing is quoted.
//
// scan_step() is the definition; the block scanner behind find_record_cut and
// RecordScanner and the reader's tokenizer are faster forms of it (tests hold
// them to it byte for byte).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::frame {

enum class ScanState : std::uint8_t {
  FieldStart,     // before the first byte of a field
  Unquoted,       // inside an unquoted field, or after a quoted field's closing quote
  Quoted,         // inside a quoted field
  QuoteInQuoted,  // just after a quote inside a quoted field: "" or the close
};

struct ScanEvent {
  bool field_end = false;   // the byte ended a field (delimiter or record end)
  bool record_end = false;  // the byte was a record-ending LF
};

// The state after byte c, and what c did.
inline ScanState scan_step(ScanState s, char c, char delimiter, ScanEvent& ev) {
  ev = {};
  switch (s) {
    case ScanState::Quoted:
      return c == '"' ? ScanState::QuoteInQuoted : ScanState::Quoted;
    case ScanState::QuoteInQuoted:
      if (c == '"' && delimiter != '"') return ScanState::Quoted;
      [[fallthrough]];
    case ScanState::FieldStart:
    case ScanState::Unquoted:
      if (c == '\n') {
        ev.field_end = ev.record_end = true;
        return ScanState::FieldStart;
      }
      if (c == delimiter) {
        ev.field_end = true;
        return ScanState::FieldStart;
      }
      if (s == ScanState::FieldStart && c == '"') return ScanState::Quoted;
      return ScanState::Unquoted;
  }
  return s;
}

// Bytes up to and including the last record-ending LF of `bytes` (0 if none).
std::size_t find_record_cut(std::string_view bytes, char delimiter);

// The cut of a buffer that grows at its end, found without scanning any byte
// twice: feed() resumes where the previous call stopped. The bytes already
// scanned must not change between calls (appending is fine).
class RecordScanner {
 public:
  explicit RecordScanner(char delimiter) : delimiter_(delimiter) {}

  // The cut of `bytes` (the whole buffer so far).
  std::size_t feed(std::string_view bytes);
  std::size_t cut() const { return cut_; }
  std::size_t scanned() const { return pos_; }
  // The owner removed the first n <= cut() bytes from the front of its buffer.
  void consume(std::size_t n);
  void reset() { *this = RecordScanner(delimiter_); }

 private:
  char delimiter_;
  ScanState state_ = ScanState::FieldStart;
  std::size_t pos_ = 0;
  std::size_t cut_ = 0;
};

// For each record of `bytes` ended by an LF: 1 + the delimiters outside quotes
// in it. A last record without LF is counted only when `count_unended` (the
// bytes reach the end of the input) and it is not empty.
std::vector<std::size_t> field_counts(std::string_view bytes, char delimiter,
                                      bool count_unended = false);

// A record boundary after `from` that holds whatever the scan state at `from`
// is: the first position p in (from, limit] such that, starting from any state
// at `from`, the byte before p is a record-ending LF and all states have
// become one. None when they have not agreed on a record end by `limit`
// (always so when no quote follows `from`: nothing tells then whether `from`
// lies inside a quoted field). Lets workers start in the middle of an input
// without a sequential pass over everything before.
std::optional<std::size_t> find_sync_boundary(std::string_view bytes, std::size_t from,
                                              std::size_t limit, char delimiter);

// The position after the first record-ending LF in [from, limit) when the
// scan is in `state` at `from`, or none.
std::optional<std::size_t> next_record_end(std::string_view bytes, std::size_t from,
                                           std::size_t limit, ScanState state, char delimiter);

namespace detail {
// Scans bytes[pos, size) from state `state`; returns the position after the
// last record-ending LF in that range, or `cut` when there is none. `state`
// is left as it is after the last byte.
std::size_t scan_records(std::string_view bytes, std::size_t pos, ScanState& state, std::size_t cut,
                         char delimiter);
}  // namespace detail

}  // namespace velmora::frame
