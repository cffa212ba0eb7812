#pragma once
// Cell text on screen: monospace labels on one row or wrapped over the row's
// lines, with search matches on a highlight background, shortened in front
// when the first match would be out of view. Layout goes through the kit's
// cache, so an unchanged cell costs no new layout. Main thread only.

#include <span>
#include <string_view>

#include "grid_model/cell_text_sections.hpp"
#include "kit/kit.hpp"
#include "kit/text_layout.hpp"
#include "vl_table/region.hpp"

namespace velmora::grid {

// The text in the monospace family at `size`, matches on `highlight`.
kit::LayoutJob build_match_text_layout(std::string_view text, std::span<const CharSpan> spans,
                                       ui::Rgba color, float size, ui::Rgba highlight);

// One row cut with "…" at the cell's width, 6 points in from its leading edge.
void show_cell_text_label(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                          std::span<const CharSpan> spans, ui::Rgba color, float size,
                          ui::Rgba highlight, bool right_aligned);

// Up to `rows` rows, breaking at words, or anywhere when words leave it cut.
void paint_cell_text(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                     std::span<const CharSpan> spans, ui::Rgba color, float size,
                     ui::Rgba highlight, std::uint64_t rows);

// As paint_cell_text, shortened in front first when the first match lies
// beyond what the rows show.
void paint_cell_text_fitted(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                            std::span<const CharSpan> spans, ui::Rgba color, float size, float ch,
                            ui::Rgba highlight, std::uint64_t rows);

// A prepared one-row layout cut at the cell's width.
void add_text_layout_label(kit::Kit& kit, vl_table::Region& cell, kit::LayoutJob job,
                           bool right_aligned);

}  // namespace velmora::grid
