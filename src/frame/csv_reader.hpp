#pragma once
// The CSV reader of the data layer.
//
// Input: UTF-8 bytes, one delimiter byte, quote '"', records ended by LF (a CR
// right before a record-ending LF is dropped). Parsed in parallel: the input
// is split at record boundaries, pieces are parsed into column chunks on
// worker threads, and the pieces' chunks become the columns' chunks.
//
// The record-boundary rules are those of csv_scan.hpp (one quote state
// machine for the reader and every caller that cuts records).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "frame/table.hpp"
#include "frame/types.hpp"

namespace velmora::frame {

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
};

struct CsvResult {
  Table table;
  std::size_t consumed = 0;  // bytes of input that the table holds (header included)
};

// Errors (kind Compute, with a ParseFault):
//   too many fields   "found more fields than defined ..." (TooManyFields)
//   bad bytes         "invalid utf-8 ..."                 (InvalidUtf8)
//   unfit value       "could not parse `VALUE` as TYPE in column 'NAME' ..." (UnfitValue)
//   empty input       "empty CSV input" (no ParseFault)
Result<CsvResult> read_csv(std::string_view input, const CsvOptions& options);

}  // namespace velmora::frame
