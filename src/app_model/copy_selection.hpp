#pragma once
// Copying the selected cells as text for the clipboard: cells joined with a
// tab, rows with a line feed, nothing after the last row; a cell holding a
// tab, a line break or a quote is quoted as spreadsheets do (its quotes
// doubled), so a paste gives back the same cells. The
// cells are the data layer's plain text (cell_text), never the grid's number
// display. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "buffer/table_buffer.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::app {

// A copy builds the whole text on the main thread; past this size it is
// refused rather than freezing the window or running out of memory.
inline constexpr std::size_t kMaxCopyBytes = std::size_t{512} << 20;

// Where copied text goes: the window layer hands it to the toolkit as this
// frame's clipboard output.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void copy_text(std::string text) = 0;
};

// The text of the rectangle (corners in any order; rows are positions in
// `order`, columns positions in `columns`), clamped to the last row and the
// last column. Empty when either list is empty or the table has no columns.
std::string selection_text(const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
                           std::span<const std::size_t> columns, const grid::CellRect& rect);

// As selection_text, or none when the text would pass `max_bytes`; the cell
// count is checked before any text is built.
std::optional<std::string> selection_text_within(const buffer::TableBuffer& table,
                                                 std::span<const std::uint32_t> order,
                                                 std::span<const std::size_t> columns,
                                                 const grid::CellRect& rect, std::size_t max_bytes);

// The columns as the grid draws them: the group-by of the layout shown, not
// of a recompute still pending.
std::vector<std::size_t> shown_column_order(const engine::TabDocument& tab);

enum class CopyOutcome : std::uint8_t {
  Nothing,  // no tab, no selection, or only empty text: the clipboard keeps its text
  Copied,
  TooLarge,  // the selection's text passes the limit; the caller tells the user
};

// Copies the active tab's selection to `clipboard`.
CopyOutcome copy_selection(const AppState& app, Clipboard& clipboard,
                           std::size_t max_bytes = kMaxCopyBytes);

// Copies the selection of the tab at `tab_index` (the pane whose cell menu
// asked, which need not have the focus); without an index, or with one past
// the last tab, the active tab's.
CopyOutcome copy_tab_selection(const AppState& app, std::optional<std::size_t> tab_index,
                               Clipboard& clipboard, std::size_t max_bytes = kMaxCopyBytes);

}  // namespace velmora::app
