#include "frame/csv_reader.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>

#include "frame/csv_assemble.hpp"
#include "frame/csv_parse_piece.hpp"
#include "frame/csv_scan.hpp"
#include "frame/csv_workers.hpp"

namespace velmora::frame {

namespace {

using detail::ColumnClass;
using detail::FirstRecord;
using detail::ParseConfig;
using detail::PieceFault;
using detail::PieceScratch;
using detail::Workers;

constexpr std::size_t kMinPiece = std::size_t{64} << 10;
constexpr std::size_t kMaxPiece = std::size_t{2} << 20;
// Pieces parsed before their rows are copied into chunks; bounds the scratch
// memory of one call on a large input.
constexpr std::size_t kWaveBytes = std::size_t{64} << 20;
// Scratch kept between calls for reuse (already paged in).
constexpr std::size_t kPoolBudget = std::size_t{32} << 20;
constexpr std::size_t kShownValueMax = 200;
// Columns one task of a wide table's per-column work takes at least: below
// twice this, sharing the work out costs more than it saves.
constexpr std::size_t kColumnsPerTask = 8192;

// Reused piece scratch, shared by all calls (and threads).
class ScratchPool {
 public:
  std::unique_ptr<PieceScratch> take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::make_unique<PieceScratch>();
    auto s = std::move(free_.back());
    free_.pop_back();
    kept_ -= s->capacity_bytes();
    return s;
  }
  void give(std::unique_ptr<PieceScratch> s) {
    std::size_t b = s->capacity_bytes();
    std::lock_guard lock(mutex_);
    if (kept_ + b > kPoolBudget) return;  // freed on return
    kept_ += b;
    free_.push_back(std::move(s));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PieceScratch>> free_;
  std::size_t kept_ = 0;
};

// Never destroyed: a load worker the exit did not wait for may still parse
// while static objects are destroyed.
ScratchPool& scratch_pool() {
  static ScratchPool* pool = new ScratchPool;
  return *pool;
}

}  // namespace

// At most this many scratches: a load has two batches in hand at once (one
// parsed while the other is copied).
class CsvScratchKeeper {
 public:
  static constexpr std::size_t kKept = 2;
  std::unique_ptr<detail::PieceScratch> take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return std::make_unique<detail::PieceScratch>();
    auto s = std::move(kept_.back());
    kept_.pop_back();
    return s;
  }
  void give(std::unique_ptr<detail::PieceScratch> s) {
    std::lock_guard lock(mutex_);
    if (kept_.size() < kKept) kept_.push_back(std::move(s));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<detail::PieceScratch>> kept_;  // guarded by mutex_
};

std::shared_ptr<CsvScratchKeeper> make_csv_scratch_keeper() {
  return std::make_shared<CsvScratchKeeper>();
}

namespace {

// Scratch for the pieces of one wave, back to the keeper or the pool when done.
class ScratchSet {
 public:
  explicit ScratchSet(std::size_t n, std::shared_ptr<CsvScratchKeeper> keeper = nullptr)
      : keeper_(std::move(keeper)) {
    owned_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      owned_.push_back(keeper_ ? keeper_->take() : scratch_pool().take());
      ptrs_.push_back(owned_.back().get());
    }
  }
  ~ScratchSet() {
    for (auto& s : owned_) {
      if (keeper_) {
        keeper_->give(std::move(s));
      } else {
        scratch_pool().give(std::move(s));
      }
    }
  }
  ScratchSet(const ScratchSet&) = delete;
  ScratchSet& operator=(const ScratchSet&) = delete;
  PieceScratch& operator[](std::size_t i) { return *ptrs_[i]; }
  std::span<PieceScratch* const> all() const { return ptrs_; }

