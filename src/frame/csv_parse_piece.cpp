#include "frame/csv_parse_piece.hpp"

#include "core/cancel.hpp"
#include "core/unicode.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

#include "frame/chunk.hpp"
#include "frame/csv_scan.hpp"
#include "frame/csv_tokenize.hpp"
#include "frame/field_parse.hpp"

namespace velmora::frame::detail {

void ColumnScratch::clear() {
  ints.clear();
  int_lo = kNoIntBounds.first;
  int_hi = kNoIntBounds.second;
  floats.clear();
  float_lo = kNoFloatBounds.first;
  float_hi = kNoFloatBounds.second;
  bools.clear();
  offsets.clear();
  bytes.clear();
  null_rows.clear();
  too_much_text = false;
}

std::size_t ColumnScratch::capacity_bytes() const {
  return ints.capacity() * 8 + floats.capacity() * 8 + bools.capacity() + offsets.capacity() * 4 +
         bytes.capacity() + null_rows.capacity() * 8;
}

// Scratch is pooled across calls of every width. The columns past this call's
// keep their memory for a wider call but are neither cleared nor counted
// again, so a narrow read after a wide one costs only its own columns.
void PieceScratch::reset(std::size_t column_count) {
  if (column_count < used_) {
    for (std::size_t c = column_count; c < used_; ++c)
      idle_bytes_ += columns[c].capacity_bytes();
  } else {
    for (std::size_t c = used_; c < std::min(column_count, columns.size()); ++c)
      idle_bytes_ -= columns[c].capacity_bytes();
    if (columns.size() < column_count) columns.resize(column_count);
  }
  used_ = column_count;
  for (std::size_t c = 0; c < column_count; ++c)
    columns[c].clear();
  rows = 0;
}

std::size_t PieceScratch::capacity_bytes() const {
  std::size_t b = idle_bytes_;
  for (std::size_t c = 0; c < used_; ++c)
    b += columns[c].capacity_bytes();
  return b;
}

namespace {

// parse_int64 with a fast path for up to 18 digits, which cannot overflow.
inline bool to_int64(std::string_view t, std::int64_t& v) {
  const char* p = t.data();
  const char* e = p + t.size();
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  std::size_t n = static_cast<std::size_t>(e - p);
  if (n == 0) return false;
  if (n > 18) {
    auto r = parse_int64(t);
    if (!r) return false;
    v = *r;
    return true;
  }
  std::uint64_t m = 0;
  for (; p < e; ++p) {
    unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d > 9) return false;
    m = m * 10 + d;
  }
  v = neg ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  return true;
}

// parse_float64 with a fast path for plain decimals ([+-]digits[.digits]
// with at most 15 digits): the digits are then an exact double, and so is the
// power of ten, and one IEEE division of the two is correctly rounded, which
// is what parse_float64 returns as well.
inline bool to_float64(std::string_view t, double& v) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = t.data();
  const char* e = p + t.size();
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  const char* q = p;
  for (; q < e; ++q) {
    unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*q)) - '0';
    if (d > 9) break;
    m = m * 10 + d;
    ++digits;
  }
  if (digits > 0 && q < e && *q == '.') {
    const char* f = ++q;
    for (; q < e; ++q) {
      unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*q)) - '0';
      if (d > 9) break;
      m = m * 10 + d;
    }
    fraction = static_cast<int>(q - f);
    digits += fraction;
  }
  if (q == e && digits > 0 && digits <= 15 && (fraction > 0 || *(e - 1) != '.')) {
    double x = static_cast<double>(m) / kPow10[fraction];
    v = neg ? -x : x;
    return true;
  }
  auto r = parse_float64(t);
  if (!r) return false;
  v = *r;
  return true;
}

inline bool iequal(std::string_view t, std::string_view lower) {
  if (t.size() != lower.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Appends n bytes; most fields are short, so copy 32 bytes at once where the
// source allows reading that far, instead of calling memcpy per field.
inline void append_text(PodVector<char>& out, const char* src, std::size_t n, const char* src_end) {
  std::size_t at = out.size();
  if (at + n + 32 > out.capacity()) out.reserve((at + n + 32) * 3 / 2);
#if defined(__SSE2__)
  if (n <= 32 && src_end - src >= 32) {
    char* dst = out.data() + at;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)));
    out.resize(at + n);
    return;
  }
#else
  (void)src_end;
#endif
  std::memcpy(out.data() + at, src, n);
  out.resize(at + n);
}

