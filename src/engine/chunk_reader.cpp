#include "engine/chunk_reader.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/cancel.hpp"
#include "core/unicode.hpp"
#include "engine/line_ends.hpp"
#include "engine/open_table_source.hpp"
#include "engine/record_rules.hpp"
#include "frame/csv_scan.hpp"
#include "numparse/classify.hpp"

namespace velmora::engine {

namespace {

constexpr std::size_t kGrowStepBytes = 65536;

// A batch becomes one chunk per column. At chunk_bytes, a table of many
// thousands of columns gets a handful of rows per chunk, and what each chunk
// costs (its object, a pointer in its column, a step of every append and of
// the end-of-load merge) outweighs its values many times: such tables read
// batches of about kWideBytesPerColumn per column instead, up to
// kWideBatchMax. Narrower tables keep chunk_bytes.
constexpr std::size_t kWideColumns = 4096;
constexpr std::uint64_t kWideBytesPerColumn = 2048;
constexpr std::uint64_t kWideBatchMax = std::uint64_t{64} << 20;

}  // namespace

Error record_limit_error(std::uint64_t limit) {
  return Error(ErrorKind::Compute,
               fmt::format("a single record exceeds the {}-byte limit with no end in sight — the "
                           "file may be corrupt (e.g. an unterminated quote)",
                           limit));
}

bool is_too_many_fields_error(const Error& error) {
  return error.parse && error.parse->kind == ParseFault::Kind::TooManyFields;
}

bool is_invalid_utf8_error(const Error& error) {
  return error.parse && error.parse->kind == ParseFault::Kind::InvalidUtf8;
}

ChunkReader::ChunkReader(ReadingState state) : s_(std::move(state)) {}

ChunkReader::~ChunkReader() {
  // First, so a probe still reading stops before its next read.
  raise_cancel(s_.probe_cancel);
}

std::unique_ptr<TableSource> make_chunk_reader(ReadingState state) {
  return std::make_unique<ChunkReader>(std::move(state));
}

std::optional<char> ChunkReader::declared_delimiter() const {
  if (!s_.has_declared_delimiter) return std::nullopt;
  return effective_delimiter();
}

// The tab is told the declared byte, not the stand-in the reader splits on.
std::optional<char> ChunkReader::effective_delimiter() const {
  if (s_.wide_delimiter) return s_.wide_delimiter->declared();
  return s_.delimiter;
}

std::size_t ChunkReader::current_cut() const {
  if (s_.at_end) return s_.buffer.size();
  return frame::find_record_cut(buffered(), s_.delimiter);
}

Result<std::optional<std::size_t>> ChunkReader::cut_growing(const CancelFlag& cancel) {
  auto at_end_cut = [&]() -> std::optional<std::size_t> {
    if (s_.buffer.size() == 0) return std::nullopt;
    return s_.buffer.size();
  };
  if (s_.at_end) return at_end_cut();
  // The scanner keeps its position and quote state while the buffer grows,
  // so a record without an end costs one pass, not one pass per step.
  frame::RecordScanner scanner(s_.delimiter);
  std::size_t cut = scanner.feed(buffered());
  while (cut == 0) {
    if (is_cancelled(cancel)) return std::nullopt;
    if (s_.buffer.size() >= s_.options.max_record_bytes)
      return tl::unexpected(record_limit_error(s_.options.max_record_bytes));
    if (auto ok = fill_read_buffer(s_, s_.buffer.size() + kGrowStepBytes, cancel); !ok)
      return tl::unexpected(ok.error());
    if (s_.at_end) return at_end_cut();
    cut = scanner.feed(buffered());
  }
  return cut;
}

void ChunkReader::decide_line_ends() {
  s_.line_ends_decided = true;
  const std::string_view head =
      buffered().substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                               s_.buffer.size(), s_.options.first_chunk_bytes)));
  const bool whole = s_.at_end && head.size() == s_.buffer.size();
  if (!s_.has_declared_delimiter) s_.delimiter = sniff_delimiter(head, whole);
  if (s_.delimiter == '\r') return;  // declared: a CR separates fields then
  s_.cr_line_ends.emplace(s_.delimiter);
  s_.cr_line_ends->rewrite(s_.buffer.data(), 0, s_.buffer.size(), s_.at_end);
}

frame::CsvOptions ChunkReader::batch_options(bool header, bool ignore_errors) const {
  frame::CsvOptions o;
  o.delimiter = s_.delimiter;
  o.has_header = header;
  o.schema = s_.schema;
  o.infer_rows = 0;
  o.ignore_errors = ignore_errors;
  o.final_input = true;
  o.first_row = s_.rows_emitted;
  o.scratch_keeper = scratch_keeper_;
  return o;
}