 private:
  std::shared_ptr<CsvScratchKeeper> keeper_;
  std::vector<std::unique_ptr<PieceScratch>> owned_;
  std::vector<PieceScratch*> ptrs_;
};

// --- Error texts -------------------------------------------------------------

// A value as shown in a message: long ones are cut at a character boundary.
std::string shown_value(std::string_view v) {
  if (v.size() <= kShownValueMax) return std::string(v);
  std::size_t n = kShownValueMax;
  while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
    --n;
  return std::string(v.substr(0, n)) + "…";
}

Error cancelled_read() {
  return Error(ErrorKind::Compute, "the read was cancelled");
}

Error header_error(ParseFault::Kind kind, std::string message) {
  ParseFault f;
  f.kind = kind;
  return Error(ErrorKind::Compute, std::move(message), std::move(f));
}

Error piece_error(const PieceFault& pf, std::uint64_t row, const std::vector<std::string>& names,
                  const std::vector<DataType>& types) {
  ParseFault f;
  f.kind = pf.kind;
  f.row = row;
  f.column_index = pf.column;
  if (pf.column && *pf.column < names.size()) f.column_name = names[*pf.column];
  std::string message;
  switch (pf.kind) {
    case ParseFault::Kind::TooManyFields:
      message = fmt::format(
          "found more fields than defined: row {} has {} fields, the table has {} columns", row + 1,
          pf.fields, names.size());
      break;
    case ParseFault::Kind::InvalidUtf8:
      message = f.column_index && *f.column_index < names.size()
                    ? fmt::format("invalid utf-8 in column '{}' (row {})", f.column_name, row + 1)
                    : fmt::format("invalid utf-8 in row {}", row + 1);
      break;
    case ParseFault::Kind::UnfitValue:
      f.value = pf.value;
      message =
          fmt::format("could not parse `{}` as {} in column '{}' (row {})", shown_value(pf.value),
                      dtype_name(types[*pf.column]), f.column_name, row + 1);
      break;
  }
  return Error(ErrorKind::Compute, std::move(message), std::move(f));
}

// --- Column names ------------------------------------------------------------

// Header names as given; an empty one becomes "Column k" (k 1-based), made
// unique with " (2)", " (3)", ... Duplicates are kept: columns are addressed
// by index.
std::vector<std::string> header_names(std::vector<std::string> names) {
  // Most headers name every column: no set of every name for each batch.
  if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); }))
    return names;
  std::unordered_set<std::string> taken(names.begin(), names.end());
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!names[k].empty()) continue;
    std::string base = fmt::format("Column {}", k + 1);
    std::string candidate = base;
    for (std::size_t n = 2; taken.count(candidate); ++n)
      candidate = fmt::format("{} ({})", base, n);
    taken.insert(candidate);
    names[k] = std::move(candidate);
  }
  return names;
}

std::vector<std::string> numbered_names(std::size_t n) {
  std::vector<std::string> names;
  names.reserve(n);
  for (std::size_t k = 1; k <= n; ++k)
    names.push_back(fmt::format("column_{}", k));
  return names;
}

// --- Pieces ------------------------------------------------------------------
//
// The input is cut into ranges of about the same size, and each range start
// looks for a record boundary without reading what comes before it: first one
// that holds for every scan state (certain; needs a quote nearby), else the
// first LF that ends a record when the start lies outside quotes (tentative:
// wrong only when the range starts inside a quoted field that holds an LF).
// Workers parse the pieces between these boundaries. A piece that starts at a
// true boundary and ends exactly at its end proves the next boundary true;
// where one does not (it stops at the last record it could finish), the next
// piece is parsed again from there. The pieces are therefore exactly the
// records of a sequential parse, for every input.

constexpr std::size_t kBytesPerColumn = 2048;
constexpr std::size_t kSyncWindow = std::size_t{16} << 10;

