#pragma once
// What the caller hands the table for one show and what the table tells its
// delegate. Lengths are logical points (f32) unless named f64; row numbers
// are u64; column numbers index `TableConfig::columns` (0 = leftmost).
// GUI-free.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "style/geometry.hpp"
#include "vl_table/ids.hpp"

namespace vl_table {

using velmora::ui::Vec2;

// A half-open range [start, end) of row or column numbers.
struct Range {
  std::uint64_t start = 0, end = 0;
  bool empty() const { return end <= start; }
  std::uint64_t size() const { return empty() ? 0 : end - start; }
  friend bool operator==(const Range&, const Range&) = default;
};

struct TableColumn {
  float width_min = 0.0f;
  float width_max = std::numeric_limits<float>::infinity();
  Id id = 0;             // 0: derived from the column's index
  float width = 100.0f;  // used while TableState holds no width for the column
  // Only resizable columns get a handle, a stored width, growth to their
  // content and auto-size.
  bool resizable = true;
  bool auto_size_this_frame = false;
};

// A column list a caller keeps across shows, for tables of very many
// columns: bounds are sanitised and widths clamped once when it is built, so
// a show handed the same list finds its column edges in the table's memory
// and costs the columns it draws, not the column count. Immutable.
class ColumnSet {
 public:
  // `tag` is the caller's name for what the list was built from, so that it
  // can tell whether a set it finds in the table's memory is still current.
  explicit ColumnSet(std::vector<TableColumn> columns, std::uint64_t tag = 0);
  std::span<const TableColumn> columns() const { return columns_; }
  std::size_t size() const { return columns_.size(); }
  bool any_auto_size() const { return any_auto_size_; }
  std::uint64_t tag() const { return tag_; }

  // The list of a set that nobody else holds, emptied, so that the next set
  // is built in its memory (a list of a hundred thousand columns is
  // megabytes of pages to map again); an empty list when the set is shared.
  static std::vector<TableColumn> take_storage(std::shared_ptr<const ColumnSet> set);

 private:
  // Mutable only for take_storage, which moves it out of the last holder.
  mutable std::vector<TableColumn> columns_;
  bool any_auto_size_ = false;
  std::uint64_t tag_ = 0;
};

struct HeaderRow {
  float height = 0.0f;
  // Column ranges one header cell spans each; empty means one per column.
  std::vector<Range> groups;
};

enum class ScrollAlign : std::uint8_t { Start, Center, End, MakeVisible };

enum class ColumnSizingMode : std::uint8_t { Off, Always, OnParentWidthChange };

struct RowAnchor {
  std::uint64_t row = 0;
  float offset = 0.0f;  // the row's top lies this far below the body's top
};

struct ColumnAnchor {
  std::uint64_t column = 0;
  float offset = 0.0f;  // the column's left edge lies this far right of the scrolled columns' left
};

struct ScrollToColumns {
  std::uint64_t first = 0, last = 0;  // inclusive
  ScrollAlign align = ScrollAlign::MakeVisible;
};

struct ScrollToRows {
  std::uint64_t first = 0, last = 0;  // inclusive
  ScrollAlign align = ScrollAlign::MakeVisible;
};

// Built anew for every show; the show consumes the requests and anchors it
// carries out (they are reset to nullopt).
struct TableConfig {
  std::optional<RowAnchor> row_anchor;
  std::optional<ColumnAnchor> column_anchor;
  std::vector<TableColumn> columns;
  // When set, the columns of this show, and `columns` stays empty. The show
  // copies it into `columns` only when it must change a column (stored
  // widths, auto-size, fitting), which a caller that keeps the widths itself
  // never asks for.
  std::shared_ptr<const ColumnSet> column_set;
  std::vector<HeaderRow> headers;
  std::optional<ScrollToColumns> scroll_to_columns;
  std::optional<ScrollToRows> scroll_to_rows;
  Id id_salt = 0;
  std::uint64_t num_sticky_cols = 0;  // above the column count counts as the column count
  std::uint64_t num_rows = 0;
  // Passed to the scroll area: its scroll bars are always shown.
  bool scroll_area_flag = false;
  ColumnSizingMode sizing_mode = ColumnSizingMode::Off;
};

struct PrepareInfo {
  Id table_id = 0;
  std::uint64_t num_sticky_cols = 0;
  Range visible_cols;
  Range visible_rows;
};

struct HeaderCellInfo {
  Id table_id = 0;
  std::uint64_t group_index = 0;  // position in its header row's group list
  Range col_range;
  std::uint64_t row_nr = 0;  // the header row
};

struct CellInfo {
  Id table_id = 0;
  std::uint64_t col_nr = 0;
  std::uint64_t row_nr = 0;
};

inline Id column_identity(const TableColumn& c, std::uint64_t index) {
  return c.id != 0 ? c.id : column_index_id(index);
}

}  // namespace vl_table
