#include "numparse/column_scan.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

#include <tbb/parallel_for.h>

#include "numparse/number_shape.hpp"

namespace velmora::numparse::detail {

namespace {

// Rows per parallel task: big enough that a task outweighs its scheduling,
// small enough that a single-chunk column still spreads over the cores.
constexpr std::size_t kPieceRows = std::size_t{1} << 16;
// How often a running scan looks at the shared stop flags.
constexpr std::size_t kStopCheckRows = 1024;

struct Piece {
  const frame::Chunk* chunk;
  std::size_t lo;
  std::size_t hi;
};

std::vector<Piece> split(const frame::Column& column) {
  std::vector<Piece> pieces;
  if (column.type() != frame::DataType::Utf8) return pieces;
  for (const auto& c : column.chunks()) {
    for (std::size_t lo = 0; lo < c->length; lo += kPieceRows) {
      pieces.push_back({c.get(), lo, std::min(c->length, lo + kPieceRows)});
    }
  }
  return pieces;
}

// Runs fn(piece_index) for every piece, in parallel when there are several.
template <class Fn>
void for_each_piece(std::size_t n, Fn fn) {
  if (n == 1) {
    fn(std::size_t{0});
    return;
  }
  tbb::parallel_for(std::size_t{0}, n, fn);
}

// The separator bytes of a set of formats. A text holding none of them reads
// the same under every format of the set (the alphabets differ only there).
class SeparatorBytes {
 public:
  explicit SeparatorBytes(std::span<const NumberFormat> formats) {
    for (NumberFormat f : formats) {
      table_[f.decimal] = true;
      if (f.has_thousands) table_[f.thousands] = true;
    }
  }
  bool any_in(std::string_view text) const {
    bool hit = false;
    for (char c : text)
      hit = hit || table_[static_cast<unsigned char>(c)];
    return hit;
  }

 private:
  std::array<bool, 256> table_{};
};

struct Verdict {
  bool accepted = false;
  bool whole = false;      // whole number within int64
  bool any_whole = false;  // whole number of any magnitude
};

Verdict judge(std::string_view text, NumberFormat f) {
  std::optional<Shape> shape = scan(text, f);
  if (!shape) return {};
  return {true, fits_int64(*shape, f), whole(*shape)};
}

// Two accepting formats read the same digits (every non-digit byte is a
// separator under both), so their values can differ only where the decimal
// point falls. Equal splits need no float conversion; unequal ones are
// compared as values, since 0,000 and 0.000 are both zero.
bool cell_conflicts(std::string_view text, std::span<const NumberFormat> formats) {
  std::optional<Shape> first;
  NumberFormat first_format;
  std::optional<double> first_value;
  for (NumberFormat f : formats) {
    std::optional<Shape> shape = scan(text, f);
    if (!shape) continue;
    if (!first) {
      first = shape;
      first_format = f;
      continue;
    }
    if (shape->int_digits == first->int_digits) continue;
    if (!first_value) first_value = to_double(*first, first_format);
    if (to_double(*shape, f) != *first_value) return true;
  }
  return false;
}

struct Partial {
  FailureMap failures;
  std::uint64_t parsed = 0;
  bool all_integer = true;
  bool all_whole = true;
};

}  // namespace

std::vector<std::optional<FormatTrial>> run_trials(const frame::Column& column,
                                                   std::span<const NumberFormat> formats,
                                                   const TrialLimits* limits) {
  const std::size_t nf = formats.size();
  assert(nf <= kMaxTrials);
  const std::vector<Piece> pieces = split(column);
  const SeparatorBytes separators(formats);
  std::vector<std::array<Partial, kMaxTrials>> partials(pieces.size());
  // Per piece, the failed texts without a separator byte: every format
  // rejects those alike, so they are looked up once for all formats instead
  // of once per format, and belong to the failures of each (disjoint from
  // the texts in `failures`, which hold a separator).
  std::vector<FailureMap> common_failures(pieces.size());
  std::array<std::atomic<bool>, kMaxTrials> gave_up{};
  std::array<std::atomic<std::uint64_t>, kMaxTrials> failed_cells{};
  // Fewer parsed cells than this can no longer qualify; the comparison is the
  // one classification makes at the end.
  const double need = limits ? kMinParsedShare * static_cast<double>(limits->non_null) : 0;

  for_each_piece(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    const frame::Chunk& c = *piece.chunk;
    std::array<Partial, kMaxTrials>& out = partials[p];
    FailureMap& common_out = common_failures[p];
    std::array<bool, kMaxTrials> active{};
    // Failures not yet added to failed_cells: a shared counter bumped per
    // failed cell made the threads queue on its cache line.
    std::array<std::uint64_t, kMaxTrials> unshared{};
    std::size_t n_active = nf;
    for (std::size_t k = 0; k < nf; ++k)
      active[k] = true;

    // Counts one cell under trial k; false when the trial can no longer qualify.
    auto record = [&](std::size_t k, std::string_view text, Verdict v) {
      Partial& t = out[k];
      if (v.accepted) {
        ++t.parsed;
        t.all_integer = t.all_integer && v.whole;
        t.all_whole = t.all_whole && v.any_whole;
        return true;
      }
      // A trial given up is never read again, so the failure that ends it
      // is not stored: a column of words costs no map entry per format.
      if (limits) ++unshared[k];
      auto it = t.failures.find(absl::string_view(text.data(), text.size()));
      if (it != t.failures.end()) {
        ++it->second;
        return true;
      }
      // Distinct texts of one piece are a lower bound of the column's.
      if (limits && t.failures.size() >= kMaxDistinctFailures) return false;
      t.failures.emplace(std::string(text), 1);
      return true;
    };
    auto drop = [&](std::size_t k) {
      gave_up[k].store(true, std::memory_order_relaxed);
      active[k] = false;
      --n_active;
    };
    // A failure shared by every format: what record() does for each active
    // one, the map being common_out and its own failures.
    auto record_common = [&](std::string_view text) {
      for (std::size_t k = 0; k < nf; ++k)
        if (limits && active[k]) ++unshared[k];
      auto it = common_out.find(absl::string_view(text.data(), text.size()));
      if (it != common_out.end()) {
        ++it->second;
        return;
      }
      if (limits) {
        for (std::size_t k = 0; k < nf; ++k) {
          if (active[k] && out[k].failures.size() + common_out.size() >= kMaxDistinctFailures)
            drop(k);
        }
        if (n_active == 0) return;
      }
      common_out.emplace(std::string(text), 1);
    };
    // Adds this piece's new failures to the column's; false when trial k can
    // no longer qualify.
    auto share = [&](std::size_t k) {
      if (!limits || unshared[k] == 0) return true;
      const std::uint64_t failed =
          failed_cells[k].fetch_add(unshared[k], std::memory_order_relaxed) + unshared[k];
      unshared[k] = 0;
      return static_cast<double>(limits->non_null - failed) >= need;
    };

    for (std::size_t i = piece.lo; i < piece.hi && n_active > 0; ++i) {
      if (limits && (i - piece.lo) % kStopCheckRows == 0) {
        for (std::size_t k = 0; k < nf; ++k) {
          if (!active[k]) continue;
          if (!share(k)) {
            drop(k);
          } else if (gave_up[k].load(std::memory_order_relaxed)) {
            active[k] = false;
            --n_active;
          }
        }
        if (n_active == 0) break;
      }
      if (!c.is_valid(i)) continue;
      const std::string_view text = c.text(i);
      // Plain digits read the same under every format: judge them once.
      const bool shared = nf > 1 && !separators.any_in(text);
      const Verdict common = shared ? judge(text, formats[0]) : Verdict{};
      if (shared && !common.accepted) {
        record_common(text);
        continue;
      }
      for (std::size_t k = 0; k < nf; ++k) {
        if (!active[k]) continue;
        if (!record(k, text, shared ? common : judge(text, formats[k]))) drop(k);
      }
    }
    for (std::size_t k = 0; k < nf; ++k) {
      if (active[k] && !share(k)) drop(k);
    }
  });

