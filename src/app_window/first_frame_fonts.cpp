#include "app_window/first_frame_fonts.hpp"

#include <vector>

#include "panel_logic/rules_bar.hpp"
#include "toolbar/toolbar_glyphs.hpp"
#include "toolbar_logic/rules_toolbar.hpp"

namespace velmora::app::window {
namespace {

using kit::Family;

struct FontUse {
  Family family;
  float size;  // points; for the grid, at table-text scale 1
};

// The bands: status chips and captions, the tab strip's "+", the file-field
// chevron, the toolbar's captions, the empty state's icon.
constexpr FontUse kBandFonts[] = {
    {Family::Monospace, 11.0f},    {Family::Monospace, 11.5f},    {Family::Proportional, 17.0f},
    {Family::Proportional, 14.0f}, {Family::Proportional, 11.0f}, {Family::Proportional, 10.0f},
    {Family::Proportional, 9.0f},  {Family::Lucide, 8.0f},        {Family::Lucide, 9.0f},
    {Family::Lucide, 12.0f},       {Family::Lucide, 34.0f},
};

// A grid pane, scaled by the table-text scale: cells, header labels and
// badges, header icons, and the group header rows and cards.
constexpr FontUse kGridFonts[] = {
    {Family::Monospace, 12.0f}, {Family::Monospace, 11.0f},    {Family::MonoBold, 12.0f},
    {Family::MonoBold, 11.5f},  {Family::Proportional, 11.0f}, {Family::Proportional, 0.9f * 12.0f},
    {Family::Lucide, 8.0f},     {Family::Lucide, 9.0f},        {Family::Lucide, 11.0f},
    {Family::Lucide, 12.0f},
};

// The toolbar and the rules bar draw their icons at these sizes.
constexpr float kToolbarIconSize = 15.0f;
constexpr float kRulesBarIconSize = 10.0f;
constexpr char32_t kRulesBarGlyphs[] = {
    ui::rules_glyph::kGroup,   ui::rules_glyph::kFilter,     ui::rules_glyph::kSortDesc,
    ui::rules_glyph::kSortAsc, ui::rules_glyph::kEditFilter, ui::rules_glyph::kGrip,
    ui::rules_glyph::kRemove,  ui::rules_glyph::kLeft,       ui::rules_glyph::kRight,
};

}  // namespace

void require_first_frame_fonts(kit::FontSet& fonts, float cell_font_scale) {
  for (const FontUse& u : kBandFonts)
    fonts.require(u.family, u.size);
  for (const FontUse& u : kGridFonts)
    fonts.require(u.family, u.size * cell_font_scale);
  std::vector<char32_t> icons(ui::kFormatToolbarGlyphs.begin(), ui::kFormatToolbarGlyphs.end());
  for (const ui::RulesToolbarItem& item : ui::kRulesToolbarItems)
    if (item.glyph != 0) icons.push_back(item.glyph);
  fonts.require(Family::Lucide, kToolbarIconSize, icons);
  fonts.require(Family::Lucide, kRulesBarIconSize, kRulesBarGlyphs);
}

}  // namespace velmora::app::window