std::vector<std::size_t> plan_pieces(std::string_view input, std::size_t from, char delimiter,
                                     std::size_t columns, Workers& workers) {
  const std::size_t n = input.size();
  const std::size_t len = n - from;
  std::size_t target = kMaxPiece;
  if (workers.threads() > 1) {
    target = std::clamp(len / (4 * std::size_t{workers.threads()}), kMinPiece, kMaxPiece);
  }
  // Each piece keeps scratch per column and is copied per column: wider
  // tables get fewer, longer pieces, up to the width read column-wise, whose
  // pieces are only indexed.
  if (!detail::parse_column_wise(columns)) target = std::max(target, columns * kBytesPerColumn);
  const std::size_t ranges = std::max<std::size_t>(1, len / target);
  auto range_start = [&](std::size_t k) {
    return from + static_cast<std::size_t>(static_cast<unsigned __int128>(len) * k / ranges);
  };
  std::vector<std::optional<std::size_t>> at(ranges);
  at[0] = from;
  workers.for_each(ranges, [&](std::size_t k) {
    if (k == 0) return;
    std::size_t r = range_start(k), limit = range_start(k + 1);
    at[k] = find_sync_boundary(input, r, std::min(limit, r + kSyncWindow), delimiter);
    if (!at[k]) {
      char before = input[r - 1];
      ScanState guess =
          before == delimiter || before == '\n' ? ScanState::FieldStart : ScanState::Unquoted;
      at[k] = next_record_end(input, r, limit, guess, delimiter);
    }
  });
  std::vector<std::size_t> bounds;
  for (const auto& b : at) {
    if (b && *b < n && (bounds.empty() || *b > bounds.back())) bounds.push_back(*b);
  }
  bounds.push_back(n);
  return bounds;
}

// --- Types -------------------------------------------------------------------

// Column types from the values of every record (verifying and repairing the
// piece bounds on the way), or of the first infer_rows records.
std::vector<DataType> infer_types(std::string_view input, std::vector<std::size_t>& bounds,
                                  const ParseConfig& cfg, const CsvOptions& options,
                                  Workers& workers) {
  const std::size_t ncols = cfg.columns;
  std::vector<ColumnClass> merged(ncols);
  if (options.infer_rows > 0) {
    detail::classify_records(input, bounds.front(), input.size(), cfg, options.final_input,
                             options.infer_rows, merged);
  } else {
    const std::size_t pieces = bounds.size() - 1;
    std::vector<std::vector<ColumnClass>> per(pieces, std::vector<ColumnClass>(ncols));
    std::vector<std::size_t> ends(pieces);
    auto run = [&](std::size_t k) {
      if (is_cancelled(cfg.cancel)) return;  // the caller drops the read
      per[k].assign(ncols, ColumnClass{});
      bool to_eof = k + 1 == pieces && options.final_input;
      ends[k] = detail::classify_records(input, bounds[k], bounds[k + 1], cfg, to_eof,
                                         ~std::size_t{0}, per[k]);
    };
    workers.for_each(pieces, run);
    for (std::size_t k = 0; k + 1 < pieces; ++k) {
      if (ends[k] != bounds[k + 1]) {
        bounds[k + 1] = ends[k];
        run(k + 1);
      }
    }
    for (const auto& classes : per) {
      for (std::size_t c = 0; c < ncols; ++c) {
        merged[c].has_value |= classes[c].has_value;
        merged[c].all_int &= classes[c].all_int;
        merged[c].all_int_text &= classes[c].all_int_text;
        merged[c].all_float &= classes[c].all_float;
      }
    }
  }
  std::vector<DataType> types(ncols);
  for (std::size_t c = 0; c < ncols; ++c)
    types[c] = detail::inferred_type(merged[c]);
  return types;
}

// --- Column-wise waves ---------------------------------------------------------

// A wave of a wide table read column-wise (see csv_parse_piece.hpp): one
// scratch holding all its rows, and the offset after its last record.
struct ColumnWave {
  std::unique_ptr<ScratchSet> scratch;
  std::size_t records_end = 0;
};

// Column tasks per thread: blocks of columns differ in their text, so more
// tasks than threads keep the threads busy to the end.
constexpr std::size_t kColumnTasksPerThread = 8;