  std::vector<std::optional<FormatTrial>> trials(nf);
  for (std::size_t k = 0; k < nf; ++k) {
    if (gave_up[k].load()) continue;
    FormatTrial trial;
    trial.format = formats[k];
    // Upper bound of the distinct texts: the merge never rehashes.
    std::size_t distinct = 0;
    for (std::size_t p = 0; p < partials.size(); ++p)
      distinct += partials[p][k].failures.size() + common_failures[p].size();
    for (std::size_t p = 0; p < partials.size(); ++p) {
      Partial& part = partials[p][k];
      for (const auto& [text, count] : common_failures[p])
        part.failures.emplace(text, count);  // disjoint: never there yet
      trial.parsed += part.parsed;
      trial.all_integer = trial.all_integer && part.all_integer;
      trial.all_whole = trial.all_whole && part.all_whole;
      if (trial.failures.empty()) {
        trial.failures = std::move(part.failures);
        trial.failures.reserve(distinct);
        continue;
      }
      for (auto& [text, count] : part.failures)
        trial.failures[text] += count;
    }
    if (limits && trial.failures.size() > kMaxDistinctFailures) continue;
    trials[k] = std::move(trial);
  }
  return trials;
}

bool scan_all_integer(const frame::Column& column, NumberFormat format) {
  const std::vector<Piece> pieces = split(column);
  std::atomic<bool> found{false};
  for_each_piece(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    const frame::Chunk& c = *piece.chunk;
    for (std::size_t i = piece.lo; i < piece.hi; ++i) {
      if ((i - piece.lo) % kStopCheckRows == 0 && found.load(std::memory_order_relaxed)) return;
      if (!c.is_valid(i)) continue;
      const Verdict v = judge(c.text(i), format);
      if (v.accepted && !v.whole) {
        found.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return !found.load();
}

bool has_conflict(const frame::Column& column, std::span<const NumberFormat> formats) {
  if (formats.size() < 2) return false;
  const SeparatorBytes separators(formats);
  const std::vector<Piece> pieces = split(column);
  std::atomic<bool> found{false};
  for_each_piece(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    const frame::Chunk& c = *piece.chunk;
    for (std::size_t i = piece.lo; i < piece.hi; ++i) {
      if ((i - piece.lo) % kStopCheckRows == 0 && found.load(std::memory_order_relaxed)) return;
      if (!c.is_valid(i)) continue;
      const std::string_view text = c.text(i);
      if (!separators.any_in(text)) continue;
      if (cell_conflicts(text, formats)) {
        found.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return found.load();
}

}  // namespace velmora::numparse::detail
