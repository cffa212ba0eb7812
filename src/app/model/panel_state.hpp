#pragma once
// The state of the filter editor and the licences window, kept in the
// application record. Here they are only created with their start values;
// the panels own every later change. Plain values, main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::app {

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
};

struct LicencesWindowState {
  bool open = false;
  // The entry picked in the window; cleared whenever the window opens.
  std::optional<std::uint64_t> selected;
};

}  // namespace velmora::app
