/*
 * Keeps the filter panel's editable text rows in step with the tab's filter rules and turns edits
 * back into rules. begin_filter_builder_frame runs first in a frame and refreshes rows whose rule
 * changed elsewhere; apply_filter_rows then commits, removes and moves rows, and
 * apply_new_filter_row appends one. rows and rows_rules run parallel: rows_rules[j] is the rule
 * that row j was built from, which is how an outside change is told from the user's own edit.
 * Whenever a rule is written, view_changed is raised on the grid.
 */
#include "panel_logic/filter_editor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "compute/filter_caption.hpp"
#include "core/unicode.hpp"
#include "view/rule_ops.hpp"

namespace velmora::ui {
namespace {

using view::FilterOp;

// An edit row stores its operator as a position in this table, so reordering entries changes what
// default_filter_op and open rows mean. The number is how many value texts the operator reads.
constexpr std::array<FilterOpEntry, 8> kTextOps{{
    {"contains", FilterOp::Contains, 1},
    {"does not contain", FilterOp::NotContains, 1},
    {"is", FilterOp::Eq, 1},
    {"is not", FilterOp::NotEq, 1},
    {"starts with", FilterOp::StartsWith, 1},
    {"ends with", FilterOp::EndsWith, 1},
    {"is null", FilterOp::IsNull, 0},
    {"is not null", FilterOp::IsNotNull, 0},
}};

// The same operator can stand at another position than in the text table: Eq is 4 here and 2
// there. A position is therefore meaningful only together with the column's kind.
constexpr std::array<FilterOpEntry, 9> kNumericOps{{
    {">", FilterOp::Gt, 1},
    {">=", FilterOp::Gte, 1},
    {"<", FilterOp::Lt, 1},
    {"<=", FilterOp::Lte, 1},
    {"=", FilterOp::Eq, 1},
    {"!=", FilterOp::NotEq, 1},
    {"between", FilterOp::Between, 2},
    {"is null", FilterOp::IsNull, 0},
    {"is not null", FilterOp::IsNotNull, 0},
}};

// Numbers compare by value, with NaN equal to NaN so that a NaN rule read
// from a session is not seen as changed on every frame.
bool same_number(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_value(const view::FilterValue& a, const view::FilterValue& b) {
  // Values of different types count as different, which also makes the std::get calls below valid.
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) return same_number(*x, std::get<double>(b));
  if (const auto* r = std::get_if<view::FilterRange>(&a)) {
    const auto& s = std::get<view::FilterRange>(b);
    return same_number(r->lo, s.lo) && same_number(r->hi, s.hi);
  }
  if (const auto* t = std::get_if<std::string>(&a)) return *t == std::get<std::string>(b);
  // Both hold the same alternative without data, such as monostate.
  return true;
}

// Takes the item at `from` out and inserts it at `to`, both counted before
// the move; only when both are valid and differ.
template <typename T>
bool move_item(std::vector<T>& v, std::uint64_t from, std::uint64_t to) {
  if (from >= v.size() || to >= v.size() || from == to) return false;
  T item = std::move(v[from]);
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
  // `to` is the final position, so it needs no adjustment after the erase: moving 0 to 2 in A, B,
  // C, D gives B, C, A, D.
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
  return true;
}

std::uint64_t default_op_of_first_column(const buffer::TableBuffer& table) {
  return default_filter_op(table.column_count() == 0 ? numparse::ColumnKind::Text
                                                     : filter_column_kind(table, 0));
}

// Sets the rows, the rules they came from and the tab id together, which is what rows_describe
// checks later. It leaves new_row alone.
void fill_rows(FilterPanelState& panel, const engine::TabDocument& tab) {
  panel.rows.clear();
  for (const auto& rule : tab.view.filters)
    panel.rows.push_back(filter_edit_row_from_rule(tab.buffer, rule));
  panel.rows_rules = tab.view.filters;
  panel.rows_tab_id = tab.tab_id;
  ++panel.rows_generation;
}

// True when row indexes can be used on rows_rules and the rows belong to this tab. Code that
// writes rules from rows has to ask this first.
bool rows_describe(const FilterPanelState& panel, const engine::TabDocument& tab) {
  return panel.rows_tab_id == tab.tab_id && panel.rows.size() == panel.rows_rules.size();
}

}  // namespace

std::span<const FilterOpEntry> text_filter_ops() {
  return kTextOps;
}
std::span<const FilterOpEntry> numeric_filter_ops() {
  return kNumericOps;
}

numparse::ColumnKind filter_column_kind(const buffer::TableBuffer& table, std::uint64_t col) {
  // A missing table or a column out of range counts as text, so callers can ask before any data
  // has arrived.
  if (!table.frame || col >= table.frame->width()) return numparse::ColumnKind::Text;
  return numparse::column_kind(table.frame->column(col).type());
}

std::span<const FilterOpEntry> filter_ops(numparse::ColumnKind kind) {
  return kind == numparse::ColumnKind::Number ? numeric_filter_ops() : text_filter_ops();
}

std::uint64_t default_filter_op(numparse::ColumnKind kind) {
  // Positions in the operator tables: "=" for numbers and "is" for text.
  return kind == numparse::ColumnKind::Number ? 4 : 2;
}

// Falls back to the first operator without changing the row; clamp_filter_edit_row is the one that
// writes. The reference points into a constant table, so it stays valid when the row changes.
const FilterOpEntry& filter_row_op(const buffer::TableBuffer& table, const FilterEditRow& row) {
  const auto ops = filter_ops(filter_column_kind(table, row.col));
  return row.op < ops.size() ? ops[row.op] : ops[0];
}

void clamp_filter_edit_row(const buffer::TableBuffer& table, FilterEditRow& row) {
  // The column comes first because its kind sets the operator limit: position 8 exists for numbers
  // but not for text, where it becomes 0.
  if (row.col >= table.column_count()) row.col = 0;
  if (row.op >= filter_ops(filter_column_kind(table, row.col)).size()) row.op = 0;
}

float filter_value_field_width(float available, bool existing_row) {
  // A new row gives up 60 instead of 24, and the field never gets narrower than 60: with 100
  // available, a new row would get 40 and is raised to 60.
  return std::max(available - (existing_row ? 24.0f : 60.0f), 60.0f);
}

BetweenRowWidths between_row_widths(float room, float to_width, float gap) {
  constexpr float kColumn = 120.0f, kMinColumn = 60.0f, kOp = 104.0f;
  constexpr float kBound = 58.0f, kMinBound = 44.0f;
  // Column, operator, lower bound, "to", upper bound: four gaps.
  const float spare = room - (kOp + to_width + 4.0f * gap);
  // Space is taken from the bounds first, then from the column. With to_width 12 and gap 8, room
  // 400 leaves 252 spare: column 120, bounds 58.
  if (spare >= kColumn + 2.0f * kMinBound)
    return {kColumn, std::min((spare - kColumn) / 2.0f, kBound)};
  // Room 340 leaves 192 spare: the bounds stay at 44 and the column shrinks to 104.
  if (spare >= kMinColumn + 2.0f * kMinBound) return {spare - 2.0f * kMinBound, kMinBound};
  // Room 250 leaves 102 spare: the column stays at 60 and each bound gets 21. The floor of 1 keeps
  // the widths positive in a very narrow panel.
  return {kMinColumn, std::max((spare - kMinColumn) / 2.0f, 1.0f)};
}

std::string_view filter_value_hint(numparse::ColumnKind kind) {
  return kind == numparse::ColumnKind::Number ? "value" : "text";
}

bool choose_filter_column(const buffer::TableBuffer& table, FilterEditRow& row, std::uint64_t col) {
  if (col == row.col) return false;
  row.col = col;
  // The old position may name a different operator in the new column's table, so it is reset. The
  // value texts are kept.
  row.op = default_filter_op(filter_column_kind(table, col));
  return true;
}

bool choose_filter_op(FilterEditRow& row, std::uint64_t op) {
  if (op == row.op) return false;
  row.op = op;
  return true;
}

std::optional<double> parse_filter_number(std::string_view text) {
  std::string_view s = trim_white_space(text);
  // from_chars takes no leading "+" and reads the rest of the grammar,
  // inf, infinity and nan included, in any letter case; no hex here.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // Without this check "+-5" would read as -5 once the plus is gone.
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number: "12abc" leaves characters over, and "1e999" is out of range.
  // Both give no value.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

FilterEditRow filter_edit_row_from_rule(const buffer::TableBuffer& table,
                                        const view::FilterRule& rule) {
  FilterEditRow row;
  row.col = rule.col;
  const auto ops = filter_ops(filter_column_kind(table, rule.col));
  const auto it =
      std::find_if(ops.begin(), ops.end(), [&](const FilterOpEntry& e) { return e.op == rule.op; });
  // An operator that the column's kind does not offer maps to the first entry.
  row.op = it == ops.end() ? 0 : static_cast<std::uint64_t>(it - ops.begin());
  if (const double* v = std::get_if<double>(&rule.value)) {
    row.value_text = compute::filter_number_text(*v);
  } else if (const std::string* t = std::get_if<std::string>(&rule.value)) {
    row.value_text = *t;
  } else if (const auto* r = std::get_if<view::FilterRange>(&rule.value)) {
    row.value_text = compute::filter_number_text(r->lo);
    row.value2_text = compute::filter_number_text(r->hi);
  }
  return row;
}

std::optional<view::FilterRule> filter_edit_row_to_value(const buffer::TableBuffer& table,
                                                         const FilterEditRow& row) {
  if (row.col >= table.column_count()) return std::nullopt;
  // An operator position out of range is read as the first entry, as in filter_row_op.
  const FilterOpEntry& entry = filter_row_op(table, row);
  view::FilterRule rule;
  rule.col = row.col;
  rule.op = entry.op;
  // The row has no enabled state of its own, so commit_filter_row must not copy this field over an
  // existing rule.
  rule.enabled = true;
  if (entry.op == FilterOp::IsNull || entry.op == FilterOp::IsNotNull) {
    rule.value = std::monostate{};
  } else if (entry.op == FilterOp::Between) {
    const auto lo = parse_filter_number(row.value_text);
    const auto hi = parse_filter_number(row.value2_text);
    if (!lo || !hi) return std::nullopt;
    // The bounds are kept as typed, not sorted.
    rule.value = view::FilterRange{*lo, *hi};
  } else if (filter_column_kind(table, row.col) == numparse::ColumnKind::Number) {
    const auto v = parse_filter_number(row.value_text);
    if (!v) return std::nullopt;
    rule.value = *v;
  } else {
    // Text is trimmed but not rejected: an empty text still makes a rule.
    rule.value = std::string(trim_white_space(row.value_text));
  }
  return rule;
}

bool filter_rule_differs(const view::FilterRule& a, const view::FilterRule& b) {
  // The enabled flag is left out on purpose of the comparison: switching a rule on or off neither
  // refreshes its row nor counts as an edit.
  return a.col != b.col || a.op != b.op || !same_value(a.value, b.value);
}

// Drops all unsaved text, the new row's included. Without a tab the id is cleared too, so
// rows_describe fails for every tab until the next rebuild.
void rebuild_filter_edit_rows(FilterPanelState& panel, const engine::TabDocument* tab) {
  panel.new_row = FilterEditRow{};
  if (!tab) {
    panel.rows.clear();
    panel.rows_rules.clear();
    panel.rows_tab_id.reset();
    ++panel.rows_generation;
    return;
  }
  fill_rows(panel, *tab);
  panel.new_row.op = default_op_of_first_column(tab->buffer);
}

void open_filter_editor(FilterPanelState& panel, const engine::TabDocument* tab,
                        std::optional<std::uint64_t> edit) {
  rebuild_filter_edit_rows(panel, tab);
  panel.selected.reset();
  // Checked after the rebuild, against the new rows; an index past the end selects nothing.
  if (edit && *edit < panel.rows.size()) panel.selected = edit;
  panel.open = true;
  panel.mode = FilterPanelMode::Builder;
}

FilterBody filter_body_kind(const engine::TabDocument* tab) {
  if (!tab) return FilterBody::NoTable;
  if (tab->buffer.column_count() == 0) return FilterBody::NoColumns;
  return FilterBody::Rows;
}

std::string_view filter_body_message(FilterBody body) {
  switch (body) {
    case FilterBody::NoTable:
      return "No table open";
    case FilterBody::NoColumns:
      return "No columns yet";
    case FilterBody::Rows:
      break;
  }
  return "";
}

void begin_filter_builder_frame(FilterPanelState& panel, const engine::TabDocument& tab) {
  // Cleared once per frame, then set again by the apply functions when a row reports focus, so
  // this must run before them.
  panel.text_focused = false;
  const auto& rules = tab.view.filters;
  if (panel.rows_tab_id != tab.tab_id) {
    // Another tab's rows: nothing in them belongs to this tab.
    rebuild_filter_edit_rows(panel, &tab);
    panel.selected.reset();
    return;
  }
  // Rules were added or removed elsewhere and indexes no longer pair up, so all rows are refilled;
  // the unfinished new row survives.
  if (panel.rows.size() != rules.size() || panel.rows_rules.size() != rules.size()) {
    const FilterEditRow new_row = panel.new_row;
    fill_rows(panel, tab);
    panel.new_row = new_row;
    return;
  }
  bool refreshed = false;
  for (std::size_t j = 0; j < rules.size(); ++j) {
    // Only rows whose own rule changed are rebuilt, so text being typed in the others is not lost.
    if (filter_rule_differs(panel.rows_rules[j], rules[j])) {
      panel.rows[j] = filter_edit_row_from_rule(tab.buffer, rules[j]);
      refreshed = true;
    }
  }
  // Copied as a whole, which also takes over differences the comparison ignores, such as the
  // enabled flag.
  panel.rows_rules = rules;
  if (refreshed) ++panel.rows_generation;
}

bool commit_filter_row(FilterPanelState& panel, engine::TabDocument& tab, std::uint64_t j) {
  auto& rules = tab.view.filters;
  if (!rows_describe(panel, tab) || j >= panel.rows.size() || j >= rules.size()) return false;
  // The row must have been built from this very rule (not one since moved,
  // edited or replaced elsewhere).
  if (filter_rule_differs(panel.rows_rules[j], rules[j])) return false;
  const auto rule = filter_edit_row_to_value(tab.buffer, panel.rows[j]);
  // Half-typed input gives no rule and leaves the old one in force. Input that means the same as
  // before is not a change either.
  if (!rule || !filter_rule_differs(*rule, rules[j])) return false;
  // Copied field by field so that a disabled rule stays disabled.
  rules[j].col = rule->col;
  rules[j].op = rule->op;
  rules[j].value = rule->value;
  // Without this, the next frame would take the commit for an outside change and rebuild the row,
  // replacing the text as the user typed it.
  panel.rows_rules[j] = rules[j];
  tab.grid.view_changed = true;
  return true;
}

FilterBodyOutcome apply_filter_rows(FilterPanelState& panel, engine::TabDocument& tab,
                                    std::span<const FilterRowResult> results) {
  FilterBodyOutcome out;
  if (!rows_describe(panel, tab)) return out;
  // Removal and move wait until the loop is done, because results[j] must keep matching row j. If
  // several rows report one, the last wins.
  std::optional<std::uint64_t> removal;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> drop;
  for (std::uint64_t j = 0; j < results.size(); ++j) {
    const FilterRowResult& r = results[j];
    panel.text_focused = panel.text_focused || r.has_focus;
    if (r.hovered_column) tab.grid.highlight_target = grid::highlight::Columns{{*r.hovered_column}};
    // Commits as the user types, not just on Enter or when focus is lost.
    if ((r.changed || r.submitted || r.lost_focus) && commit_filter_row(panel, tab, j))
      out.repaint = true;
    if (r.button) removal = j;
    if (r.dropped) drop = std::pair{*r.dropped, j};
  }
  if (removal) {
    const std::uint64_t j = *removal;
    auto& rules = tab.view.filters;
    if (j < rules.size()) {
      rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(j));
      tab.grid.view_changed = true;
    }
    if (j < panel.rows.size()) {
      panel.rows.erase(panel.rows.begin() + static_cast<std::ptrdiff_t>(j));
      // Erased together with the row to keep the two lists parallel.
      panel.rows_rules.erase(panel.rows_rules.begin() + static_cast<std::ptrdiff_t>(j));
    }
    out.repaint = true;
  }
  if (drop) {
    const auto [from, to] = *drop;
    view::move_filter_rule(tab.view, from, to, tab.grid.view_changed);
    // The edit rows follow the rule to its new place, so the next frame finds no difference and
    // unsaved text moves along with its row.
    if (move_item(panel.rows, from, to)) move_item(panel.rows_rules, from, to);
    out.repaint = true;
  }
  return out;
}

bool new_filter_row_valid(const buffer::TableBuffer& table, const FilterEditRow& row) {
  // The same conversion that adding uses, so this answer and apply_new_filter_row agree.
  return filter_edit_row_to_value(table, row).has_value();
}

FilterBodyOutcome apply_new_filter_row(FilterPanelState& panel, engine::TabDocument& tab,
                                       const FilterRowResult& result) {
  FilterBodyOutcome out;
  panel.text_focused = panel.text_focused || result.has_focus;
  if (result.hovered_column)
    tab.grid.highlight_target = grid::highlight::Columns{{*result.hovered_column}};
  if (!(result.button || result.submitted) || !rows_describe(panel, tab)) return out;
  const auto rule = filter_edit_row_to_value(tab.buffer, panel.new_row);
  // Invalid input leaves the new row as typed.
  if (!rule) return out;
  tab.view.filters.push_back(*rule);
  tab.grid.view_changed = true;
  // Adding the row and its rule here keeps the counts equal, so the next frame does not refill all
  // rows.
  panel.rows.push_back(filter_edit_row_from_rule(tab.buffer, *rule));
  panel.rows_rules.push_back(*rule);
  // Column and operator stay, ready for another rule of the same sort.
  panel.new_row.value_text.clear();
  panel.new_row.value2_text.clear();
  out.repaint = true;
  out.focus_new_row = true;
  return out;
}

}  // namespace velmora::ui