std::uint64_t ChunkReader::later_batch_bytes() const {
  const std::size_t columns = s_.schema ? s_.schema->size() : 0;
  if (columns < kWideColumns) return s_.options.chunk_bytes;
  return std::max(s_.options.chunk_bytes, std::min(columns * kWideBytesPerColumn, kWideBatchMax));
}

Result<std::optional<frame::Table>> ChunkReader::next_batch(bool ignore_errors,
                                                            const CancelFlag& cancel) {
  if (in_flight_) return hand_over_in_flight(cancel);
  if (read_error_) return tl::unexpected(*std::exchange(read_error_, std::nullopt));
  const std::uint64_t target = s_.first_batch ? s_.options.first_chunk_bytes : later_batch_bytes();
  if (auto ok = fill_read_buffer(s_, target, cancel); !ok) return tl::unexpected(ok.error());
  if (is_cancelled(cancel)) return std::nullopt;
  if (s_.at_end && s_.buffer.size() == 0) return std::nullopt;
  if (!s_.line_ends_decided) decide_line_ends();

  if (!s_.first_batch && !s_.at_end && !ignore_errors) {
    // Later batches: the reader finds the cut while it parses, so the big
    // buffer is not scanned once more beforehand.
    frame::CsvOptions o = batch_options(false, false);
    o.final_input = false;
    o.cancel = cancel;
    auto started = frame::start_read_csv(buffered(), o);
    if (!started && is_cancelled(cancel)) return std::nullopt;
    if (!started) return tl::unexpected(std::move(started.error()));
    if (started->consumed() > 0) {
      s_.rows_emitted += started->rows();
      consume_front(s_, started->consumed());
      in_flight_ = std::move(*started);
      return hand_over_in_flight(cancel);
    }
    // No complete record in the buffer: grow it below.
  }

  auto cut = cut_growing(cancel);
  if (!cut) return tl::unexpected(std::move(cut.error()));
  if (!*cut) return std::nullopt;
  std::size_t n = **cut;

  if (ignore_errors) n = replace_invalid_utf8(n);
  const std::string_view region = buffered().substr(0, n);
  if (s_.first_batch) choose_forced_text_columns(region, ignore_errors);

  frame::CsvOptions o = batch_options(s_.first_batch, ignore_errors);
  o.cancel = cancel;
  auto parsed = frame::read_csv(region, o);
  // A cancelled parse consumed nothing and makes no batch.
  if (!parsed && is_cancelled(cancel)) return std::nullopt;
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  return accept(std::move(parsed->table), n);
}

Result<std::optional<frame::Table>> ChunkReader::accept(frame::Table table, std::size_t cut) {
  if (s_.first_batch) {
    s_.schema = table.schema();
    s_.first_batch = false;
  }
  s_.rows_emitted += table.height();
  consume_front(s_, cut);
  return std::optional<frame::Table>(std::move(table));
}

// The next batch is read and parsed while the workers copy this one into its
// columns: the copy spends most of its time in the kernel's first touch of
// the fresh pages, and a parse waiting for it left cores idle. The two
// batches take turns with two scratch sets from the pool, both paged in
// after the first two batches.
Result<std::optional<frame::Table>> ChunkReader::hand_over_in_flight(const CancelFlag& cancel) {
  frame::CsvReadInFlight batch = std::move(*in_flight_);
  in_flight_.reset();
  if (fill_next_batch(cancel)) start_next_batch(cancel);
  if (is_cancelled(cancel)) return std::nullopt;  // the copy is waited for, not used
  auto done = batch.finish();
  if (!done) return tl::unexpected(std::move(done.error()));
  if (is_cancelled(cancel)) return std::nullopt;
  return std::optional<frame::Table>(std::move(done->table));
}

// The fast path of next_batch, one call early. Anything else (the end of the
// file, a batch that fails or holds no whole record, a cancel) is left to
// the next call, which then reads the same bytes again as it would have.
bool ChunkReader::fill_next_batch(const CancelFlag& cancel) {
  if (s_.at_end) return false;
  if (auto ok = fill_read_buffer(s_, later_batch_bytes(), cancel); !ok) {
    read_error_ = std::move(ok.error());
    return false;
  }
  return !is_cancelled(cancel) && !s_.at_end;
}

