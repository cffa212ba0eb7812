#pragma once
// The number format panel's decisions: which columns a separator choice
// applies to, what the two choice rows offer, and the conversions a new
// format queues. Main thread; the tab is written only by
// apply_number_format.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"
#include "numparse/number_format.hpp"
#include "toolbar_logic/format_toolbar.hpp"

namespace velmora::ui {

// Numeric columns and the text columns whose format the loader found
// ambiguous: with a multi-cell selection those at the selected display
// positions, else every data column (hidden ones too) in data order. Empty
// without a tab or data.
std::vector<std::uint64_t> number_format_scope(const engine::TabDocument* tab);

// number_format_scope kept while the scope's key and the ambiguous columns
// hold: the open panel shows its scope every frame, and over a very wide
// table the walk over every column costs a visible part of a frame.
class NumberFormatScopeCache {
 public:
  const std::vector<std::uint64_t>& get(const engine::TabDocument* tab);
  std::uint64_t builds() const { return builds_; }

 private:
  PanelScopeKey key_;
  std::vector<std::uint64_t> ambiguous_;
  std::vector<std::uint64_t> scope_;
  bool valid_ = false;
  std::uint64_t builds_ = 0;
};

// "Applies to the selected column", "Applies to {} columns", "No numeric column in scope".
std::string number_format_scope_line(std::size_t count);

struct SeparatorChoice {
  std::uint8_t value = 0;  // 0: no grouping
  std::string label;
  bool operator==(const SeparatorChoice&) const = default;
};
std::vector<SeparatorChoice> decimal_choices();
// "None", then the character the decimal separator does not use.
std::vector<SeparatorChoice> thousands_choices(std::uint8_t decimal);

// The rows' current values: the decimal character, and the thousands
// character or 0 when grouping is off.
struct SeparatorValues {
  std::uint8_t decimal = '.';
  std::uint8_t thousands = 0;
};
SeparatorValues separator_values(const engine::TabDocument* tab);

// A decimal choice; grouping is turned off when it would use the same
// character (the thousands character itself is kept).
numparse::NumberFormat choose_decimal(numparse::NumberFormat f, std::uint8_t decimal);
numparse::NumberFormat choose_thousands(numparse::NumberFormat f, std::uint8_t thousands);

// What a new format does to one scope column.
struct NumberFormatStep {
  enum class Kind : std::uint8_t {
    Reread,   // numeric: read again from the file under the format
    Convert,  // ambiguous text: converted to numbers under the format
    Skip,     // numeric, but the file cannot be read again (no path, or changed on disk)
  };
  std::uint64_t column = 0;
  Kind kind = Kind::Skip;
  bool operator==(const NumberFormatStep&) const = default;
};

struct NumberFormatPlan {
  numparse::NumberFormat format;
  std::vector<NumberFormatStep> steps;  // in scope order
};

// The plan for `chosen`, or nothing when it equals the tab's current choice.
// A numeric column is not re-read while the file on disk has changed or
// gone: its text no longer belongs to the rest of the table.
std::optional<NumberFormatPlan> number_format_plan(const engine::TabDocument& tab,
                                                   numparse::NumberFormat chosen);

// Queues the plan's conversions (queue_format_change /
// queue_number_conversion) and stores the format as the tab's choice when
// one was queued (or the tab has no file); a re-read refused because the
// file changed or went is not queued but told in the tab's conversion
// notice. A failed re-read puts the earlier choice back.
void apply_number_format(engine::TabDocument& tab, const NumberFormatPlan& plan);

struct DisplayStyleRow {
  std::string label;
  std::string sample;
};
// The five display styles the panel lists, all disabled.
const std::vector<DisplayStyleRow>& display_style_rows();
inline constexpr std::string_view kDisplayStyleHover =
    "Number display formatting \u2014 not built yet (docs/roadmap.md Backlog)";

}  // namespace velmora::ui
