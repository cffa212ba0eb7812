#pragma once
// Parsing one piece of a CSV input (internal to the reader). A piece is a run
// of whole records; one worker parses it into a PieceScratch, reused between
// pieces and calls so that the hot loop writes into memory that is already
// paged in. The reader then copies the pieces into the final columns.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "frame/pod_vector.hpp"
#include "frame/types.hpp"

namespace velmora::frame::detail {

struct ParseConfig {
  char delimiter = ',';
  bool quoting = true;  // false when the delimiter is the quote byte
  std::size_t columns = 0;
  bool truncate_long_lines = false;
  bool ignore_errors = false;
  std::vector<DataType> types;  // one per column
  // Raised: the read stops. Polled per piece and per block of columns; a
  // part that saw it leaves its output unfinished, and the caller, seeing
  // the flag, drops the whole read.
  const std::atomic<bool>* cancel = nullptr;
};

// Value bounds before any value: lo above hi.
inline constexpr std::pair<std::int64_t, std::int64_t> kNoIntBounds{
    std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
inline constexpr std::pair<double, double> kNoFloatBounds{std::numeric_limits<double>::infinity(),
                                                          -std::numeric_limits<double>::infinity()};

// One column of a parsed piece. Rows are piece-local.
struct ColumnScratch {
  PodVector<std::int64_t> ints;
  // Bounds of the valid values stored (nulls left out; NaN never taken):
  // the assembly narrows a chunk whose pieces' integers all fit 32 bits, and
  // hands the bounds on as the chunk's value_bounds. Empty: lo > hi.
  std::int64_t int_lo = kNoIntBounds.first, int_hi = kNoIntBounds.second;
  PodVector<double> floats;
  double float_lo = kNoFloatBounds.first, float_hi = kNoFloatBounds.second;
  PodVector<std::uint8_t> bools;
  // Utf8: rows + 1 entries, starting at 0. Past 4 GiB of text they wrap and
  // too_much_text is set; such a piece is refused (text_over_limit) before
  // anything reads them.
  PodVector<std::uint32_t> offsets;
  PodVector<char> bytes;
  PodVector<std::uint64_t> null_rows;  // ascending
  bool too_much_text = false;
  void clear();
  std::size_t capacity_bytes() const;
};

struct PieceScratch {
  // The first column_count of the last reset are this piece's; any others
  // are kept from a wider piece.
  std::vector<ColumnScratch> columns;
  std::size_t rows = 0;
  std::string text;  // a rebuilt field text
  void reset(std::size_t column_count);
  std::size_t capacity_bytes() const;

 private:
  std::size_t used_ = 0;        // column_count of the last reset
  std::size_t idle_bytes_ = 0;  // capacity of the columns past used_
};

// The first problem met in a piece. Rows are piece-local.
struct PieceFault {
  ParseFault::Kind kind = ParseFault::Kind::UnfitValue;
  std::size_t row = 0;
  std::optional<std::size_t> column;
  std::string value;       // UnfitValue: the field's text
  std::size_t fields = 0;  // TooManyFields: the record's field count
};

inline constexpr std::size_t kNoBadByte = ~std::size_t{0};

struct PieceResult {
  std::size_t records_end = 0;  // input offset after the last record read
  std::optional<PieceFault> fault;
};

// A table this wide is parsed column-wise (parse_column_wise): storing each
// field as it is found would write to another column's scratch at every
// field, and every piece would need scratch for every column, which at
// 200,000 columns costs more than parsing its bytes. Instead the records of
// each piece are indexed (index_records, in parallel), and then the columns,
// in parallel blocks, are stored from all pieces into one scratch
// (store_columns), each column's values in the order parse_piece stores them.
inline constexpr std::size_t kColumnWiseColumns = 512;
bool parse_column_wise(std::size_t columns);

// Sets that width for its lifetime, so tests compare both ways of parsing on
// one input. Only while no read runs on another thread.
class ScopedColumnWiseColumns {
 public:
  explicit ScopedColumnWiseColumns(std::size_t columns);
  ~ScopedColumnWiseColumns();
  ScopedColumnWiseColumns(const ScopedColumnWiseColumns&) = delete;
  ScopedColumnWiseColumns& operator=(const ScopedColumnWiseColumns&) = delete;

 private:
  std::size_t saved_;
};

// The records of one piece: each field's offset from `begin` (at most the
// table's width per record) and where each record's fields start in that
// list, plus one entry for the end.
struct RecordIndex {
  std::size_t begin = 0;
  std::size_t end = 0;  // the piece's end
  PodVector<std::uint32_t> field_at;
  PodVector<std::size_t> record_at;
};

// Indexes the records of input[begin, end) as parse_piece reads them (`end`
// and `to_eof` as there); returns the offset after the last record read.
// Nullopt where parse_piece alone can tell what happens: a record longer
// than the table (without truncate_long_lines), a bad byte, a piece of 4 GiB.
std::optional<std::size_t> index_records(std::string_view input, std::size_t begin, std::size_t end,
                                         const ParseConfig& cfg, bool to_eof, RecordIndex& out);

// Stores columns [c0, c1) of every record of `pieces`, in order, into `out`
// (reset to the table's width; rows counted over all pieces). False when a
// value does not fit its column (parse_piece then tells which one is first)
// or the read is cancelled.
// Calls for disjoint column ranges may run at once.
bool store_columns(std::string_view input, std::span<const RecordIndex> pieces,
                   const ParseConfig& cfg, std::size_t c0, std::size_t c1, PieceScratch& out);

// Parses the records of input[begin, end) into `out` with the column types of
// `cfg`; `begin` must be a record boundary. With `to_eof` the input ends at
// `end` (a last record without LF counts, an open quote runs to the end);
// otherwise a record that `end` cuts is left out, so records_end == end tells
// that `end` is a record boundary. The field holding the first invalid UTF-8
// byte of the range (find_bad_utf8) is a fault.
PieceResult parse_piece(std::string_view input, std::size_t begin, std::size_t end,
                        const ParseConfig& cfg, bool to_eof, PieceScratch& out);

// What the values of a column seen so far allow.
struct ColumnClass {
  bool has_value = false;  // a non-null value was seen
  bool all_int = true;     // every value parses with parse_int64
  bool all_float = true;   // every value parses with parse_float64
  // Every value is an integer text ([+-]digits), of any size. Together with
  // !all_int: some integer lies beyond 64 bits, and a double would lose its
  // digits (two ids could become one value), so the column stays text.
  bool all_int_text = true;
};

// Classifies the values of at most max_rows records of input[begin, end) into
// `classes` (one per column, updated), with the record rules of parse_piece.
// Returns the offset after the last record read.
std::size_t classify_records(std::string_view input, std::size_t begin, std::size_t end,
                             const ParseConfig& cfg, bool to_eof, std::size_t max_rows,
                             std::vector<ColumnClass>& classes);

// Int64 when every value was an integer, Float64 when every value was a
// number and not every one an integer text, else (or with no value at all)
// Utf8.
DataType inferred_type(const ColumnClass& c);

struct FirstRecord {
  std::vector<std::string> fields;
  std::size_t end = 0;  // offset after its LF, or the input's end
  bool ended = false;   // ended by an LF
};

// The first record of the input, its fields' texts.
FirstRecord read_first_record(std::string_view input, char delimiter);

// Offset of the first byte of input[begin, end) that is not valid UTF-8 by
// the rules of check_utf8 (a sequence cut by `end` counts), or kNoBadByte.
std::size_t find_bad_utf8(std::string_view input, std::size_t begin, std::size_t end);

// find_bad_utf8 of a range, checked a block at a time just ahead of where the
// parse has come: the parse then reads bytes that the check has just brought
// into the cache, where a check of the whole piece first left a 2 MiB piece
// to be read twice from L3. The answers are those of find_bad_utf8: a block
// that cuts a character ends before it, and the next block starts there.
class Utf8Ahead {
 public:
  // Small enough to stay in L2 until the parse reads it, large enough that
  // the calls cost nothing.
  static constexpr std::size_t kBlock = std::size_t{64} << 10;

  Utf8Ahead(std::string_view input, std::size_t begin, std::size_t end)
      : input_(input), checked_(begin), end_(end), guard_(begin) {}
  // Any offset up to the guard is before the first bad byte, or is it.
  std::size_t guard() const { return guard_; }
  // Checks on until `to` is covered or the first bad byte is found; the new
  // guard. Offsets up to `to` then lie before the first bad byte exactly when
  // they are at most the guard.
  std::size_t reach(std::size_t to);

 private:
  std::string_view input_;
  std::size_t checked_;  // [begin, checked_) holds no bad byte
  std::size_t end_;
  std::size_t bad_ = kNoBadByte;
  std::size_t guard_;  // bad_ when found, else checked_
};

}  // namespace velmora::frame::detail
