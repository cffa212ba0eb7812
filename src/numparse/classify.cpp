/*
 * Decides which text columns hold numbers, and in which number format. Each column is first tried
 * on its own under the candidate formats, in parallel for larger tables. Columns whose formats
 * conflict are then settled by the formats decisive columns chose or, failing those, by the
 * delimiter. Non-numeric columns drop out of the result, so each entry carries its own column
 * index.
 */
#include "numparse/classify.hpp"

#include <algorithm>

#include <tbb/parallel_for.h>

#include "numparse/column_scan.hpp"

namespace velmora::numparse {

namespace {

// Measured as width times height: 10 columns of 400 rows run on the calling thread, 10 of 410 go
// to the pool.
constexpr std::size_t kSerialCells = 4096;

// A classification with the trials it was made from, so that resolving an
// ambiguity later does not read the column again.
struct Classified {
  ColumnClass cls = NotNumeric{};
  std::vector<FormatTrial> qualifying;  // candidate order; kept only for Ambiguous
};

// Largest `parsed`; the earlier trial wins a tie.
const FormatTrial& best_trial(std::span<const FormatTrial* const> trials) {
  // trials must not be empty. As ties go to the earlier trial, the order of the candidates acts as
  // a preference.
  const FormatTrial* best = trials.front();
  for (const FormatTrial* t : trials) {
    if (t->parsed > best->parsed) best = t;
  }
  return *best;
}

// No format left gives NotNumeric, and exactly one gives a decisive Numeric. Several that conflict
// give Ambiguous; several that do not give a Numeric under the trial that parsed the most cells.
Classified classify(std::uint64_t index, const frame::Column& column) {
  Classified out;
  if (column.type() != frame::DataType::Utf8) return out;
  const std::uint64_t non_null = column.size() - column.null_count();
  if (non_null == 0) return out;

  // The limited trials give up once a format cannot qualify, so a surviving
  // trial is a qualifying one.
  const detail::TrialLimits limits{non_null};
  std::vector<std::optional<FormatTrial>> trials =
      detail::run_trials(column, kCandidateFormats, &limits);

  std::vector<const FormatTrial*> qualifying;
  std::vector<NumberFormat> formats;
  for (const auto& t : trials) {
    if (!t || has_integers_beyond_int64(*t)) continue;
    // These point into trials, which must not change size while they are in use.
    qualifying.push_back(&*t);
    formats.push_back(t->format);
  }
  if (qualifying.empty()) return out;
  if (qualifying.size() == 1) {
    out.cls = sorted_token_counts(*qualifying.front(), index, true);
    return out;
  }
  if (detail::has_conflict(column, formats)) {
    // Copied, because the pointers refer to a vector that ends with this call.
    for (const FormatTrial* t : qualifying)
      out.qualifying.push_back(*t);
    out.cls = Ambiguous{std::move(formats), index};
    return out;
  }
  // If every candidate qualified, the column tells nothing about the format in use and must not
  // steer the others.
  const bool decisive = qualifying.size() < kCandidateFormats.size();
  out.cls = sorted_token_counts(best_trial(qualifying), index, decisive);
  return out;
}

bool contains(std::span<const NumberFormat> set, NumberFormat f) {
  return std::find(set.begin(), set.end(), f) != set.end();
}

// The candidates kept for an ambiguous column: those another column decided,
// else those the delimiter suggests.
std::vector<NumberFormat> kept_candidates(const Ambiguous& a, std::span<const NumberFormat> decided,
                                          std::uint8_t delimiter) {
  std::vector<NumberFormat> kept;
  for (NumberFormat f : a.candidates) {
    if (contains(decided, f)) kept.push_back(f);
  }
  if (!kept.empty()) return kept;
  // A ';' keeps the decimal comma formats and a ',' the rest; with a tab nothing is kept and the
  // column stays ambiguous.
  for (NumberFormat f : a.candidates) {
    if ((delimiter == ';' && f.decimal == ',') || (delimiter == ',' && f.decimal != ',')) {
      kept.push_back(f);
    }
  }
  return kept;
}

}  // namespace

FormatTrial try_number_format(const frame::Column& column, NumberFormat format) {
  const NumberFormat one[] = {format};
  return std::move(*detail::run_trials(column, one, nullptr).front());
}

bool all_integer_under(const frame::Column& column, NumberFormat format) {
  return detail::scan_all_integer(column, format);
}

ColumnClass classify_text_column(std::uint64_t index, const frame::Column& column) {
  return classify(index, column).cls;
}

// The cells that failed to parse become sentinels, the most frequent first and equal counts by
// text: "x" 9 times, "NA" 5 and "-" 5 come out as x, -, NA.
Numeric sorted_token_counts(const FormatTrial& trial, std::uint64_t index, bool decisive) {
  Numeric n;
  n.target_type = trial.all_integer ? frame::DataType::Int64 : frame::DataType::Float64;
  n.column = index;
  n.format = trial.format;
  n.decisive = decisive;
  n.sentinels.reserve(trial.failures.size());
  for (const auto& [text, count] : trial.failures)
    n.sentinels.push_back({text, count});
  // std::string compares as unsigned bytes, a proper prefix first.
  std::stable_sort(n.sentinels.begin(), n.sentinels.end(),
                   [](const TokenCount& a, const TokenCount& b) {
                     if (a.count != b.count) return a.count > b.count;
                     return a.text < b.text;
                   });
  return n;
}

std::vector<ColumnClass> classify_text_columns(const frame::Table& table, std::uint8_t delimiter) {
  const std::size_t width = table.width();
  std::vector<Classified> all(width);
  // Each call writes only its own slot, so the parallel loop needs no lock and the results keep
  // column order.
  auto one = [&](std::size_t i) { all[i] = classify(i, table.column(i)); };
  // A small table is classified before the pool's workers could wake up.
  if (width * table.height() < kSerialCells) {
    for (std::size_t i = 0; i < width; ++i)
      one(i);
  } else {
    tbb::parallel_for(std::size_t{0}, width, one);
  }

  // Decided once, before any ambiguity is resolved.
  std::vector<NumberFormat> decided;
  // Columns resolved further down add nothing to this list, so the outcome does not depend on
  // which ambiguous column comes first.
  for (const Classified& c : all) {
    const auto* n = std::get_if<Numeric>(&c.cls);
    if (n && n->decisive && !contains(decided, n->format)) decided.push_back(n->format);
  }

  for (std::size_t i = 0; i < width; ++i) {
    const auto* a = std::get_if<Ambiguous>(&all[i].cls);
    if (!a) continue;
    const std::vector<NumberFormat> kept = kept_candidates(*a, decided, delimiter);
    // More than one kept format is fine as long as they do not conflict on this column; otherwise
    // it stays Ambiguous with its full candidate list.
    if (kept.empty() || detail::has_conflict(table.column(i), kept)) continue;
    std::vector<const FormatTrial*> trials;
    for (const FormatTrial& t : all[i].qualifying) {
      if (contains(kept, t.format)) trials.push_back(&t);
    }
    // kept holds at least one of the column's own candidates, so trials is not empty here. The
    // assignment destroys the Ambiguous that a points to, so a must not be used after it.
    all[i].cls = sorted_token_counts(best_trial(trials), i, true);
  }

  std::vector<ColumnClass> out;
  for (Classified& c : all) {
    if (!std::holds_alternative<NotNumeric>(c.cls)) out.push_back(std::move(c.cls));
  }
  return out;
}

// NotNumeric entries match neither branch and are skipped, as are Numeric ones in a reader format.
std::vector<std::uint64_t> text_column_indices(std::span<const ColumnClass> classes) {
  std::vector<std::uint64_t> out;
  for (const ColumnClass& c : classes) {
    if (const auto* a = std::get_if<Ambiguous>(&c)) {
      out.push_back(a->column);
    } else if (const auto* n = std::get_if<Numeric>(&c); n && !is_reader_format(n->format)) {
      out.push_back(n->column);
    }
  }
  return out;
}

std::vector<std::string> classified_column_names(std::span<const ColumnClass> classes,
                                                 std::span<const std::string> names) {
  std::vector<std::string> out;
  for (std::uint64_t i : text_column_indices(classes)) {
    // An index past the end of names is dropped, so the result may be shorter than the index list
    // and need not line up with it.
    if (i < names.size()) out.push_back(names[i]);
  }
  return out;
}

}  // namespace velmora::numparse
