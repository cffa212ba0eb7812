#pragma once
// The table source over a delimited text file: cuts the decoded buffer at its
// last complete record, sniffs the delimiter and picks the text columns on the
// first batch, parses with the CSV reader, and offers the repairs the load
// worker tries after a failed batch.
//
// Thread affinity: the owner's thread only. The destructor raises the probe's
// cancel flag before anything else is released.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reading_state.hpp"
#include "engine/table_source.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::engine {

// The error of a buffer that holds `limit` bytes without a complete record.
Error record_limit_error(std::uint64_t limit);

// Whether a failed batch's error is a too-many-fields / an invalid-UTF-8 one:
// decided by the structured fault when the error has one, else by the phrases
// in its text.
bool is_too_many_fields_error(const Error& error);
bool is_invalid_utf8_error(const Error& error);

class ChunkReader final : public TableSource {
 public:
  explicit ChunkReader(ReadingState state);
  ~ChunkReader() override;
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  Result<std::optional<frame::Table>> next_batch(bool ignore_errors,
                                                 const CancelFlag& cancel) override;
  std::optional<char> declared_delimiter() const override;
  SourceEncoding source_encoding() const override { return s_.encoding; }
  std::optional<char> effective_delimiter() const override;
  void ensure_schema(bool ignore_errors) override;
  bool is_numeric_column(const std::string& name) const override;
  bool force_text_column(const std::string& name) override;
  bool force_text_column_at(std::size_t index) override;
  std::vector<std::size_t> unfit_numeric_columns() override;
  std::string column_name_at(std::size_t index) const override;
  std::vector<std::string> take_text_columns() override;
  std::optional<RaggedRows> recover_ragged_rows(const Error& error) override;
  Result<std::unique_ptr<TableSource>> reopen_with_detected_encoding(const Error& error) override;

  const ReadingState& state() const { return s_; }

 private:
  std::string_view buffered() const { return {s_.buffer.data(), s_.buffer.size()}; }
  // The cut of the buffer as it is (the whole buffer at the end of the file).
  std::size_t current_cut() const;
  // Grows the buffer until it holds a complete record (or the file ends);
  // nullopt on cancel or when no data is left.
  Result<std::optional<std::size_t>> cut_growing(const CancelFlag& cancel);
  frame::CsvOptions batch_options(bool header, bool ignore_errors) const;
  // The buffer target of a batch after the first.
  std::uint64_t later_batch_bytes() const;
  // Once, on the first batch's head: sniffs the delimiter of an undeclared
  // file, then has every lone CR outside quotes, here and in every byte read
  // later, rewritten as LF (see line_ends.hpp).
  void decide_line_ends();
  void choose_forced_text_columns(std::string_view region, bool ignore_errors);
  // Replaces malformed UTF-8 in the first `cut` bytes by U+FFFD; the new cut.
  std::size_t replace_invalid_utf8(std::size_t cut);
  Result<std::optional<frame::Table>> accept(frame::Table table, std::size_t cut);
  // Later batches are read one ahead: while the workers copy one batch into
  // its columns, this thread reads and parses the next.
  Result<std::optional<frame::Table>> hand_over_in_flight(const CancelFlag& cancel);
  // False when the next batch is left to the next call.
  bool fill_next_batch(const CancelFlag& cancel);
  // A cancel stops its parse; nothing is then consumed.
  void start_next_batch(const CancelFlag& cancel);

  ReadingState s_;
  // A later batch already consumed from the buffer (and counted in
  // rows_emitted), still being copied into its columns; the next call
  // returns it. Only ever set after a good batch, never across an error.
  std::optional<frame::CsvReadInFlight> in_flight_;
  // A read error met while reading ahead, returned by the next call.
  std::optional<Error> read_error_;
  // Every read of this source shares its scratch: the batches of a wide
  // table would otherwise page in scratch for every column each time.
  std::shared_ptr<frame::CsvScratchKeeper> scratch_keeper_ = frame::make_csv_scratch_keeper();
};

std::unique_ptr<TableSource> make_chunk_reader(ReadingState state);

}  // namespace velmora::engine
