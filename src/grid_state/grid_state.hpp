#pragma once
// The grid's per-tab interaction state, kept in the tab and touched on the
// main thread only. Plain data: the grid, the panels and the job pump read
// and write the fields directly. The default value is a fresh tab's state: no
// selection, no cursor, no command or request pending, every flag false, the
// search bar closed.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "numparse/number_format.hpp"
#include "style/geometry.hpp"

namespace velmora::grid {

// Rows are positions in the tab's display row order (data rows only), columns
// positions in the visible column order. The corners are not ordered: a
// dragged rectangle keeps (r1, c1) where the drag started.
struct CellRect {
  std::uint64_t r1 = 0;
  std::uint64_t c1 = 0;
  std::uint64_t r2 = 0;
  std::uint64_t c2 = 0;
  bool operator==(const CellRect&) const = default;
};

enum class SelectionKind : std::uint8_t { Cells = 0, Columns = 1, Rows = 2 };

// (row position, visible column position).
struct CellPos {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  bool operator==(const CellPos&) const = default;
};

enum class NavDirection : std::uint8_t { Left = 0, Right = 1, Up = 2, Down = 3 };

// The grid's navigation commands by their codes; None (24) is no command.
enum class NavCode : std::uint8_t {
  Move = 0,
  Extend = 1,
  Translate = 2,
  TranslateBy = 3,
  RowStart = 4,
  RowEnd = 5,
  ExtendRowStart = 6,
  ExtendRowEnd = 7,
  TableStart = 8,
  TableEnd = 9,
  ExtendTableStart = 10,
  ExtendTableEnd = 11,
  ColumnStart = 12,
  ColumnEnd = 13,
  ExtendColumnStart = 14,
  ExtendColumnEnd = 15,
  PageUp = 16,
  PageDown = 17,
  ExtendPageUp = 18,
  ExtendPageDown = 19,
  SelectAll = 20,
  ClearSelection = 21,
  SelectColumns = 22,
  SelectRows = 23,
  None = 24,
};

struct NavCommand {
  NavCode code = NavCode::None;
  NavDirection direction = NavDirection::Left;
  std::int64_t row_delta = 0;
  std::int64_t col_delta = 0;
  bool operator==(const NavCommand&) const = default;
};

// The grid's viewport commands by their codes; None (7) is no command.
enum class ViewportCode : std::uint64_t {
  PanUp = 0,
  PanDown = 1,
  PanLeft = 2,
  PanRight = 3,
  PageLeft = 4,
  PageRight = 5,
  JumpToColumn = 6,  // payload: the visible column position
  None = 7,
};

struct ViewportCommand {
  ViewportCode code = ViewportCode::None;
  std::uint64_t payload = 0;
  bool operator==(const ViewportCommand&) const = default;
};

// What a panel or menu is about to act on; the grid outlines it.
namespace highlight {
struct None {
  bool operator==(const None&) const = default;
};
struct WholeTable {
  bool operator==(const WholeTable&) const = default;
};
struct Columns {
  std::vector<std::uint64_t> columns;  // data column indices
  bool operator==(const Columns&) const = default;
};
struct Cells {
  std::vector<std::uint64_t> columns;
  std::uint64_t first_row = 0;
  std::uint64_t last_row = 0;
  std::uint8_t flags = 0;  // not read by the grid
  bool operator==(const Cells&) const = default;
};
}  // namespace highlight
using HighlightTarget =
    std::variant<highlight::None, highlight::WholeTable, highlight::Columns, highlight::Cells>;

// A row of the table widget (group rows counted) and a pixel offset below the body top.
struct RowAnchor {
  std::uint64_t row = 0;
  float offset = 0.0f;
  bool operator==(const RowAnchor&) const = default;
};

// What every row's height follows besides its data: the text line, the
// density's pad and the height of a row not measured on its own.
struct RowSizes {
  float line_height = 0.0f;
  float row_pad = 0.0f;
  float default_row_height = 0.0f;
  bool operator==(const RowSizes&) const = default;
};

// A widget column (0 is the row-number gutter) and its left edge.
struct ColAnchor {
  std::uint64_t col = 0;
  float offset = 0.0f;
  bool operator==(const ColAnchor&) const = default;
};

enum class ScrollState : std::uint8_t { Running = 0, Idle = 2 };

// A scroll animation.
struct ScrollAnimation {
  std::uint64_t target = 0;
  float current = 0.0f;
  float goal = 0.0f;
  ScrollState state = ScrollState::Idle;
  bool operator==(const ScrollAnimation&) const = default;
};

using ui::Rect;

enum class SlideState : std::uint8_t { Sliding = 0, Settled = 1, None = 2 };

// The selection rectangle in points while it slides.
struct SelectionSlide {
  Rect current;
  Rect target;
  SlideState state = SlideState::None;
  bool operator==(const SelectionSlide&) const = default;
};

// A wrapped column for the row-height job: data column and how many
// characters fit on one of its lines.
struct WrapColumn {
  std::uint64_t column = 0;
  std::uint16_t chars_per_line = 1;
  bool operator==(const WrapColumn&) const = default;
};

// What the row-height job must measure; rebuilt by the grid every frame.
struct WrapRequest {
  std::vector<WrapColumn> columns;
  std::uint8_t max_lines = 3;
  bool operator==(const WrapRequest&) const = default;
};

// A "Fit to data" width request waiting for full-table width statistics.
struct WidthFitRequest {
  std::vector<std::uint64_t> columns;  // data column indices
  float auto_wrap_aspect = 8.0f;
  float fit_wrap_aspect = 1.0f;
  float ch = 0.0f;     // digit width in pixels at request time
  float scale = 1.0f;  // table-text scale at request time
  bool operator==(const WidthFitRequest&) const = default;
};

enum class SearchMode : std::uint8_t { Find = 0, Goto = 1 };

// The search bar's state; saved with the session under the same field names.
struct SearchSpec {
  bool open = false;
  SearchMode mode = SearchMode::Find;
  std::string query;
  bool case_sensitive = false;
  bool regex = false;
  bool by_row = false;
  std::optional<std::vector<std::uint64_t>> scope;  // unset: every visible column
  std::string goto_input;
  // Frame-to-frame flags of the bar's text field, never saved: move the
  // keyboard focus into it (the bar clears this), and whether it has the focus
  // (rewritten by the bar every frame it draws).
  bool focus_request = false;
  bool input_focused = false;
  bool operator==(const SearchSpec&) const = default;
};

// (row position, data column index).
struct SearchHit {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  bool operator==(const SearchHit&) const = default;
};

// (optional row position, optional data column index).
struct GotoRequest {
  std::optional<std::uint64_t> row;
  std::optional<std::uint64_t> column;
  bool operator==(const GotoRequest&) const = default;
};

using ColumnFormat = std::pair<std::uint64_t, numparse::NumberFormat>;

struct GridState {
  // Selection.
  std::optional<CellRect> selection;
  std::optional<CellPos> cursor;
  SelectionKind selection_kind = SelectionKind::Cells;
  std::optional<CellRect> prev_selection;