// Reads pieces [w0, w1) column-wise: indexes each piece's records, verifying
// and repairing the bounds as the row path does, then stores the columns in
// parallel blocks. Nullopt where the row path must read the wave (a fault,
// a long record); the bounds it repaired are true record boundaries.
std::optional<ColumnWave> read_wave_by_columns(std::string_view input,
                                               std::vector<std::size_t>& bounds, std::size_t w0,
                                               std::size_t w1, const ParseConfig& cfg,
                                               const CsvOptions& options, Workers& workers) {
  const std::size_t pieces = bounds.size() - 1;
  const std::size_t count = w1 - w0;
  std::vector<detail::RecordIndex> index(count);
  std::vector<std::optional<std::size_t>> ends(count);
  auto run = [&](std::size_t i) {
    if (is_cancelled(cfg.cancel)) return;  // no end: the caller drops the read
    std::size_t k = w0 + i;
    std::size_t b = bounds[k], e = bounds[k + 1];
    bool to_eof = k + 1 == pieces && options.final_input;
    ends[i] = detail::index_records(input, b, e, cfg, to_eof, index[i]);
  };
  workers.for_each(count, run);
  for (std::size_t i = 0; i < count; ++i) {
    if (!ends[i]) return std::nullopt;
    std::size_t k = w0 + i;
    if (k + 1 < pieces && *ends[i] != bounds[k + 1]) {
      bounds[k + 1] = *ends[i];
      if (i + 1 < count) run(i + 1);  // else the next wave starts there
    }
  }
  if (is_cancelled(cfg.cancel)) return std::nullopt;
  ColumnWave wave;
  wave.records_end = *ends[count - 1];
  wave.scratch = std::make_unique<ScratchSet>(1, options.scratch_keeper);
  PieceScratch& out = (*wave.scratch)[0];
  out.reset(cfg.columns);
  const std::size_t ncols = cfg.columns;
  const std::size_t tasks = std::min(ncols, std::size_t{workers.threads()} * kColumnTasksPerThread);
  std::vector<char> stored(tasks, 0);
  workers.for_each(tasks, [&](std::size_t t) {
    stored[t] =
        detail::store_columns(input, index, cfg, ncols * t / tasks, ncols * (t + 1) / tasks, out);
  });
  if (std::find(stored.begin(), stored.end(), 0) != stored.end()) return std::nullopt;
  for (const detail::RecordIndex& piece : index)
    out.rows += piece.record_at.size() - 1;
  return wave;
}

}  // namespace

struct CsvReadInFlight::State {
  std::optional<CsvResult> ready;  // a result known without any copy
  std::vector<std::string> names;
  std::vector<DataType> types;
  std::vector<std::vector<ChunkPtr>> chunks;  // of the waves already done
  std::size_t consumed = 0;
  std::uint64_t rows = 0;
  // The last wave: its scratch, then the copy out of it, so the copy is
  // waited for before the scratch goes back to the pool.
  std::unique_ptr<ScratchSet> scratch;
  std::unique_ptr<detail::ChunkAssembly> assembly;
  unsigned threads = 0;  // as CsvOptions::threads
};

CsvReadInFlight::CsvReadInFlight() = default;
CsvReadInFlight::CsvReadInFlight(CsvReadInFlight&&) noexcept = default;
CsvReadInFlight& CsvReadInFlight::operator=(CsvReadInFlight&&) noexcept = default;
CsvReadInFlight::~CsvReadInFlight() = default;

std::size_t CsvReadInFlight::consumed() const {
  if (!state_) return 0;
  return state_->ready ? state_->ready->consumed : state_->consumed;
}

std::uint64_t CsvReadInFlight::rows() const {
  if (!state_) return 0;
  return state_->ready ? state_->ready->table.height() : state_->rows;
}