void ChunkReader::start_next_batch(const CancelFlag& cancel) {
  frame::CsvOptions o = batch_options(false, false);
  o.final_input = false;
  o.cancel = cancel;
  auto started = frame::start_read_csv(buffered(), o);
  if (!started || started->consumed() == 0) return;
  s_.rows_emitted += started->rows();
  consume_front(s_, started->consumed());
  in_flight_ = std::move(*started);
}

void ChunkReader::choose_forced_text_columns(std::string_view region, bool ignore_errors) {
  std::vector<std::string> names;
  std::vector<std::optional<std::size_t>> indices;  // schema position when known

  frame::CsvOptions pre;
  pre.delimiter = s_.delimiter;
  pre.has_header = true;
  pre.all_text = true;
  // Wide rows are cut to the header here: they must not cost the header's
  // columns their classification once the ragged repair has widened the schema.
  pre.truncate_long_lines = true;
  pre.final_input = true;
  pre.scratch_keeper = scratch_keeper_;
  // A header alone (the first batch of a very wide file can be just that)
  // has no value that could make a column a number: it is not read twice.
  const std::optional<std::size_t> first_end =
      frame::next_record_end(region, 0, region.size(), frame::ScanState::FieldStart, s_.delimiter);
  const bool header_only = !first_end || *first_end == region.size();
  std::optional<frame::CsvResult> parsed;
  if (!header_only) {
    if (auto read = frame::read_csv(region, pre)) parsed = std::move(*read);
  }
  if (parsed) {
    // Classified as read: the batch is looked at once, so it needs no value
    // ranges or other state of a tab's buffer.
    const frame::Table& t = parsed->table;
    auto classes = numparse::classify_text_columns(t, static_cast<std::uint8_t>(s_.delimiter));
    for (std::uint64_t i : numparse::text_column_indices(classes)) {
      if (i >= t.width()) continue;
      names.push_back(t.names()[i]);
      indices.push_back(static_cast<std::size_t>(i));
    }
  }
  for (const std::string& name : s_.options.text_columns) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    indices.push_back(std::nullopt);
  }
  if (!names.empty()) {
    ensure_schema(ignore_errors);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (indices[k]) {
        force_text_column_at(*indices[k]);
      } else {
        force_text_column(names[k]);
      }
    }
  }
  s_.forced_text_names = std::move(names);
}

std::size_t ChunkReader::replace_invalid_utf8(std::size_t cut) {
  const std::string_view region = buffered().substr(0, cut);
  if (is_valid_utf8(region)) return cut;
  auto utf8 = TextDecoder::open("UTF-8");
  if (!utf8) return cut;
  frame::PodVector<char> fixed;
  fixed.reserve(s_.buffer.size() + s_.buffer.size() / 8 + 64);
  decode_chunk(*utf8, region, fixed, true);
  const std::size_t new_cut = fixed.size();
  fixed.append(s_.buffer.data() + cut, s_.buffer.size() - cut);
  s_.buffer = std::move(fixed);
  if (s_.cr_line_ends) s_.cr_line_ends->front_replaced(cut, new_cut);
  return new_cut;
}

void ChunkReader::ensure_schema(bool ignore_errors) {
  if (s_.schema) return;
  if (!s_.line_ends_decided) {
    // Asked before any batch (a re-read): the head is judged as the first
    // batch would judge it, so both read the file alike. A read error is
    // left to the batch.
    const CancelFlag never;
    if (fill_read_buffer(s_, s_.options.first_chunk_bytes, never)) decide_line_ends();
  }
  const std::size_t cut = current_cut();
  if (cut == 0) return;
  auto parsed = frame::read_csv(buffered().substr(0, cut), batch_options(true, ignore_errors));
  if (parsed) s_.schema = parsed->table.schema();
}

bool ChunkReader::is_numeric_column(const std::string& name) const {
  if (!s_.schema) return false;
  for (const frame::Field& f : *s_.schema)
    if (f.name == name) return frame::is_numeric(f.type);
  return false;
}

bool ChunkReader::force_text_column(const std::string& name) {
  if (!s_.schema) return false;
  for (frame::Field& f : *s_.schema) {
    if (f.name == name) {
      f.type = frame::DataType::Utf8;
      return true;
    }
  }
  return false;
}

bool ChunkReader::force_text_column_at(std::size_t index) {
  if (!s_.schema || index >= s_.schema->size()) return false;
  (*s_.schema)[index].type = frame::DataType::Utf8;
  return true;
}