inline void push_null(DataType type, ColumnScratch& c, std::size_t row) {
  c.null_rows.push_back(row);
  switch (type) {
    case DataType::Int64:
      c.ints.push_back(0);
      break;
    case DataType::Float64:
      c.floats.push_back(0.0);
      break;
    case DataType::Bool:
      c.bools.push_back(0);
      break;
    case DataType::Utf8:
      c.offsets.push_back(static_cast<std::uint32_t>(c.bytes.size()));
      break;
    case DataType::Null:
      break;
  }
}

// Stores one field; false when the value does not fit (and errors count).
// Inlined into the record loops: called per field, a call spilled the field
// to the stack and back and cost as much as the value's parse.
[[gnu::always_inline]] inline bool store(DataType type, ColumnScratch& c, const RawField& f,
                                         std::size_t row, std::string& text, bool ignore_errors,
                                         const char* input_end) {
  if (type == DataType::Utf8) {
    if (!f.complex) {
      std::size_t n = static_cast<std::size_t>(f.end - f.begin);
      if (n == 0 && !f.quoted) {
        c.null_rows.push_back(row);
      } else {
        append_text(c.bytes, f.begin, n, input_end);
      }
    } else {
      unescape(f, c.bytes);
    }
    if (c.bytes.size() > kMaxChunkTextBytes) [[unlikely]] {
      c.too_much_text = true;
    }
    c.offsets.push_back(static_cast<std::uint32_t>(c.bytes.size()));
    return true;
  }
  std::string_view t = field_text(f, text);
  if (t.empty()) {
    push_null(type, c, row);
    return true;
  }
  switch (type) {
    case DataType::Int64: {
      std::int64_t v;
      if (to_int64(t, v)) {
        c.ints.push_back(v);
        c.int_lo = std::min(c.int_lo, v);
        c.int_hi = std::max(c.int_hi, v);
        return true;
      }
      break;
    }
    case DataType::Float64: {
      double v;
      if (to_float64(t, v)) {
        c.floats.push_back(v);
        // The comparisons of the range scan (buffer): NaN never taken, and
        // of equal values (0.0, -0.0) the first kept.
        c.float_lo = v < c.float_lo ? v : c.float_lo;
        c.float_hi = v > c.float_hi ? v : c.float_hi;
        return true;
      }
      break;
    }
    case DataType::Bool: {
      if (iequal(t, "true") || iequal(t, "false")) {
        c.bools.push_back(t.size() == 4 ? 1 : 0);
        return true;
      }
      break;
    }
    case DataType::Null:
    case DataType::Utf8:
      break;
  }
  if (!ignore_errors) return false;
  push_null(type, c, row);
  return true;
}

// The bounds of the values a column holds, taken again over them all (nulls
// skipped, lo and hi starting from `empty`): after a roll back removed a value
// that may have been a bound.
template <class T>
void rescan_bounds(const PodVector<T>& values, const PodVector<std::uint64_t>& null_rows,
                   std::pair<T, T> empty, T& lo, T& hi) {
  lo = empty.first;
  hi = empty.second;
  std::size_t next_null = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (next_null < null_rows.size() && null_rows[next_null] == i) {
      ++next_null;
      continue;
    }
    lo = values[i] < lo ? values[i] : lo;
    hi = values[i] > hi ? values[i] : hi;
  }
}

// Undoes the values that the first `columns` fields of row `row` stored.
void roll_back(const DataType* types, ColumnScratch* cols, std::size_t columns, std::size_t row) {
  for (std::size_t c = 0; c < columns; ++c) {
    ColumnScratch& s = cols[c];
    if (!s.null_rows.empty() && s.null_rows[s.null_rows.size() - 1] == row) {
      s.null_rows.resize(s.null_rows.size() - 1);
    }
    switch (types[c]) {
      case DataType::Int64: {
        const std::int64_t dropped = s.ints[s.ints.size() - 1];
        s.ints.resize(s.ints.size() - 1);
        // Only a value equal to a bound can have been one.
        if (dropped == s.int_lo || dropped == s.int_hi)
          rescan_bounds(s.ints, s.null_rows, kNoIntBounds, s.int_lo, s.int_hi);
        break;
      }
      case DataType::Float64: {
        const double dropped = s.floats[s.floats.size() - 1];
        s.floats.resize(s.floats.size() - 1);
        if (dropped == s.float_lo || dropped == s.float_hi)
          rescan_bounds(s.floats, s.null_rows, kNoFloatBounds, s.float_lo, s.float_hi);
        break;
      }
      case DataType::Bool:
        s.bools.resize(s.bools.size() - 1);
        break;
      case DataType::Utf8:
        s.offsets.resize(s.offsets.size() - 1);
        s.bytes.resize(s.offsets[s.offsets.size() - 1]);
        break;
      case DataType::Null:
        break;
    }
  }
}

