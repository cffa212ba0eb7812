#pragma once
// The CSV reader of the data layer.
//
// Input: UTF-8 bytes, one delimiter byte, quote '"', records ended by LF. The
// quote and record rules are those of csv_scan.hpp (one state machine for the
// reader and every caller that cuts records); text after a closing quote is
// kept as literal bytes ("a"b -> ab). A delimiter of '"' turns quoting off.
// Parsed in parallel: the input is split at record boundaries without a
// sequential pass, the pieces are parsed on worker threads, and their rows
// are copied into one chunk per column per 64 MiB of input, carved out of a
// single huge-page mapping and first touched by the workers.
//
// Reading rules (the settings the loader relies on, and our own choices):
//   - a CR right before a record-ending LF is dropped; any other CR is data,
//     also a last one at the end of the input;
//   - an empty unquoted field is null; "" is empty text in a String column
//     and null in any other; no white space is trimmed (" 3" is text);
//     quotes are syntax, so "12" is the number 12; no comment lines, no
//     null-value list;
//   - width: the schema's, else the header's field count, else the first
//     record's; shorter records are padded with nulls (an empty line is a
//     row of nulls), longer ones are an error unless truncate_long_lines;
//   - names: the schema's; else the header's as they are, duplicates kept
//     (callers address columns by index), an empty one "Column k" (k from 1,
//     made unique with " (2)", " (3)", ...); without a header "column_1", ...;
//   - inference: Int64 when every non-null value parses with parse_int64
//     (exact, never through a double), else Float64 when every one parses
//     with parse_float64 (so an integer beyond i64 makes the column Float64),
//     else String; a column without values is String. Booleans are never
//     inferred: a Boolean column would escape the load worker's repair that
//     forces a non-numeric column to text, and string filters and search;
//   - a Bool column of a given schema takes true/false in any letter case, a
//     Null column only empty fields.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/cancel.hpp"
#include "core/result.hpp"
#include "frame/table.hpp"
#include "frame/types.hpp"

namespace velmora::frame {

// Scratch of wide reads kept between the reads that share it (the batches of
// one load). A table read column-wise needs scratch for every column, more
// than the reader's shared pool keeps, so without one each read allocated
// and paged in that scratch again, an object per column. Freed with its last
// owner; any thread.
class CsvScratchKeeper;
std::shared_ptr<CsvScratchKeeper> make_csv_scratch_keeper();

struct CsvOptions {
  char delimiter = ',';
  bool has_header = true;
  // Column names and types to read with. With a header line, the header is
  // consumed and the schema's names are used. Lines with fewer fields than
  // the schema are padded with nulls.
  std::optional<Schema> schema;
  // Without a schema: infer each column's type from the first `infer_rows`
  // data rows (0 = every row).
  std::size_t infer_rows = 0;
  bool all_text = false;             // read every column as String, no inference
  bool ignore_errors = false;        // values that do not fit their type become null
  bool truncate_long_lines = false;  // extra fields are dropped instead of failing
  // True: the input is complete (a last line without LF is a record, an open
  // quote runs to the end). False: only complete records are read and
  // `consumed` tells where the unread rest begins.
  bool final_input = true;
  unsigned threads = 0;  // 0 = as many as the machine has
  // Data rows of the file before this input: errors count rows from there,
  // so a batch deep in a file names the file's own row.
  std::uint64_t first_row = 0;
  // Raised while the read runs: it stops within a piece or a block of
  // columns and fails with "the read was cancelled" (kind Compute, no
  // ParseFault); no table comes out of it.
  CancelFlag cancel;
  // Where a column-wise read takes and leaves its scratch; none: the shared
  // pool, which frees what passes its budget.
  std::shared_ptr<CsvScratchKeeper> scratch_keeper;
};

struct CsvResult {
  Table table;
  std::size_t consumed = 0;  // bytes of input that the table holds (header included)
};

// Errors are of kind Compute; all but empty input and too much text carry a
// ParseFault whose row is the 0-based data row within this input plus
// `first_row` (the message counts rows from 1) and is absent for the header
// line:
//   too many fields  "found more fields than defined: row 8 has 5 fields, the
//                    table has 3 columns" (TooManyFields, column_index = the
//                    first extra field); not covered by ignore_errors
//   bad bytes        "invalid utf-8 in column 'name' (row 8)" (InvalidUtf8);
//                    not covered by ignore_errors
//   unfit value      "could not parse `n/a` as Int64 in column 'price' (row 8)"
//                    (UnfitValue, value = the field's text, shown cut to 200
//                    bytes in the message)
//   empty input      "empty CSV input"
//   too much text    "column 'notes' holds more than 4294967295 bytes of text
//                    in rows 8 to 8, more than one chunk can address" (only a
//                    record of gigabytes gets there)
// With several, the first in input order is reported, whatever the thread
// count. A record that a partial input (final_input false) cuts off is not
// read, and nothing in it is an error.
// With final_input false: no complete line at all gives an empty table with
// consumed 0; a complete header line alone gives its columns with no rows.
Result<CsvResult> read_csv(std::string_view input, const CsvOptions& options);

// A read whose last rows are still being copied into their columns by the
// reader's workers, so that the caller can go on (read and parse its next
// input) meanwhile. The input may change or go once this exists: the copy
// reads only the reader's own scratch. Destroying it waits for the copy.
// Owned by one thread.
class CsvReadInFlight {
 public:
  CsvReadInFlight();
  CsvReadInFlight(CsvReadInFlight&&) noexcept;
  CsvReadInFlight& operator=(CsvReadInFlight&&) noexcept;
  ~CsvReadInFlight();

  std::size_t consumed() const;  // as CsvResult::consumed
  std::uint64_t rows() const;    // the table's height

  // Waits for the copy; the result (once).
  Result<CsvResult> finish();

 private:
  friend Result<CsvReadInFlight> start_read_csv(std::string_view, const CsvOptions&);
  struct State;
  std::unique_ptr<State> state_;
};

// read_csv, up to the last copy: the same result and errors, after finish.
Result<CsvReadInFlight> start_read_csv(std::string_view input, const CsvOptions& options);

}  // namespace velmora::frame