Result<CsvResult> CsvReadInFlight::finish() {
  if (!state_) return CsvResult{};
  std::unique_ptr<State> st = std::move(state_);
  if (st->ready) return std::move(*st->ready);
  std::vector<ChunkPtr> wave;
  if (st->assembly) wave = st->assembly->finish();
  // A column costs a few small allocations, which a wide table makes by the
  // hundred thousand: they are spread over the workers.
  const std::size_t ncols = st->types.size();
  std::vector<Column> columns(ncols);
  Workers workers(st->threads);
  const std::size_t tasks =
      std::max<std::size_t>(1, std::min(ncols / kColumnsPerTask, std::size_t{workers.threads()}));
  workers.for_each(tasks, [&](std::size_t t) {
    for (std::size_t c = ncols * t / tasks; c < ncols * (t + 1) / tasks; ++c) {
      std::vector<ChunkPtr>& list = st->chunks[c];
      if (c < wave.size() && wave[c]) list.push_back(std::move(wave[c]));
      columns[c] = Column(st->types[c], std::move(list));
    }
  });
  auto table = Table::make(std::move(st->names), std::move(columns));
  if (!table) return fail(table.error());
  return CsvResult{std::move(*table), st->consumed};
}

Result<CsvResult> read_csv(std::string_view input, const CsvOptions& options) {
  auto started = start_read_csv(input, options);
  if (!started) return fail(std::move(started.error()));
  return started->finish();
}