// The batch's types as the first batch infers them: an integer column whose
// values are not all integers, or a float column with a value that is no
// number, would fail the typed parse. A column of nulls fits any type.
std::vector<std::size_t> ChunkReader::unfit_numeric_columns() {
  std::vector<std::size_t> out;
  if (!s_.schema) return out;
  const std::size_t cut = current_cut();
  if (cut == 0) return out;
  frame::CsvOptions o;
  o.delimiter = s_.delimiter;
  o.has_header = s_.first_batch;
  o.infer_rows = 0;
  o.truncate_long_lines = true;
  o.final_input = true;
  auto parsed = frame::read_csv(buffered().substr(0, cut), o);
  if (!parsed) return out;
  const frame::Table& t = parsed->table;
  const frame::Schema& schema = *s_.schema;
  for (std::size_t c = 0; c < std::min(t.width(), schema.size()); ++c) {
    const frame::Column& col = t.column(c);
    if (col.null_count() == col.size()) continue;
    const frame::DataType want = schema[c].type;
    const frame::DataType got = col.type();
    if ((want == frame::DataType::Int64 && got != frame::DataType::Int64) ||
        (want == frame::DataType::Float64 && got == frame::DataType::Utf8)) {
      out.push_back(c);
    }
  }
  return out;
}

std::string ChunkReader::column_name_at(std::size_t index) const {
  if (!s_.schema || index >= s_.schema->size()) return {};
  return (*s_.schema)[index].name;
}

std::vector<std::string> ChunkReader::take_text_columns() {
  return std::exchange(s_.forced_text_names, {});
}

std::optional<RaggedRows> ChunkReader::recover_ragged_rows(const Error& error) {
  if (!is_too_many_fields_error(error)) return std::nullopt;
  const std::size_t cut = current_cut();
  if (cut == 0) return std::nullopt;
  const std::string_view region = buffered().substr(0, cut);
  // At the end of the file the last line counts even without a line feed: a
  // wide last line would otherwise stay unrepairable.
  const std::vector<std::size_t> counts = line_field_counts(region, s_.delimiter, s_.at_end);

  RaggedRows out;
  if (s_.first_batch) {
    if (counts.size() < 2) return std::nullopt;
    const std::size_t header = counts[0];
    const std::size_t widest = *std::max_element(counts.begin() + 1, counts.end());
    if (widest <= header) return std::nullopt;
    frame::CsvOptions o;
    o.delimiter = s_.delimiter;
    o.has_header = true;
    // Types from every row, as the first batch infers them, so the batch read
    // again under this schema does not fail on a value past the first rows.
    o.infer_rows = 0;
    o.truncate_long_lines = true;
    o.final_input = true;
    auto parsed = frame::read_csv(region, o);
    if (!parsed) return std::nullopt;
    frame::Schema schema = parsed->table.schema();
    out.names = added_column_names(schema, header + 1, widest);
    for (const std::string& name : out.names)
      schema.push_back(frame::Field{name, frame::DataType::Utf8});
    s_.schema = std::move(schema);
    out.rows = ragged_row_numbers(std::span(counts).subspan(1), header, s_.rows_emitted);
  } else {
    if (!s_.schema || counts.empty()) return std::nullopt;
    const std::size_t width = s_.schema->size();
    const std::size_t widest = *std::max_element(counts.begin(), counts.end());
    if (widest <= width) return std::nullopt;
    frame::Schema schema = *s_.schema;
    out.names = added_column_names(schema, width + 1, widest);
    for (const std::string& name : out.names)
      schema.push_back(frame::Field{name, frame::DataType::Utf8});
    s_.schema = std::move(schema);
    out.rows = ragged_row_numbers(counts, width, s_.rows_emitted);
  }
  return out;
}

Result<std::unique_ptr<TableSource>> ChunkReader::reopen_with_detected_encoding(
    const Error& error) {
  if (s_.rows_emitted != 0) return std::unique_ptr<TableSource>();
  if (!is_invalid_utf8_error(error)) return std::unique_ptr<TableSource>();
  Receiver<ProbeAnswer> probe = std::move(s_.probe_receiver);
  if (!probe) return std::unique_ptr<TableSource>();
  // Bounded: the answer normally comes within one read of 1 MiB.
  TryRecv<ProbeAnswer> answer = probe.recv_for(s_.probe_wait);
  if (answer.status != RecvStatus::Value || !answer.value || !answer.value->has_value())
    return std::unique_ptr<TableSource>();
  return open_table_source_in_encoding(s_.path, s_.options, **answer.value);
}

}  // namespace velmora::engine
