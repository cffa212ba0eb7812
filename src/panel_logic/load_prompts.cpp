/*
 * Turns load conditions into plain values to draw: a spacing, a shortcut label, a table of parse
 * choices and two lists of ragged-row items. The ragged lists hold the only real logic, splitting
 * the recorded row numbers into a short first list and a remainder. No state is kept between
 * calls.
 */
#include "panel_logic/load_prompts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace velmora::ui {

namespace {

constexpr std::size_t kFirstLinks = 3;

void add_links(std::vector<RaggedItem>& out, std::span<const std::uint64_t> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out.push_back({RaggedItem::Kind::Text, ", ", 0});
    out.push_back({RaggedItem::Kind::Link, fmt::format("row {}", rows[i]), rows[i]});
  }
}

}  // namespace

float empty_state_top_space(float available_height) {
  const float space = (available_height - kEmptyStateBlockHeight) / 2.0f;
  return space > 0.0f ? space : 0.0f;  // NaN compares false
}

std::string empty_state_shortcut_label(ShortcutStyle style) {
  return "or press  " + format_shortcut(kCommand, Key::O, style);
}

const std::array<ParseChoice, 3> kParseChoices{{
    {"Retry", "Re-attempt this chunk", engine::ParseDecision::Retry, true},
    {"Ignore",
     "Skip unparseable values and continue. The buffer is marked lossy \u2014 some cells may be "
     "empty and saving may lose data.",
     engine::ParseDecision::Ignore, false},
    {"Cancel", "Stop loading; keep the rows read so far", engine::ParseDecision::Cancel, false},
}};

// `total` may exceed the number of recorded rows, so both lists state what they leave out. With
// five rows recorded of eight, `first` gets three links and "+5 more", and `rest` gets two links
// and a closing note for the other 3.
RaggedLists ragged_notice_lists(std::span<const std::uint64_t> recorded, std::uint64_t total) {
  RaggedLists out;
  const std::size_t shown = std::min(recorded.size(), kFirstLinks);
  add_links(out.first, recorded.first(shown));
  if (total > shown) {
    // With no recorded rows the count stands alone and takes no leading comma.
    if (shown > 0) out.first.push_back({RaggedItem::Kind::Text, ", ", 0});
    out.first.push_back({RaggedItem::Kind::Text, fmt::format("+{} more", total - shown), 0});
  }
  if (recorded.size() > kFirstLinks) {
    out.show_all = true;
    add_links(out.rest, recorded.subspan(kFirstLinks));
    if (total > recorded.size())
      out.rest.push_back(
          {RaggedItem::Kind::Weak,
           fmt::format("\u2026and {} more, not listed individually", total - recorded.size()), 0});
  }
  return out;
}

}  // namespace velmora::ui
