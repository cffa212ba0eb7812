#include "engine/conversion_queue.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "buffer/table_buffer.hpp"

namespace velmora::engine {
namespace {

// Rows scanned for the sample value the "read as" notice shows.
constexpr std::size_t kLabelScanRows = 200;

bool names_column(const TabDocument& tab, std::uint64_t column) {
  return column < tab.view.col_type.size() && column < tab.buffer.column_count();
}

bool holds_numbers(const TabDocument& tab, std::uint64_t column) {
  const buffer::TableBuffer& b = tab.buffer;
  return b.frame && column < b.frame->width() &&
         numparse::column_kind(b.frame->column(column).type()) == numparse::ColumnKind::Number;
}

bool all_null_like(const ClassifiedColumn& c) {
  return std::all_of(c.sentinels.begin(), c.sentinels.end(),
                     [](const SentinelToken& t) { return t.null_like; });
}

std::string column_name(const TabDocument& tab, std::uint64_t column) {
  return column < tab.buffer.names.size() ? tab.buffer.names[column] : std::string();
}

std::optional<std::string> sample_label(const TabDocument& tab, std::uint64_t column) {
  const std::size_t rows = std::min(tab.buffer.row_count(), kLabelScanRows);
  for (std::size_t r = 0; r < rows; ++r) {
    std::string text = buffer::cell_text(tab.buffer, r, column);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

}  // namespace

void queue_number_conversion(TabDocument& tab, std::uint64_t column,
                             numparse::NumberFormat format) {
  if (!names_column(tab, column) || holds_numbers(tab, column)) return;
  tab.view.col_type[column] = view::ColTypeNumber{format};
  tab.pending_conversions.push_back(PendingConversion{std::nullopt, {}, column, format});
}

bool queue_format_change(TabDocument& tab, std::uint64_t column, numparse::NumberFormat format) {
  if (tab.path.empty() || !names_column(tab, column)) return false;
  std::optional<view::ColTypeOverride>& type = tab.view.col_type[column];
  tab.pending_reconverts.push_back(PendingReconvert{column, format, type});
  type = view::ColTypeNumber{format};
  return true;
}

void queue_text_conversion(TabDocument& tab, std::uint64_t column) {
  if (!names_column(tab, column) || !holds_numbers(tab, column)) return;
  tab.view.col_type[column] = view::ColTypeText{};
  tab.to_text_columns.push_back(column);
}

void drain_conversion_requests(TabDocument& tab) {
  grid::GridState& g = tab.grid;
  for (const grid::ColumnFormat& r : std::exchange(g.number_requests, {}))
    queue_number_conversion(tab, r.first, r.second);
  for (const grid::ColumnFormat& r : std::exchange(g.format_requests, {}))
    queue_format_change(tab, r.first, r.second);
  for (std::uint64_t column : std::exchange(g.text_requests, {}))
    queue_text_conversion(tab, column);
}

void apply_classification(TabDocument& tab, std::span<const numparse::ColumnClass> classes,
                          Instant now) {
  tab.text_classes.emplace(classes.begin(), classes.end());
  tab.ambiguous_columns.clear();
  tab.classified_columns.clear();
  for (const numparse::ColumnClass& cls : classes) {
    if (const auto* a = std::get_if<numparse::Ambiguous>(&cls)) {
      tab.ambiguous_columns.push_back(a->column);
    } else if (const auto* n = std::get_if<numparse::Numeric>(&cls)) {
      ClassifiedColumn c{n->target_type, n->column, {}, n->format, n->decisive};
      for (const numparse::TokenCount& t : n->sentinels)
        c.sentinels.push_back({t.text, t.count, is_null_like(t.text)});
      tab.classified_columns.push_back(std::move(c));
    }
  }

  // Type overrides win: the user's (or the session's) choice of last time.
  std::vector<std::uint64_t> overridden;
  auto has_override = [&](std::uint64_t col) {
    return col < tab.view.col_type.size() && tab.view.col_type[col].has_value();
  };
  for (const ClassifiedColumn& c : tab.classified_columns)
    if (has_override(c.column)) overridden.push_back(c.column);
  for (std::uint64_t col : tab.ambiguous_columns)
    if (has_override(col)) overridden.push_back(col);
  for (std::uint64_t col : overridden) {
    std::erase_if(tab.classified_columns,
                  [col](const ClassifiedColumn& c) { return c.column == col; });
    std::erase(tab.ambiguous_columns, col);
    if (const auto* num = std::get_if<view::ColTypeNumber>(&*tab.view.col_type[col])) {
      queue_number_conversion(tab, col, num->format);
    }
  }

  std::vector<const ClassifiedColumn*> auto_cast;
  for (const ClassifiedColumn& c : tab.classified_columns)
    if (all_null_like(c)) auto_cast.push_back(&c);
  if (!auto_cast.empty()) {
    tab.auto_typed_columns.clear();
    tab.auto_typed_column_indices.clear();
    for (const ClassifiedColumn* c : auto_cast) {
      tab.auto_typed_columns.push_back(column_name(tab, c->column));
      tab.auto_typed_column_indices.push_back(c->column);
    }
    tab.auto_type_format_label.reset();
    for (const ClassifiedColumn* c : auto_cast) {
      if (c->format == numparse::kFormatPoint) continue;
      tab.auto_type_format_label = sample_label(tab, c->column);
      break;
    }
    tab.auto_type_notice_at = now;
  }

  for (ClassifiedColumn& c : std::exchange(tab.classified_columns, {})) {
    if (!all_null_like(c)) continue;  // a real word among the numbers: stays text
    numparse::SentinelSet tokens;
    for (SentinelToken& t : c.sentinels)
      tokens.insert(std::move(t.text));
    tab.pending_conversions.push_back(
        PendingConversion{c.target_type, std::move(tokens), c.column, c.format});
  }
}

}  // namespace velmora::engine
