#pragma once
// The filter editor's state, kept once in the application record. It
// describes the rows of the tab that was active when they were built; the
// tab id and the rules copy below let the editor notice when that is no
// longer true. Plain values, main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "view/rules.hpp"

namespace velmora::ui {

// The editable text form of one filter rule.
struct FilterEditRow {
  std::string value_text;   // the value, or the lower bound of "between"
  std::string value2_text;  // the upper bound of "between"
  std::uint64_t col = 0;    // data column index
  std::uint64_t op = 0;     // position in the operator table of the column's kind
  bool operator==(const FilterEditRow&) const = default;
};

enum class FilterPanelMode : std::uint8_t { Builder = 0, SqlQuery = 1 };

struct FilterPanelState {
  std::optional<std::uint64_t> selected;
  FilterEditRow new_row;  // its two texts are the panel's text fields
  std::vector<FilterEditRow> rows;
  bool open = false;
  FilterPanelMode mode = FilterPanelMode::Builder;
  bool text_focused = false;

  // The tab `rows` were built for and its rules as they were then, one per
  // row. A row is committed only onto the rule it was built from.
  std::optional<std::uint64_t> rows_tab_id;
  std::vector<view::FilterRule> rows_rules;
  // Bumped whenever rows are rebuilt; the drawing code mixes it into the
  // rows' widget ids so a text field still active from an earlier build can
  // never write its text into the row that now sits at its index.
  std::uint64_t rows_generation = 0;
};

}  // namespace velmora::ui