Result<CsvReadInFlight> start_read_csv(std::string_view input, const CsvOptions& options) {
  auto ready = [](CsvResult r) {
    CsvReadInFlight f;
    f.state_ = std::make_unique<CsvReadInFlight::State>();
    f.state_->ready = std::move(r);
    return f;
  };
  if (input.empty()) {
    if (options.final_input) return fail(ErrorKind::Compute, "empty CSV input");
    return ready(CsvResult{});
  }
  if (is_cancelled(options.cancel)) return fail(cancelled_read());
  const char delimiter = options.delimiter;
  Workers workers(options.threads);

  // Header line and columns.
  std::size_t data_begin = 0;
  std::vector<std::string> header;
  if (options.has_header) {
    FirstRecord first = detail::read_first_record(input, delimiter);
    if (!first.ended && !options.final_input) return ready(CsvResult{});
    if (detail::find_bad_utf8(input, 0, first.end) != detail::kNoBadByte) {
      return fail(header_error(ParseFault::Kind::InvalidUtf8, "invalid utf-8 in the header line"));
    }
    header = std::move(first.fields);
    data_begin = first.end;
  }
  ParseConfig cfg;
  cfg.delimiter = delimiter;
  cfg.quoting = delimiter != '"';
  cfg.truncate_long_lines = options.truncate_long_lines;
  cfg.ignore_errors = options.ignore_errors;
  std::vector<std::string> names;
  if (options.schema) {
    names.reserve(options.schema->size());
    cfg.types.reserve(options.schema->size());
    for (const Field& f : *options.schema) {
      names.push_back(f.name);
      cfg.types.push_back(options.all_text ? DataType::Utf8 : f.type);
    }
    if (header.size() > names.size() && !options.truncate_long_lines) {
      return fail(header_error(
          ParseFault::Kind::TooManyFields,
          fmt::format("found more fields than defined: the header line has {} fields, the "
                      "schema has {} columns",
                      header.size(), names.size())));
    }
  } else if (options.has_header) {
    names = header_names(std::move(header));
  } else {
    FirstRecord first = detail::read_first_record(input, delimiter);
    if (!first.ended && !options.final_input) return ready(CsvResult{});
    names = numbered_names(first.fields.size());
  }
  cfg.columns = names.size();

  cfg.cancel = options.cancel.get();
  std::vector<std::size_t> bounds = plan_pieces(input, data_begin, delimiter, cfg.columns, workers);
  if (!options.schema) {
    if (options.all_text) {
      cfg.types.assign(cfg.columns, DataType::Utf8);
    } else {
      cfg.types = infer_types(input, bounds, cfg, options, workers);
      if (is_cancelled(cfg.cancel)) return fail(cancelled_read());
    }
  }

  // Typed parse, a wave of pieces at a time; the walk over each wave's results
  // verifies the bounds as described above. The last wave's copy is left
  // running for the caller.
  CsvReadInFlight out;
  out.state_ = std::make_unique<CsvReadInFlight::State>();
  CsvReadInFlight::State& st = *out.state_;
  st.chunks.resize(cfg.columns);
  st.threads = options.threads;
  const std::size_t pieces = bounds.size() - 1;
  std::uint64_t rows_before = 0;
  std::size_t data_end = data_begin;
  for (std::size_t w0 = 0; w0 < pieces;) {
    const std::uint64_t wave_row = rows_before;
    std::size_t w1 = w0 + 1;
    while (w1 < pieces && bounds[w1 + 1] - bounds[w0] <= kWaveBytes)
      ++w1;
    const std::size_t count = w1 - w0;
    std::unique_ptr<ScratchSet> scratch_set;
    if (detail::parse_column_wise(cfg.columns)) {
      if (std::optional<ColumnWave> wave =
              read_wave_by_columns(input, bounds, w0, w1, cfg, options, workers)) {
        scratch_set = std::move(wave->scratch);
        rows_before += (*scratch_set)[0].rows;
        data_end = wave->records_end;
      } else if (is_cancelled(cfg.cancel)) {
        return fail(cancelled_read());
      }
    }
    if (!scratch_set) {
      scratch_set = std::make_unique<ScratchSet>(count);
      ScratchSet& scratch = *scratch_set;
      std::vector<detail::PieceResult> results(count);
      auto run = [&](std::size_t i) {
        // Skipped, its scratch left as it was: the read is dropped below.
        if (is_cancelled(cfg.cancel)) return;
        std::size_t k = w0 + i;
        std::size_t b = bounds[k], e = bounds[k + 1];
        bool to_eof = k + 1 == pieces && options.final_input;
        results[i] = detail::parse_piece(input, b, e, cfg, to_eof, scratch[i]);
      };
      workers.for_each(count, run);
      for (std::size_t i = 0; i < count; ++i) {
        const detail::PieceResult& r = results[i];
        if (r.fault)
          return fail(piece_error(*r.fault, options.first_row + rows_before + r.fault->row, names,
                                  cfg.types));
        rows_before += scratch[i].rows;
        std::size_t k = w0 + i;
        data_end = r.records_end;
        if (k + 1 < pieces && r.records_end != bounds[k + 1]) {
          bounds[k + 1] = r.records_end;
          if (i + 1 < count) run(i + 1);  // else the next wave starts there
        }
      }
    }
    // Before anything reads the scratch of a piece that was skipped.
    if (is_cancelled(cfg.cancel)) return fail(cancelled_read());
    ScratchSet& scratch = *scratch_set;
    if (auto c = detail::text_over_limit(scratch.all(), cfg.types)) {
      return fail(ErrorKind::Compute,
                  fmt::format("column '{}' holds more than {} bytes of text in rows {} to {}, "
                              "more than one chunk can address",
                              names[*c], detail::chunk_text_limit(), wave_row + 1, rows_before));
    }
    if (w1 == pieces) {
      st.assembly = std::make_unique<detail::ChunkAssembly>(scratch.all(), cfg.types, workers);
      st.scratch = std::move(scratch_set);
    } else {
      std::vector<ChunkPtr> wave = detail::assemble_chunks(scratch.all(), cfg.types, workers);
      for (std::size_t c = 0; c < cfg.columns; ++c) {
        if (wave[c]) st.chunks[c].push_back(std::move(wave[c]));
      }
    }
    w0 = w1;
  }
  st.names = std::move(names);
  st.types = std::move(cfg.types);
  st.consumed = data_end;
  st.rows = rows_before;
  return out;
}

}  // namespace velmora::frame
