/*
 * Decides what the column conversion controls show and passes the user's choice on.
 * convert_choices first asks whether the column already holds numbers, then looks in the tab's own
 * classification through background_class, and turns to ColumnClassCache only when that has no
 * valid answer. The cache classifies in a job and returns null until the result is in, which the
 * controls show as pending. The take_ functions queue a conversion on the tab, while the request_
 * functions record it in the grid state.
 */
#include "toolbar_logic/type_conversion.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/conversion_queue.hpp"

namespace velmora::ui {
namespace {

// When the cache is full, the entry added first is dropped, however recently it was looked up.
constexpr std::size_t kCacheEntries = 16;

}  // namespace

numparse::ColumnKind convert_badge_kind(const engine::TabDocument& tab, std::uint64_t column) {
  const auto& amb = tab.ambiguous_columns;
  // Tested first, so a column listed as ambiguous gets the Text badge whatever holds_numbers would
  // say.
  if (std::find(amb.begin(), amb.end(), column) != amb.end()) return numparse::ColumnKind::Text;
  return engine::holds_numbers(tab, column) ? numparse::ColumnKind::Number
                                            : numparse::ColumnKind::Text;
}

std::string convert_panel_title(std::size_t columns) {
  return fmt::format("Format columns \u00B7 {} column{}", columns, columns == 1 ? "" : "s");
}

std::string convert_badge_hover(std::string_view name) {
  return fmt::format("Click to convert {}'s type", name);
}

ListHeight column_list_height(std::size_t rows, float row_height, float gap, float cap) {
  ListHeight h;
  // The guard keeps rows - 1 from wrapping round at zero. Three rows of 20 with gap 4 give 68;
  // under a cap of 60, 60 is shown with a scroll bar.
  if (rows > 0)
    h.natural = row_height * static_cast<float>(rows) + gap * static_cast<float>(rows - 1);
  h.shown = std::min(h.natural, cap);
  h.scroll_bar = h.natural > cap;
  return h;
}

void toggle_convert_popup(grid::GridState& grid, std::uint64_t column) {
  // One optional holds the open column, so choosing another column moves the popup instead of
  // opening a second one.
  if (grid.convert_popup_column == column) {
    grid.convert_popup_column.reset();
  } else {
    grid.convert_popup_column = column;
  }
}

// The pointer refers to an element of entries_. Use it before the next take_finished_job, which
// may erase or add entries.
const numparse::ColumnClass* ColumnClassCache::find(const Key& key) const {
  for (const Entry& e : entries_) {
    if (e.key == key) return &e.cls;
  }
  return nullptr;
}

// Files a finished result under the key it was computed for, even if the caller now asks about
// another column. Otherwise it leaves the entries as they are.
void ColumnClassCache::take_finished_job() {
  JobPoll<Entry> poll = velmora::poll_job_result(job_);
  if (poll.state != JobState::Ready) return;
  if (entries_.size() >= kCacheEntries) entries_.erase(entries_.begin());
  entries_.push_back(std::move(*poll.value));
}

// Returns null while the answer is pending; callers ask again later. A result is stored before the
// lookup, so a job that has finished since the last call is found at once.
const numparse::ColumnClass* ColumnClassCache::classify(const engine::TabDocument& tab,
                                                        std::uint64_t column) {
  const auto& f = tab.buffer.frame;
  // Without a frame or such a column there is nothing to classify, so the answer is final and no
  // job starts.
  if (!f || column >= f->width()) return &not_numeric_;
  // The data version and the row count are part of the key, so results for earlier data no longer
  // match.
  const Key key{tab.tab_id, column, tab.data_version, f->height()};
  take_finished_job();
  if (const numparse::ColumnClass* cls = find(key)) return cls;
  // The job for this very key is still running; starting it again on each call would repeat the
  // work.
  if (!job_.empty() && job_key_ == key) return nullptr;
  // The job owns a copy of the column: its chunks are shared, not copied.
  job_key_ = key;
  // The job captures the key and the column by value, so it doesn't read the tab while it runs.
  const bool started = spawn_job(
      job_, "classify",
      [key, col = f->column(column)](const std::atomic<bool>&) -> std::optional<Entry> {
        return Entry{key, numparse::classify_text_column(key.column, col)};
      },
      *spawner_, tab.gui_context.repaint);
  if (!started) return nullptr;  // tried again at the next look
  take_finished_job();           // an inline spawner has answered already
  // Still null when the job runs in the background and hasn't finished.
  return find(key);
}

// Null means that the tab's classification can't answer: either there is none yet, or the column
// became text after it was made. A column that isn't listed otherwise counts as not numeric.
const numparse::ColumnClass* background_class(const engine::TabDocument& tab,
                                              std::uint64_t column) {
  if (!tab.text_classes) return nullptr;
  for (const numparse::ColumnClass& cls : *tab.text_classes) {
    const auto* n = std::get_if<numparse::Numeric>(&cls);
    const auto* a = std::get_if<numparse::Ambiguous>(&cls);
    // Only numeric and ambiguous classes carry a column number to compare.
    if ((n && n->column == column) || (a && a->column == column)) return &cls;
  }
  // Not listed: it held no number when it was classified, unless it was a
  // number column then and has been turned into text since.
  const bool made_text = column < tab.view.col_type.size() && tab.view.col_type[column] &&
                         std::holds_alternative<view::ColTypeText>(*tab.view.col_type[column]);
  // Static, because the caller receives its address.
  static const numparse::ColumnClass not_numeric = numparse::NotNumeric{};
  return made_text ? nullptr : &not_numeric;
}

// Fills the panel's choices for one column. Only one direction is offered: a numeric column can
// become text, and a text column can become a number if its class gives a format.
ConvertChoices convert_choices(const engine::TabDocument& tab, std::uint64_t column,
                               ColumnClassCache& cache) {
  ConvertChoices c;
  if (column < tab.buffer.names.size()) c.title = tab.buffer.names[column];
  if (engine::holds_numbers(tab, column)) {
    c.numeric = true;
    c.number_hover = "Already a number";
    return c;
  }
  c.text_hover = "Already text";
  const bool has_column = tab.buffer.frame && column < tab.buffer.frame->width();
  const numparse::ColumnClass* cls = background_class(tab, column);
  // While the tab has no classification yet, its result is awaited and no separate job is started
  // for the column.
  if (has_column && !cls && !tab.text_classes) {
    c.number_hover = std::string(kClassificationPending);
    return c;
  }
  // Reached for a column made text since the classification, or for one that isn't in the frame,
  // which classify answers at once.
  if (!cls) cls = cache.classify(tab, column);
  if (!cls) {
    c.number_hover = std::string(kClassificationPending);
    return c;
  }
  if (const auto* n = std::get_if<numparse::Numeric>(cls)) {
    c.number_enabled = true;
    // The format found by the classification is kept with the choice, so the conversion later uses
    // the same one.
    c.number_format = n->format;
  } else if (std::holds_alternative<numparse::Ambiguous>(*cls)) {
    c.number_hover = "Ambiguous number format \u2014 set the separators in Number Format";
  } else {
    c.number_hover = "Not a valid number";
  }
  return c;
}

bool take_number_choice(engine::TabDocument& tab, std::uint64_t column,
                        const ConvertChoices& choices) {
  // Checked again here, so a choice that was shown as disabled or pending changes nothing; false
  // tells the caller that nothing was queued.
  if (choices.numeric || !choices.number_enabled || !choices.number_format) return false;
  engine::queue_number_conversion(tab, column, *choices.number_format);
  return true;
}

bool take_text_choice(engine::TabDocument& tab, std::uint64_t column,
                      const ConvertChoices& choices) {
  // A column that is already text has nothing to convert.
  if (!choices.numeric) return false;
  engine::queue_text_conversion(tab, column);
  return true;
}

// Same conditions as take_number_choice, but it needs only the grid state: the column and format
// are appended to a list there, and the tab is not touched.
bool request_number_choice(grid::GridState& grid, std::uint64_t column,
                           const ConvertChoices& choices) {
  if (choices.numeric || !choices.number_enabled || !choices.number_format) return false;
  grid.number_requests.emplace_back(column, *choices.number_format);
  return true;
}

bool request_text_choice(grid::GridState& grid, std::uint64_t column,
                         const ConvertChoices& choices) {
  if (!choices.numeric) return false;
  // Appended without looking for an earlier request, so asking twice lists the column twice.
  grid.text_requests.push_back(column);
  return true;
}

}  // namespace velmora::ui
