#pragma once
// The type conversion panel and menus: each column's badge, what the
// "Number" and "Text" choices offer, and the requests a choice records.
// Nothing converts here; the tab's conversion jobs serve the requests.
// Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/job.hpp"
#include "engine/tab_document.hpp"
#include "numparse/classify.hpp"

namespace velmora::ui {

// TXT for an ambiguous column, a column without data or a non-numeric one.
numparse::ColumnKind convert_badge_kind(const engine::TabDocument& tab, std::uint64_t column);

// "Format columns · {n} column{s}".
std::string convert_panel_title(std::size_t columns);
// "Click to convert {name}'s type".
std::string convert_badge_hover(std::string_view name);

// A list of n rows 22 points high and 2 apart, capped at 340 points; the
// scroll bar shows only when the rows do not fit.
struct ListHeight {
  float natural = 0.0f;
  float shown = 0.0f;
  bool scroll_bar = false;
  bool operator==(const ListHeight&) const = default;
};
ListHeight column_list_height(std::size_t rows, float row_height = 22.0f, float gap = 2.0f,
                              float cap = 340.0f);

// A click on a badge opens that column's menu, or closes it when it is open.
void toggle_convert_popup(grid::GridState& grid, std::uint64_t column);

// A text column's class from the tab's background classification; null
// when there is none yet, or when the column was a number column then and
// was turned into text since (the classification never saw its text).
const numparse::ColumnClass* background_class(const engine::TabDocument& tab, std::uint64_t column);

// The Number choice's hover while the background classification is still
// to come (the file loads, or the job runs).
inline constexpr std::string_view kClassificationPending = "Checking the column's values\u2026";

// The classification of a column the background classification never saw,
// kept per (tab, column, data version, row count). Classifying scans the
// whole column, so it runs in a job: the first look starts it and sees
// nothing (the choices show the waiting state), a later frame finds the
// result; the job asks for that frame itself. One job at a time: a look at
// another column abandons the one in flight. Main thread.
class ColumnClassCache {
 public:
  explicit ColumnClassCache(JobSpawner& spawner = thread_spawner()) : spawner_(&spawner) {}

  // The column's class, or null while its job runs.
  const numparse::ColumnClass* classify(const engine::TabDocument& tab, std::uint64_t column);

 private:
  struct Key {
    std::uint64_t tab_id = 0;
    std::uint64_t column = 0;
    std::uint64_t data_version = 0;
    std::uint64_t rows = 0;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    numparse::ColumnClass cls;
  };
  const numparse::ColumnClass* find(const Key& key) const;
  void take_finished_job();

  JobSpawner* spawner_;
  JobSlot<Entry> job_;
  Key job_key_;
  std::vector<Entry> entries_;  // newest last, bounded
  numparse::ColumnClass not_numeric_ = numparse::NotNumeric{};
};

struct ConvertChoices {
  std::string title;  // the column's name, "" past the names
  bool numeric = false;
  // "Number": selected on a numeric column; on a text column enabled only
  // when one format reads it.
  bool number_enabled = false;
  std::optional<numparse::NumberFormat> number_format;
  std::string number_hover;
  std::string text_hover;  // "Already text" on a text column
};
// Text columns are judged by the background classification; only a column
// it never saw is classified, once, in `cache`'s job; until it answers the
// "Number" choice waits (disabled, kClassificationPending).
ConvertChoices convert_choices(const engine::TabDocument& tab, std::uint64_t column,
                               ColumnClassCache& cache);

// The panel's choices, applied at once (each a no-op when not offered).
// True when a choice was taken, which closes the menu.
bool take_number_choice(engine::TabDocument& tab, std::uint64_t column,
                        const ConvertChoices& choices);
bool take_text_choice(engine::TabDocument& tab, std::uint64_t column,
                      const ConvertChoices& choices);

// The column header's submenu: the same choices recorded as grid requests
// for the job pump to drain on the next frame.
bool request_number_choice(grid::GridState& grid, std::uint64_t column,
                           const ConvertChoices& choices);
bool request_text_choice(grid::GridState& grid, std::uint64_t column,
                         const ConvertChoices& choices);

}  // namespace velmora::ui
