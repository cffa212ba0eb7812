#pragma once
// Copying the selected cells as text for the clipboard: cells joined with a
// tab, rows with a line feed, nothing after the last row; a cell holding a
// tab or a line break, or beginning with a quote, is quoted as spreadsheets
// do (its quotes doubled), so a paste gives back the same cells; any other
// cell is copied as it reads. The cells are their exact
// texts (a float in the shortest form that reads back as the same value),
// never the grid's number display.
//
// The text of a large selection takes seconds and as much memory as the
// table, so it is built by a "copy" job of the tab, in pieces in parallel;
// the window puts the finished text on the clipboard. Commands: main thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "buffer/table_buffer.hpp"
#include "core/clip_text.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::app {

// Past this size a copy is refused with a notice: well above a whole
// gigabyte table, below what a desktop can hold twice (the clipboard's
// reader keeps its own copy).
inline constexpr std::size_t kMaxCopyBytes = std::size_t{4} << 30;

inline constexpr const char* kCopyTooLargeNotice = "Selection too large to copy";
inline constexpr const char* kCopyNoMemoryNotice = "Not enough memory to copy the selection";

// The text of the rectangle (corners in any order; rows are positions in
// `order`, columns positions in `columns`), clamped to the last row and the
// last column. Empty when either list is empty or the table has no columns.
std::string selection_text(const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
                           std::span<const std::size_t> columns, const grid::CellRect& rect);

// The same text in pieces, built on the pool's threads: TooLarge as soon as
// it would pass `max_bytes` (checked by cell count before any text is
// built), OutOfMemory when an allocation fails, none when `cancel` was
// raised. Nothing is kept of a text that was not finished. Any thread.
std::optional<engine::SelectionCopy> build_selection_copy(
    const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
    std::span<const std::size_t> columns, const grid::CellRect& rect, std::size_t max_bytes,
    const std::atomic<bool>* cancel = nullptr);

// The columns as the grid draws them: the group-by of the layout shown, not
// of a recompute still pending.
std::vector<std::size_t> shown_column_order(const engine::TabDocument& tab);

enum class CopyOutcome : std::uint8_t {
  Nothing,   // no tab or no selection: the clipboard keeps its text
  Started,   // the tab's "copy" job builds the text
  TooLarge,  // refused before anything was built; the caller tells the user
};

// Starts copying `rect` of `tab` (the tab's shown rows and columns),
// abandoning any copy still running in any tab.
CopyOutcome copy_tab_selection(AppState& app, engine::TabDocument& tab, const grid::CellRect& rect,
                               std::size_t max_bytes = kMaxCopyBytes);

// Copies the active tab's selection.
CopyOutcome copy_selection(AppState& app, std::size_t max_bytes = kMaxCopyBytes);

// True while a copy's text is being built (the status bar says so).
bool copy_running(const engine::TabDocument& tab);

// A copy that has finished: its text for the clipboard, or the notice that
// says why there is none. Empty when no copy finished (or only an empty one).
struct FinishedCopy {
  SharedClipText text;
  std::optional<std::string> notice;
};
std::optional<FinishedCopy> take_finished_copy(AppState& app);

// Copies the selection of the tab at `tab_index` (the pane whose cell menu
// asked, which need not have the focus); without an index, or with one past
// the last tab, the active tab's.
CopyOutcome copy_pane_selection(AppState& app, std::optional<std::size_t> tab_index,
                                std::size_t max_bytes = kMaxCopyBytes);

}  // namespace velmora::app