struct RecordRest {
  std::size_t fields = 0;  // fields from `f` on, f included
  bool ended = false;      // an LF ends the record before the range's end
};

RecordRest rest_of_record(const char* end, const ParseConfig& cfg, RawField f) {
  RecordRest r{1, false};
  while (!f.at_end && f.term != '\n') {
    next_field(f.stop + 1, end, cfg.delimiter, cfg.quoting, f);
    ++r.fields;
  }
  r.ended = !f.at_end && f.term == '\n';
  return r;
}

std::atomic<std::size_t> column_wise_columns{kColumnWiseColumns};

// Columns stored together: their scratch stays in the cache across the rows,
// and their fields of one record lie together in the input.
constexpr std::size_t kColumnBlock = 16;

}  // namespace

ScopedColumnWiseColumns::ScopedColumnWiseColumns(std::size_t columns)
    : saved_(column_wise_columns.exchange(columns)) {}

ScopedColumnWiseColumns::~ScopedColumnWiseColumns() {
  column_wise_columns.store(saved_);
}

bool parse_column_wise(std::size_t columns) {
  return columns >= column_wise_columns.load(std::memory_order_relaxed);
}

std::optional<std::size_t> index_records(std::string_view input, std::size_t begin, std::size_t end,
                                         const ParseConfig& cfg, bool to_eof, RecordIndex& out) {
  out.begin = begin;
  out.end = end;
  out.field_at.clear();
  out.record_at.clear();
  if (end - begin > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const char* base = input.data();
  const char* first = base + begin;
  const char* p = first;
  const char* stop = base + end;
  std::size_t records_end = end;
  RawField f;
  Utf8Ahead utf8(input, begin, end);
  std::size_t utf8_guard = utf8.guard();
  while (p < stop) {
    const char* record = p;
    const std::size_t at = out.field_at.size();
    std::size_t col = 0;
    bool cut = false;
    for (;;) {
      next_field(p, stop, cfg.delimiter, cfg.quoting, f);
      if (f.at_end && !to_eof) {
        cut = true;  // the next input holds it whole
        break;
      }
      if (const auto stop_at = static_cast<std::size_t>(f.stop - base); stop_at > utf8_guard) {
        utf8_guard = utf8.reach(stop_at);
        if (stop_at > utf8_guard) return std::nullopt;
      }
      if (col < cfg.columns) {
        out.field_at.push_back(static_cast<std::uint32_t>(f.raw - first));
      } else if (!cfg.truncate_long_lines) {
        return std::nullopt;
      }
      ++col;
      if (step_past_field(f, stop, p)) break;
    }
    if (cut) {
      out.field_at.resize(at);
      records_end = static_cast<std::size_t>(record - base);
      break;
    }
    out.record_at.push_back(at);
  }
  out.record_at.push_back(out.field_at.size());
  return records_end;
}

bool store_columns(std::string_view input, std::span<const RecordIndex> pieces,
                   const ParseConfig& cfg, std::size_t c0, std::size_t c1, PieceScratch& out) {
  const DataType* types = cfg.types.data();
  ColumnScratch* cols = out.columns.data();
  const char* base = input.data();
  const char* input_end = base + input.size();
  std::string text;  // not out.text: other column ranges are stored at once
  RawField f;
  std::size_t rows_total = 0;
  for (const RecordIndex& piece : pieces)
    rows_total += piece.record_at.size() - 1;
  std::array<std::size_t, kColumnBlock> extent{};
  for (std::size_t b0 = c0; b0 < c1; b0 += kColumnBlock) {
    if (is_cancelled(cfg.cancel)) return false;
    const std::size_t b1 = std::min(c1, b0 + kColumnBlock);
    // Room for every value first: grown field by field, each column's
    // vectors were reallocated several times over.
    extent.fill(0);
    for (const RecordIndex& piece : pieces) {
      const std::size_t rows = piece.record_at.size() - 1;
      for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = piece.record_at[r];
        const std::size_t fields = piece.record_at[r + 1] - from;
        const std::size_t next_record =
            r + 1 < rows ? piece.field_at[piece.record_at[r + 1]] : piece.end - piece.begin;
        for (std::size_t c = b0; c < std::min(b1, fields); ++c) {
          const std::size_t next = c + 1 < fields ? piece.field_at[from + c + 1] : next_record;
          extent[c - b0] += next - piece.field_at[from + c];  // no less than the field's text
        }
      }
    }
    for (std::size_t c = b0; c < b1; ++c) {
      ColumnScratch& s = cols[c];
      switch (types[c]) {
        case DataType::Int64:
          s.ints.reserve(rows_total);
          break;
        case DataType::Float64:
          s.floats.reserve(rows_total);
          break;
        case DataType::Bool:
          s.bools.reserve(rows_total);
          break;
        case DataType::Utf8:
          s.offsets.reserve(rows_total + 1);
          s.bytes.reserve(extent[c - b0] + 32);  // append_text writes 32 bytes at once
          s.offsets.push_back(0);
          break;
        case DataType::Null:
          break;
      }
    }
    std::size_t row = 0;
    for (const RecordIndex& piece : pieces) {
      const char* first = base + piece.begin;
      const std::size_t rows = piece.record_at.size() - 1;
      for (std::size_t r = 0; r < rows; ++r, ++row) {
        const std::size_t from = piece.record_at[r];
        const std::size_t fields = piece.record_at[r + 1] - from;
        for (std::size_t c = b0; c < b1; ++c) {
          if (c >= fields) {
            push_null(types[c], cols[c], row);
            continue;
          }
          // The field the index found, read again: it ends where it did, as
          // the input's end is no nearer than the piece's.
          next_field(first + piece.field_at[from + c], input_end, cfg.delimiter, cfg.quoting, f);
          if (!store(types[c], cols[c], f, row, text, cfg.ignore_errors, input_end)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

PieceResult parse_piece(std::string_view input, std::size_t begin, std::size_t end,
                        const ParseConfig& cfg, bool to_eof, PieceScratch& out) {
  out.reset(cfg.columns);
  const char* base = input.data();
  const char* p = base + begin;
  const char* stop = base + end;
  const std::size_t ncols = cfg.columns;
  const DataType* types = cfg.types.data();
  ColumnScratch* cols = out.columns.data();
  for (std::size_t c = 0; c < ncols; ++c) {
    if (types[c] == DataType::Utf8) cols[c].offsets.push_back(0);
  }
  PieceResult res;
  std::size_t row = 0;
  RawField f;
  Utf8Ahead utf8(input, begin, end);
  std::size_t utf8_guard = utf8.guard();
  // A record cut by `end` (without to_eof) is left out, faults in it too: the
  // next input holds it whole.
  auto cut_record = [&](const char* record, std::size_t stored) {
    roll_back(types, cols, std::min(stored, ncols), row);
    out.rows = row;
    res.records_end = static_cast<std::size_t>(record - base);
    return res;
  };
  auto fault = [&](const char* record, std::size_t col, PieceFault pf, std::size_t* fields) {
    RecordRest rest = rest_of_record(stop, cfg, f);
    if (!rest.ended && !to_eof) return cut_record(record, col);
    if (fields) *fields = col + rest.fields;
    pf.row = row;
    res.fault = std::move(pf);
    out.rows = row;
    return res;
  };
  while (p < stop) {
    const char* record = p;
    std::size_t col = 0;
    for (;;) {
      next_field(p, stop, cfg.delimiter, cfg.quoting, f);
      if (f.at_end && !to_eof) [[unlikely]] {
        return cut_record(record, col);
      }
      if (const auto at = static_cast<std::size_t>(f.stop - base); at > utf8_guard) [[unlikely]] {
        utf8_guard = utf8.reach(at);
        if (at > utf8_guard) {
          PieceFault pf{ParseFault::Kind::InvalidUtf8, row, {}, {}, 0};
          if (col < ncols) pf.column = col;
          return fault(record, col, std::move(pf), nullptr);
        }
      }
      if (col < ncols) [[likely]] {
        if (!store(types[col], cols[col], f, row, out.text, cfg.ignore_errors,
                   input.data() + input.size())) [[unlikely]] {
          PieceFault pf{ParseFault::Kind::UnfitValue, row, col, {}, 0};
          pf.value = std::string(field_text(f, out.text));
          return fault(record, col, std::move(pf), nullptr);
        }
      } else if (!cfg.truncate_long_lines) [[unlikely]] {
        PieceFault pf{ParseFault::Kind::TooManyFields, row, col, {}, 0};
        std::size_t fields = 0;
        PieceResult r = fault(record, col, std::move(pf), &fields);
        if (r.fault) r.fault->fields = fields;
        return r;
      }
      ++col;
      if (step_past_field(f, stop, p)) break;
    }
    for (; col < ncols; ++col)
      push_null(types[col], cols[col], row);
    ++row;
  }
  out.rows = row;
  res.records_end = end;
  return res;
}

std::size_t classify_records(std::string_view input, std::size_t begin, std::size_t end,
                             const ParseConfig& cfg, bool to_eof, std::size_t max_rows,
                             std::vector<ColumnClass>& classes) {
  const char* base = input.data();
  const char* p = base + begin;
  const char* stop = base + end;
  const std::size_t ncols = cfg.columns;
  std::size_t open = 0;
  for (std::size_t c = 0; c < ncols; ++c)
    open += classes[c].all_float ? 1 : 0;
  // Classes changed by the current record, undone if `end` cuts it.
  std::vector<std::pair<std::size_t, ColumnClass>> changed;
  std::string text;
  RawField f;
  std::size_t rows = 0;
  while (p < stop && rows < max_rows) {
    if (open == 0) {
      // No column can be a number any more; only the record boundary is left to find.
      if (to_eof) return end;
      ScanState state = ScanState::FieldStart;
      std::size_t at = static_cast<std::size_t>(p - base);
      return detail::scan_records(input.substr(0, end), at, state, at, cfg.delimiter);
    }
    const char* record = p;
    std::size_t col = 0;
    changed.clear();
    for (;;) {
      next_field(p, stop, cfg.delimiter, cfg.quoting, f);
      if (f.at_end && !to_eof) {
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
          if (classes[it->first].all_float != it->second.all_float) ++open;
          classes[it->first] = it->second;
        }
        return static_cast<std::size_t>(record - base);
      }
      if (col < ncols && classes[col].all_float) {
        std::string_view t = field_text(f, text);
        if (!t.empty()) {
          ColumnClass& k = classes[col];
          ColumnClass before = k;
          k.has_value = true;
          if (!(k.all_int && parse_int64(t))) {
            k.all_int = false;
            k.all_int_text = k.all_int_text && is_integer_text(t);
            if (!parse_float64(t)) {
              k.all_float = false;
              --open;
            }
          }
          if (k.has_value != before.has_value || k.all_int != before.all_int ||
              k.all_float != before.all_float || k.all_int_text != before.all_int_text) {
            changed.emplace_back(col, before);
          }
        }
      }
      ++col;
      if (step_past_field(f, stop, p)) break;
    }
    ++rows;
  }
  return static_cast<std::size_t>(p - base);
}

DataType inferred_type(const ColumnClass& c) {
  if (!c.has_value || !c.all_float) return DataType::Utf8;
  if (c.all_int) return DataType::Int64;
  return c.all_int_text ? DataType::Utf8 : DataType::Float64;
}

FirstRecord read_first_record(std::string_view input, char delimiter) {
  FirstRecord r;
  const char* p = input.data();
  const char* stop = p + input.size();
  const bool quoting = delimiter != '"';
  std::string text;
  RawField f;
  // Counted first: a header of 200,000 names grown field by field moved
  // every name many times over.
  std::size_t fields = 1;
  for (const char* q = p;; q = f.stop + 1) {
    next_field(q, stop, delimiter, quoting, f);
    if (f.at_end || f.term != delimiter) break;
    ++fields;
  }
  r.fields.reserve(fields);
  for (;;) {
    next_field(p, stop, delimiter, quoting, f);
    r.fields.emplace_back(field_text(f, text));
    if (f.at_end) {
      r.end = input.size();
      return r;
    }
    if (f.term == '\n') {
      r.ended = true;
      r.end = static_cast<std::size_t>(f.stop + 1 - input.data());
      return r;
    }
    p = f.stop + 1;
  }
}

std::size_t find_bad_utf8(std::string_view input, std::size_t begin, std::size_t end) {
  // A character cut by the end of the range counts as bad: pieces end at
  // record boundaries, so nothing can follow it.
  const Utf8Check r = check_utf8(input.substr(begin, end - begin));
  if (!r.valid) return begin + r.error_offset;
  if (r.incomplete_tail) return end - r.incomplete_tail;
  return kNoBadByte;
}

std::size_t Utf8Ahead::reach(std::size_t to) {
  while (bad_ == kNoBadByte && checked_ < to) {
    const std::size_t b = std::min(end_, std::max(to, checked_ + kBlock));
    const Utf8Check r = check_utf8(input_.substr(checked_, b - checked_));
    if (!r.valid) {
      bad_ = checked_ + r.error_offset;
    } else if (r.incomplete_tail && b == end_) {
      bad_ = end_ - r.incomplete_tail;  // pieces end at record boundaries
    } else {
      checked_ = b - r.incomplete_tail;  // the next block starts with the cut character
    }
  }
  guard_ = bad_ != kNoBadByte ? bad_ : checked_;
  return guard_;
}

}  // namespace velmora::frame::detail
