/*
 * Supplies the header, label and hover texts of the aggregate section from one constant table.
 * Lookups by function go through agg_fn_texts, which uses the function's code as the row index, so
 * the header fitting, the result pairing and the hover texts all depend on the order of the rows.
 */
#include "panel_logic/agg_tables.hpp"

#include <array>
#include <string>

namespace velmora::ui {
namespace {

// Rows must stand in the order of agg_fn_code. The fast flag also decides which result list a slot
// reads, so it must agree with the job that computes the function. Where code and symbol are
// equal, as for P25, the last shrink step gains no width.
constexpr std::array<AggFnTexts, agg::kAggFnCount> kTexts{{
    {"Sum", "SUM", "Σ", 0, 2, true, "Total of the selected numeric cells"},
    {"Average", "AVG", "μ", 1, 2, true, "Mean of the selected numeric cells"},
    {"Min", "MIN", "min", 0, 2, true, "Smallest selected numeric value"},
    {"Max", "MAX", "max", 0, 2, true, "Largest selected numeric value"},
    {"Range", "RANGE", "R", 1, 2, true, "Largest minus smallest selected value"},
    {"Count", "COUNT", "n", 0, 2, true, "Number of selected cells"},
    {"Nulls", "NULL", "ø", 1, 2, true, "Number of empty/blank selected cells"},
    {"Unique", "UNIQ", "UNIQ", 4, 1, true, "Number of distinct selected values"},
    {"Median", "MEDIAN", "Md", 3, 2, false, "Middle value when the selection is sorted"},
    {"Std Dev", "STDDEV", "σ", 3, 2, false,
     "How spread out the selected values are from their average"},
    {"P25", "P25", "P25", 3, 2, false, "Value below which 25% of the selection falls"},
    {"P75", "P75", "P75", 3, 2, false, "Value below which 75% of the selection falls"},
    {"P90", "P90", "P90", 3, 2, false, "Value below which 90% of the selection falls"},
    {"Mode", "MODE", "Mo", 3, 2, false, "Most frequently occurring selected value"},
    {"Min Len", "MINLEN", "minL", 2, 2, false, "Fewest characters in a selected text value"},
    {"Max Len", "MAXLEN", "maxL", 2, 2, false, "Most characters in a selected text value"},
}};

}  // namespace

const AggFnTexts& agg_fn_texts(agg::AggFn f) {
  // The modulo keeps the index inside the table for any code: 16 would wrap to row 0.
  return kTexts[agg::agg_fn_code(f) % agg::kAggFnCount];
}

std::string_view agg_header_text(agg::AggFn f, std::uint8_t level) {
  const AggFnTexts& t = agg_fn_texts(f);
  // Unique has a highest level of 1, so a request for level 2 still gives "UNIQ".
  if (level > t.max_level) level = t.max_level;
  switch (level) {
    case kAggHeaderFull:
      return t.full;
    case kAggHeaderCode:
      return t.code;
    default:
      return t.symbol;
  }
}

std::string_view agg_group_button_label(const agg::AggGroupChoice* choice) {
  if (choice == nullptr) return "—";
  return agg::choice_display_name(*choice);
}

std::string_view agg_group_button_hover(bool has_selection) {
  return has_selection ? "Switch the aggregate group"
                       : "Select a cell to switch the aggregate group";
}

std::string agg_header_hover(agg::AggFn f, bool can_change) {
  // Copied into a string because the description is a view of constant text and a second paragraph
  // is appended.
  std::string s(agg_fn_texts(f).description);
  s += can_change ? "\n\nClick to change this function"
                  : "\n\nSelect a cell to change this function";
  return s;
}

}  // namespace velmora::ui
