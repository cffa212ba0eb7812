#pragma once
// Queuing column conversions for a tab: the user's requests (from the grid's
// column menus, the toolbar and a restored session) and the casts a fresh
// classification decides. Nothing here starts a job; the job pump takes the
// queues whole when it can.
//
// Main thread only. Column indices that do not name a column of the tab
// (a stale menu or session entry) are ignored.

#include <cstdint>
#include <span>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "numparse/classify.hpp"
#include "numparse/number_format.hpp"

namespace velmora::engine {

// True when the tab's table has the column and it holds numbers.
bool holds_numbers(const TabDocument& tab, std::uint64_t column);

// Text to numbers: sets the column's type override to Number with `format`
// and queues a cast. Nothing happens for a column that already holds numbers.
void queue_number_conversion(TabDocument& tab, std::uint64_t column, numparse::NumberFormat format);

// A numeric column read again from the file under `format`: sets the type
// override to Number with it (remembering the old one, which a failed
// re-read puts back) and queues the re-read. A tab without a path ignores
// it. False when nothing was queued.
bool queue_format_change(TabDocument& tab, std::uint64_t column, numparse::NumberFormat format);

// Numbers to text: sets the override to Text and queues the revert. Only
// for a numeric column of a table with data.
void queue_text_conversion(TabDocument& tab, std::uint64_t column);

// Puts a column's saved type override in force on what the column holds
// now: on text, a Number override queues a cast with its format; on numbers,
// a Text override queues a revert and a Number override whose format is not
// the one the numbers were read under queues a re-read of the file under it
// (the reader types columns under its own rule before a restored view is
// seen). Nothing is queued twice. The columns queued are marked in
// rules_kept_columns: the conversion keeps their rules.
void queue_saved_type(TabDocument& tab, std::uint64_t column);

// Takes the grid's number, format and text requests whole, in that order.
void drain_conversion_requests(TabDocument& tab);

// The part of applying a classification that needs no tab: the lists it
// leaves, overrides not yet applied. `names` are the table's column names.
// Any thread (the classification job runs it).
PreparedClassification prepare_classification(std::vector<numparse::ColumnClass> classes,
                                              std::span<const std::string> names);

// Applies a classification result: records the ambiguous columns, lets the
// type overrides win (a Number override is cast with its format, a Text one
// stays text, and the overrides of columns the reader typed go through
// queue_saved_type), queues the casts of columns whose failing texts are all
// null placeholders (their target type set: the reader's own typing, which
// keeps the columns' rules) and starts the auto-typing notice for them at
// `now`. Its
// lists are moved in; no per-column list is made unless an override removes
// columns from them.
void apply_classification(TabDocument& tab, PreparedClassification prepared, Instant now);

}  // namespace velmora::engine
