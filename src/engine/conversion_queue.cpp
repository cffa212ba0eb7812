/*
 * Turns requested column types into entries on the tab's pending lists and fits a new
 * classification's casts in beside them. Grid requests pass through drain_conversion_requests to
 * the three queue functions, which record the type override and append the work; saved overrides
 * reach the same functions through queue_saved, which first checks what the column holds and what
 * is already pending. A classification arrives in two steps: prepare_classification builds its
 * lists without a tab, then apply_classification removes the overridden columns from them, queues
 * those overrides and appends the remaining casts.
 */
#include "engine/conversion_queue.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include <absl/container/flat_hash_set.h>

#include "buffer/table_buffer.hpp"
#include "core/background_drop.hpp"

namespace velmora::engine {
namespace {

// Rows scanned for the sample value the "read as" notice shows.
constexpr std::size_t kLabelScanRows = 200;

// The index must fit both the override list and the buffer, since callers go on to index col_type
// without another check.
bool names_column(const TabDocument& tab, std::uint64_t column) {
  return column < tab.view.col_type.size() && column < tab.buffer.column_count();
}

// A Text override counts as well as a Number one: it takes the column out of the automatic casts,
// so the column stays text.
bool has_override(const TabDocument& tab, std::uint64_t col) {
  return col < tab.view.col_type.size() && tab.view.col_type[col].has_value();
}

// The classified columns a type override claims: the Numeric ones first,
// then the Ambiguous ones, each in class order.
std::vector<std::uint64_t> overridden_columns(const TabDocument& tab,
                                              std::span<const numparse::ColumnClass> classes) {
  std::vector<std::uint64_t> out;
  for (const numparse::ColumnClass& cls : classes)
    if (const auto* n = std::get_if<numparse::Numeric>(&cls); n && has_override(tab, n->column))
      out.push_back(n->column);
  for (const numparse::ColumnClass& cls : classes)
    if (const auto* a = std::get_if<numparse::Ambiguous>(&cls); a && has_override(tab, a->column))
      out.push_back(a->column);
  return out;
}

// A column in type_changed_columns blocks a new revert here and a new cast in queued_cast.
bool queued_reverts(const TabDocument& tab, std::uint64_t column) {
  auto has = [column](const std::vector<std::uint64_t>& list) {
    return std::find(list.begin(), list.end(), column) != list.end();
  };
  return has(tab.to_text_columns) || has(tab.type_changed_columns);
}

// The format is part of the match, so a re-read under a different format can still be queued while
// one is pending or in flight.
bool queued_reconverts(const TabDocument& tab, std::uint64_t column, numparse::NumberFormat f) {
  auto has = [&](const std::vector<PendingReconvert>& list) {
    return std::any_of(list.begin(), list.end(), [&](const PendingReconvert& r) {
      return r.column == column && r.format == f;
    });
  };
  return has(tab.pending_reconverts) || has(tab.reconverts_in_flight);
}

// Unlike queued_reconverts, a pending cast of the column counts whatever its format.
bool queued_cast(const TabDocument& tab, std::uint64_t column) {
  return std::any_of(tab.pending_conversions.begin(), tab.pending_conversions.end(),
                     [column](const PendingConversion& p) { return p.column == column; }) ||
         std::find(tab.type_changed_columns.begin(), tab.type_changed_columns.end(), column) !=
             tab.type_changed_columns.end();
}

void keep_rules_of(TabDocument& tab, std::uint64_t column) {
  tab.rules_kept_columns.push_back(column);
}

// The format a numeric column's values were read under: the classification's
// for a column it cast, else the reader's own.
numparse::NumberFormat numbers_format(const TabDocument& tab, std::uint64_t column) {
  // Only a Numeric class supplies a format; an Ambiguous or unclassified column falls through to
  // kFormatPoint.
  if (tab.text_classes) {
    for (const numparse::ColumnClass& cls : *tab.text_classes) {
      const auto* n = std::get_if<numparse::Numeric>(&cls);
      if (n && n->column == column) return n->format;
    }
  }
  return numparse::kFormatPoint;
}

// The saved override of a column, put in force. `read_under` is the format
// the column's numbers (if it holds numbers) came from.
void queue_saved(TabDocument& tab, std::uint64_t column, numparse::NumberFormat read_under) {
  if (!names_column(tab, column) || !tab.view.col_type[column]) return;
  // A copy, so that `number` stays valid when the queue functions below assign to this same slot.
  const view::ColTypeOverride type = *tab.view.col_type[column];
  const auto* number = std::get_if<view::ColTypeNumber>(&type);
  // On text only a Number override leaves work to do; a Text override is already met. The pending
  // checks are made here because the queue functions append without looking for duplicates.
  if (!holds_numbers(tab, column)) {
    if (!number || queued_cast(tab, column)) return;
    queue_number_conversion(tab, column, number->format);
  } else if (!number) {
    if (queued_reverts(tab, column)) return;
    queue_text_conversion(tab, column);
  } else {
    // The text is read again rather than the numbers reinterpreted: 1.234
    // under a decimal comma with point grouping is 1234, not 1.234.
    if (number->format == read_under || queued_reconverts(tab, column, number->format)) return;
    // A tab without a path queues nothing, and the column must then not be marked as keeping its
    // rules.
    if (!queue_format_change(tab, column, number->format)) return;
  }
  keep_rules_of(tab, column);
}

std::optional<std::string> sample_label(const TabDocument& tab, std::uint64_t column) {
  // Bounds the search in a long table; if the first 200 rows are all empty there is no label.
  const std::size_t rows = std::min(tab.buffer.row_count(), kLabelScanRows);
  for (std::size_t r = 0; r < rows; ++r) {
    std::string text = buffer::cell_text(tab.buffer, r, column);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

// The overridden columns outside the classification (kept in text_classes).
void queue_overrides_on_reader_numbers(TabDocument& tab) {
  // queue_saved assigns to slots of this vector but never resizes it, so the reference and the
  // loop bound below stay valid.
  const std::vector<std::optional<view::ColTypeOverride>>& types = tab.view.col_type;
  if (std::none_of(types.begin(), types.end(), [](const auto& t) { return t.has_value(); })) return;
  // Classified columns are skipped below because apply_classification handles their overrides
  // itself.
  absl::flat_hash_set<std::uint64_t> classified;
  if (tab.text_classes) {
    for (const numparse::ColumnClass& cls : *tab.text_classes) {
      if (const auto* n = std::get_if<numparse::Numeric>(&cls)) classified.insert(n->column);
      if (const auto* a = std::get_if<numparse::Ambiguous>(&cls)) classified.insert(a->column);
    }
  }
  for (std::uint64_t c = 0; c < types.size(); ++c)
    if (types[c] && !classified.contains(c) && holds_numbers(tab, c))
      queue_saved(tab, c, numparse::kFormatPoint);
}

}  // namespace

bool holds_numbers(const TabDocument& tab, std::uint64_t column) {
  const buffer::TableBuffer& b = tab.buffer;
  // A table without data has no frame and so holds no numbers, whatever its overrides say.
  return b.frame && column < b.frame->width() &&
         numparse::column_kind(b.frame->column(column).type()) == numparse::ColumnKind::Number;
}

void queue_number_conversion(TabDocument& tab, std::uint64_t column,
                             numparse::NumberFormat format) {
  if (!names_column(tab, column) || holds_numbers(tab, column)) return;
  tab.view.col_type[column] = view::ColTypeNumber{format};
  // Without a target type, sentinel_cast_job picks Int64 or Float64 from the cells and reports how
  // many it turned to null. The empty sentinel set means no text is excused in advance.
  tab.pending_conversions.push_back(PendingConversion{std::nullopt, {}, column, format});
}

bool queue_format_change(TabDocument& tab, std::uint64_t column, numparse::NumberFormat format) {
  if (tab.path.empty() || !names_column(tab, column)) return false;
  std::optional<view::ColTypeOverride>& type = tab.view.col_type[column];
  // The entry must be made before the override is overwritten, as it carries the old value to
  // restore.
  tab.pending_reconverts.push_back(PendingReconvert{column, format, type});
  type = view::ColTypeNumber{format};
  return true;
}

void queue_text_conversion(TabDocument& tab, std::uint64_t column) {
  if (!names_column(tab, column) || !holds_numbers(tab, column)) return;
  tab.view.col_type[column] = view::ColTypeText{};
  tab.to_text_columns.push_back(column);
}

void queue_saved_type(TabDocument& tab, std::uint64_t column) {
  queue_saved(tab, column, numbers_format(tab, column));
}

void drain_conversion_requests(TabDocument& tab) {
  grid::GridState& g = tab.grid;
  // Each exchange empties the grid's list before its loop runs, so a request is taken once even if
  // the queue function ignores it.
  for (const grid::ColumnFormat& r : std::exchange(g.number_requests, {}))
    queue_number_conversion(tab, r.first, r.second);
  for (const grid::ColumnFormat& r : std::exchange(g.format_requests, {}))
    queue_format_change(tab, r.first, r.second);
  for (std::uint64_t column : std::exchange(g.text_requests, {}))
    queue_text_conversion(tab, column);
}

PreparedClassification prepare_classification(std::vector<numparse::ColumnClass> classes,
                                              std::span<const std::string> names) {
  PreparedClassification p;
  // Counted first so that each list is allocated once; the ambiguous count is what remains after
  // the Numeric classes.
  std::size_t numeric = 0;
  for (const numparse::ColumnClass& cls : classes)
    numeric += std::holds_alternative<numparse::Numeric>(cls) ? 1 : 0;
  p.ambiguous.reserve(classes.size() - numeric);
  p.casts.reserve(numeric);
  p.cast_names.reserve(numeric);
  p.cast_columns.reserve(numeric);
  for (const numparse::ColumnClass& cls : classes) {
    if (const auto* a = std::get_if<numparse::Ambiguous>(&cls)) {
      p.ambiguous.push_back(a->column);
      continue;
    }
    const auto* n = std::get_if<numparse::Numeric>(&cls);
    if (!n) continue;
    // A real word among the numbers: the column stays text.
    if (!std::all_of(n->sentinels.begin(), n->sentinels.end(),
                     [](const numparse::TokenCount& t) { return is_null_like(t.text); })) {
      continue;
    }
    // The set gets each text as it stands, while is_null_like judged it trimmed and upper-cased: a
    // column of 12, 7 and "n/a" is cast with "n/a" as a sentinel, one with "abc" was skipped
    // above.
    numparse::SentinelSet tokens;
    for (const numparse::TokenCount& t : n->sentinels)
      tokens.insert(t.text);
    // The three cast lists run in parallel: one index describes one column in all of them, so an
    // index past `names` gets an empty name rather than no entry.
    p.casts.push_back(PendingConversion{n->target_type, std::move(tokens), n->column, n->format});
    p.cast_names.push_back(n->column < names.size() ? names[n->column] : std::string());
    p.cast_columns.push_back(n->column);
  }
  // Moved last, since the loops above read the classes. Columns that stay text because of a real
  // word keep their class here.
  p.classes = std::move(classes);
  return p;
}

void apply_classification(TabDocument& tab, PreparedClassification p, Instant now) {
  // Type overrides win: the user's (or the session's) choice of last time.
  const std::vector<std::uint64_t> overridden = overridden_columns(tab, p.classes);
  if (!overridden.empty()) {
    const absl::flat_hash_set<std::uint64_t> gone(overridden.begin(), overridden.end());
    std::erase_if(p.ambiguous, [&gone](std::uint64_t c) { return gone.contains(c); });
    // Compacts the three parallel lists in place, in step and in order. With casts for columns 2,
    // 5 and 7 and an override on 5, column 7 moves from slot 2 to slot 1 and the lists shrink to
    // two. The test on `kept` avoids moving an entry onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < p.casts.size(); ++i) {
      if (gone.contains(p.cast_columns[i])) continue;
      if (kept != i) {
        p.casts[kept] = std::move(p.casts[i]);
        p.cast_names[kept] = std::move(p.cast_names[i]);
        p.cast_columns[kept] = p.cast_columns[i];
      }
      ++kept;
    }
    p.casts.resize(kept);
    p.cast_names.resize(kept);
    p.cast_columns.resize(kept);
  }
  // The lists replaced are freed off this thread, as big as the new ones.
  drop_in_background(std::exchange(tab.text_classes, std::move(p.classes)));
  drop_in_background(std::exchange(tab.ambiguous_columns, std::move(p.ambiguous)));
  // A Number override casts its text column; a column a conversion already
  // turned into numbers meanwhile keeps them.
  for (std::uint64_t col : overridden)
    if (!holds_numbers(tab, col)) queue_saved(tab, col, numparse::kFormatPoint);
  // The classes cover the text columns only: a column the reader typed
  // holds numbers under its own rule, whatever its override says.
  queue_overrides_on_reader_numbers(tab);

  // With no casts left, the notice's earlier names, label and time are kept.
  if (!p.casts.empty()) {
    drop_in_background(std::exchange(tab.auto_typed_columns, std::move(p.cast_names)));
    drop_in_background(std::exchange(tab.auto_typed_column_indices, std::move(p.cast_columns)));
    tab.auto_type_format_label.reset();
    // The sample comes from the first cast under a format other than kFormatPoint, and is read
    // now, while the buffer still holds the text the cast will replace.
    for (const PendingConversion& c : p.casts) {
      if (c.format == numparse::kFormatPoint) continue;
      tab.auto_type_format_label = sample_label(tab, c.column);
      break;
    }
    tab.auto_type_notice_at = now;
  }

  // Appending keeps requests queued earlier in front, which matters because sentinel_cast_job
  // applies only the first request for a column.
  if (tab.pending_conversions.empty()) {
    tab.pending_conversions = std::move(p.casts);
  } else {
    tab.pending_conversions.insert(tab.pending_conversions.end(),
                                   std::make_move_iterator(p.casts.begin()),
                                   std::make_move_iterator(p.casts.end()));
  }
}

}  // namespace velmora::engine