  // One-shot commands and requests; the grid resets each when it reads it.
  NavCommand nav_command;
  ViewportCommand viewport_command;
  std::optional<GotoRequest> goto_request;
  bool center_on_scroll = false;
  std::optional<SearchHit> search_hit;               // the current search match
  bool search_jump = false;                          // scroll to search_hit on the next frame
  std::optional<std::uint64_t> search_match_number;  // 1-based, among all matching cells
  HighlightTarget highlight_target;

  // Scrolling.
  std::optional<std::uint64_t> scroll_to_row;
  std::optional<std::uint64_t> scroll_to_col;
  bool align_top = false;
  bool align_bottom = false;
  bool keyboard_step = false;
  std::optional<RowAnchor> restore_scroll;
  std::optional<RowAnchor> top_anchor;      // the first visible row of the last frame
  std::optional<RowSizes> shown_row_sizes;  // those of the last frame
  std::optional<ColAnchor> col_anchor;
  ScrollAnimation row_scroll;
  ScrollAnimation col_scroll;
  std::optional<Rect> body_rect;
  SelectionSlide selection_slide;

  // Interaction flags.
  bool drag_selecting = false;
  bool handle_dragging = false;
  bool resizing_column = false;
  bool view_changed = false;    // a row rule changed: the pump recomputes the order
  bool layout_changed = false;  // the collapsed set changed: the pump rebuilds the layout
  bool ragged_notice_pending = false;
  bool aggregates_changed = false;    // the status bar picked another aggregate set
  bool column_order_changed = false;  // a header drop moved a column: the pump refreshes figures
  std::optional<std::uint64_t> hovered_row;  // display row under the pointer

  // Grid to jobs, and overlays.
  std::optional<WrapRequest> wrap_request;
  std::optional<std::uint64_t> hovered_group;
  std::uint64_t card_index = 0;
  std::vector<WidthFitRequest> pending_fit_requests;

  // Search bar.
  SearchSpec search;
  bool search_changed = false;

  // Conversion requests posted by the column menus; drained by the job pump.
  std::vector<ColumnFormat> number_requests;  // text column -> numbers in the format
  std::vector<ColumnFormat> format_requests;  // numeric column -> read again in the format
  std::vector<std::uint64_t> text_requests;   // numeric column -> text

  // Toolbar panels: the format last chosen in the number format panel (not
  // saved), and the column whose conversion menu is open.
  numparse::NumberFormat number_format_choice;
  std::optional<std::uint64_t> convert_popup_column;

  // Status bar and rules bar interaction state (panel logic in src/panel_logic).
  bool agg_switcher_open = false;                 // the aggregate group switcher is open
  std::optional<std::uint64_t> agg_picker_slot;   // the slot whose function picker is open
  std::uint64_t agg_slot_offset = 0;              // first aggregate slot shown while scrolled
  bool type_popover_open = false;                 // the type chip's convert popover is open
  std::optional<std::uint64_t> type_chip_column;  // the data column the type chip showed last
  std::uint64_t rules_offset = 0;                 // first rules-bar item shown while it overflows
};

// The on-disk change banner of a tab.
enum class WatchBanner : std::uint8_t { None = 0, Changed = 1, Deleted = 2 };

// The rows and columns the table widget last reported visible (half-open).
struct TableViewport {
  std::uint64_t table_id = 0;
  std::uint64_t num_sticky_cols = 0;
  std::uint64_t col_begin = 0;
  std::uint64_t col_end = 0;
  std::uint64_t row_begin = 0;
  std::uint64_t row_end = 0;
  // The row at the top of the view once the rows were laid out: row_begin,
  // or the next row when most of row_begin lies hidden above the body top.
  std::optional<std::uint64_t> top_row;
  // The row the view shows at its top: what a save names and what a refit
  // keeps, so a sliver of row_begin above it is never taken for the top.
  std::uint64_t shown_top_row() const { return top_row.value_or(row_begin); }
  bool operator==(const TableViewport&) const = default;
};

}  // namespace velmora::grid
