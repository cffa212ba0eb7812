#pragma once
// The streaming reader of one table file: hands the file to its owner as a
// sequence of parsed batches (tables holding whole records only), and offers
// the repairs the load worker tries after a failed batch.
//
// Thread affinity: every operation runs on the owner's thread (the load worker
// or a re-read job) and needs exclusive use of the source.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel.hpp"
#include "core/result.hpp"
#include "frame/table.hpp"

namespace velmora::engine {

// The options of one open of a table file.
struct LoadOptions {
  std::vector<std::string> text_columns;       // columns read as text whatever they hold
  std::uint64_t first_chunk_bytes = 262144;    // buffer target of the first batch
  std::uint64_t chunk_bytes = 8388608;         // buffer target of later batches
  std::uint64_t max_record_bytes = 268435456;  // largest buffer without a complete record
};

// How the file's bytes are turned into UTF-8.
struct SourceEncoding {
  enum class Kind : std::uint8_t { Utf8, Utf8Bom, Utf16Le, Utf16Be, Detected };
  Kind kind = Kind::Utf8;
  std::string detected;  // WHATWG name of the encoding when kind == Detected ("windows-1252")

  // The label the status bar shows: "UTF-8", "UTF-8 BOM", "UTF-16 LE", "UTF-16 BE" or the name.
  std::string label() const;
  bool operator==(const SourceEncoding&) const = default;
};

// Text columns added for rows with more fields than the header.
struct RaggedRows {
  std::vector<std::string> names;   // added column names, in column order
  std::vector<std::uint64_t> rows;  // row numbers of the wide rows
  bool operator==(const RaggedRows&) const = default;
};

class TableSource {
 public:
  virtual ~TableSource() = default;

  // The next batch; nullopt at the end of the data or when `cancel` was seen.
  // After an error nothing is consumed: the next call reads the same bytes.
  virtual Result<std::optional<frame::Table>> next_batch(bool ignore_errors,
                                                         const CancelFlag& cancel) = 0;
  virtual std::optional<char> declared_delimiter() const = 0;
  virtual SourceEncoding source_encoding() const = 0;
  virtual std::optional<char> effective_delimiter() const = 0;
  virtual void ensure_schema(bool ignore_errors) = 0;
  virtual bool is_numeric_column(const std::string& name) const = 0;
  virtual bool force_text_column(const std::string& name) = 0;
  // As force_text_column, by schema position (for duplicate names).
  virtual bool force_text_column_at(std::size_t index) = 0;
  // The numeric columns (schema positions) that values of the batch being
  // read do not fit, found in one pass: forcing them one retry at a time
  // would read the batch again for every such column.
  virtual std::vector<std::size_t> unfit_numeric_columns() = 0;
  // The schema name at a position ("" past the end).
  virtual std::string column_name_at(std::size_t index) const = 0;
  virtual std::vector<std::string> take_text_columns() = 0;
  virtual std::optional<RaggedRows> recover_ragged_rows(const Error& error) = 0;
  // A new source for the same file in a detected legacy encoding; nullptr when
  // the repair does not apply (rows already returned, another error, no guess).
  virtual Result<std::unique_ptr<TableSource>> reopen_with_detected_encoding(
      const Error& error) = 0;
};

}  // namespace velmora::engine
