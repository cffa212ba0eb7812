#pragma once
// The filter editor's rules: operator tables, the text form of a rule and
// back, and what the Builder rows do to the active tab's filter rules. The
// drawing code reads FilterPanelState, draws the rows, and hands what each
// row reported to the apply functions below. Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "buffer/table_buffer.hpp"
#include "engine/tab_document.hpp"
#include "numparse/number_format.hpp"
#include "panel_logic/filter_panel_state.hpp"
#include "view/rules.hpp"

namespace velmora::ui {

struct FilterOpEntry {
  std::string_view label;
  view::FilterOp op;
  std::uint8_t values;  // value fields: 0, 1, or 2 for "between"
};

std::span<const FilterOpEntry> text_filter_ops();
std::span<const FilterOpEntry> numeric_filter_ops();

// Number for a numeric column of the table; Text for anything else,
// including a column the table lacks and a tab without data.
numparse::ColumnKind filter_column_kind(const buffer::TableBuffer& table, std::uint64_t col);
std::span<const FilterOpEntry> filter_ops(numparse::ColumnKind kind);
// The Eq entry: "is" (2) for text, "=" (4) for numbers.
std::uint64_t default_filter_op(numparse::ColumnKind kind);
// The row's operator entry; an out-of-range `op` counts as position 0.
const FilterOpEntry& filter_row_op(const buffer::TableBuffer& table, const FilterEditRow& row);

// Sets `col` back to 0 when the table has no such column, then `op` back to
// 0 when its table has no such position.
void clamp_filter_edit_row(const buffer::TableBuffer& table, FilterEditRow& row);

// The widget-id key of a row: its index, or the largest value for the new row.
inline constexpr std::uint64_t kNewFilterRowKey = UINT64_MAX;
// Width of the single value field: the room left after the remove glyph (24)
// or the "Add" button (60), never below 60.
float filter_value_field_width(float available, bool existing_row);

// The column list and the two bounds of a "between" row, which at their
// full widths (120 and 58 each) do not fit beside the operator list and the
// row's button in the panel: the bounds give up width first, down to 44
// each, then the column list, down to 60; the bounds last. `room` runs from
// the column list's left edge to the gap before the button; `to_width` is
// the "to" label's, `gap` the space between two parts.
struct BetweenRowWidths {
  float column = 0.0f;
  float bound = 0.0f;
};
BetweenRowWidths between_row_widths(float room, float to_width, float gap);
// "value" for a Number column, "text" otherwise.
std::string_view filter_value_hint(numparse::ColumnKind kind);

// A column picked in the row's column list: sets `col` and the new column's
// default operator. False (nothing changed) when it is the current column.
bool choose_filter_column(const buffer::TableBuffer& table, FilterEditRow& row, std::uint64_t col);
// An operator picked in the row's operator list; false when it is the current one.
bool choose_filter_op(FilterEditRow& row, std::uint64_t op);

// A filter number: optional sign, decimal digits with optional fraction and
// exponent, or inf, infinity or nan in any letter case, after trimming
// Unicode white space. A NaN operand finds the NaN cells: the filter compares
// under a total order in which NaN equals NaN and lies above +inf.
std::optional<double> parse_filter_number(std::string_view text);

// The row that shows `rule`: its column, the position of its operator in the
// table of the column's kind (0 when absent) and its value as text (numbers as
// compute::filter_number_text writes them).
FilterEditRow filter_edit_row_from_rule(const buffer::TableBuffer& table,
                                        const view::FilterRule& rule);
// The enabled rule the row makes, or none when it makes no valid rule (column
// past the table, an unparsable number or bound). Text values are trimmed and
// may be empty; "between" bounds are kept in the order typed.
std::optional<view::FilterRule> filter_edit_row_to_value(const buffer::TableBuffer& table,
                                                         const FilterEditRow& row);

// Column, operator and value differ (numbers by value, texts byte for byte,
// ranges by both ends); the enabled flag is not compared.
bool filter_rule_differs(const view::FilterRule& a, const view::FilterRule& b);

// Refills the rows from `tab`'s rules (none: no tab) and resets the new row
// to empty texts, column 0 and the first column's default operator (0 without
// a tab). Leaves selected, open and mode alone.
void rebuild_filter_edit_rows(FilterPanelState& panel, const engine::TabDocument* tab);

// The deferred OpenFilterEditor (no `edit`) and EditFilter(edit) actions:
// rebuild, open on the Builder tab, select row `edit` when it exists.
void open_filter_editor(FilterPanelState& panel, const engine::TabDocument* tab,
                        std::optional<std::uint64_t> edit);

enum class FilterBody : std::uint8_t { NoTable, NoColumns, Rows };
// "No table open", "No columns yet", or the rows.
FilterBody filter_body_kind(const engine::TabDocument* tab);
std::string_view filter_body_message(FilterBody body);

// The start of every frame that draws the Builder rows: clears text_focused
// and makes the rows describe `tab` again. Rows built for another tab are
// all rebuilt (the new row reset, nothing selected); a differing rule count
// rebuilds every row (new row and selection kept); a rule changed elsewhere
// refreshes only its own row, so text typed into the other rows survives.
void begin_filter_builder_frame(FilterPanelState& panel, const engine::TabDocument& tab);

// What one drawn row reported.
struct FilterRowResult {
  std::optional<std::uint64_t> dropped;         // source row index of a drop onto this row
  std::optional<std::uint64_t> hovered_column;  // entry under the pointer in the column list
  bool submitted = false;                       // Enter in a value field
  bool lost_focus = false;
  bool changed = false;  // a column or operator was picked
  bool button = false;   // remove (rule rows) or "Add" (new row)
  bool has_focus = false;
};

struct FilterBodyOutcome {
  bool repaint = false;
  bool focus_new_row = false;  // move the keyboard focus to the new row's value field
};

// Commits row j onto rule j when the row still describes that rule of this
// tab, the row makes a rule, and it differs; keeps the rule's enabled flag.
// True when the rule changed (view_changed is raised).
bool commit_filter_row(FilterPanelState& panel, engine::TabDocument& tab, std::uint64_t j);

// The rows' results of this frame, one per row in order: focus, column hint
// and commits per row, then the last removal, then the last drop (rules and
// rows moved alike). Nothing is applied to a tab the rows were not built for.
FilterBodyOutcome apply_filter_rows(FilterPanelState& panel, engine::TabDocument& tab,
                                    std::span<const FilterRowResult> results);

// True when the new row makes a rule ("Add" is enabled).
bool new_filter_row_valid(const buffer::TableBuffer& table, const FilterEditRow& row);
// The new row's result: on "Add" or Enter with a valid row, appends the rule
// and its row and empties the new row's texts (column and operator stay).
FilterBodyOutcome apply_new_filter_row(FilterPanelState& panel, engine::TabDocument& tab,
                                       const FilterRowResult& result);

// The panel's fixed texts.
inline constexpr std::string_view kFilterSqlExample =
    "SELECT * FROM table WHERE col > 0 ORDER BY col DESC";
inline constexpr std::string_view kFilterSqlNote = "SQL query not yet built";

}  // namespace velmora::ui
