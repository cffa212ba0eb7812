/*
 * Turns a cell's text and its match spans into a laid-out galley and paints it inside the cell.
 * Each painter settles width, row count and breaking first, cuts the text to what those can show,
 * has the kit lay out the sections and passes the galley to one shared placing step. The fitted
 * painter only shortens the text, then hands over to the wrapping one. Spans index the text they
 * come with, so a shortened text must travel with its own spans.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "grid_view/cell_text.hpp"

#include <algorithm>

#include "kit/text_paint.hpp"
#include "kit/utf8.hpp"

namespace velmora::grid {

namespace {

kit::TextFormat mono(ui::Rgba color, float size) {
  kit::TextFormat f;
  f.family = kit::Family::Monospace;
  f.size = size;
  f.color = color;
  return f;
}

// Paints the galley into the cell, vertically centred, clipped to the cell.
void place(kit::Kit& kit, vl_table::Region& cell, const kit::Galley& galley, bool right_aligned) {
  const ImRect& r = cell.max_rect();
  // With an inset of 6, a 50-point galley in a cell from x 100 to 200 starts at 144 when
  // right-aligned, else at 106.
  const float x =
      right_aligned ? r.Max.x - kCellTextInset - galley.width : r.Min.x + kCellTextInset;
  // A galley taller than its cell starts at the top edge, so the clip takes its last rows and not
  // its first.
  const float y = r.Min.y + std::max(0.0f, (r.GetHeight() - galley.height) * 0.5f);
  // The callers have already laid the text out, so a pass that does not paint still pays for the
  // layout and stops here.
  if (!cell.painting()) return;
  ImDrawList* dl = cell.painter();
  const ImRect clip = vl_table::intersect(r, cell.clip_rect());
  dl->PushClipRect(clip.Min, clip.Max, true);
  kit::paint_galley(kit, dl, {x, y}, galley);
  dl->PopClipRect();
}

// The job's text cut to what its wrap settings can show (shown_char_limit),
// its sections cut with it.
void cut_to_shown(kit::LayoutJob& job, float size) {
  const std::string_view shown =
      kit::utf8_prefix(job.text, shown_char_limit(job.wrap.max_width, job.wrap.max_rows, size));
  // The prefix views the job's own text, so only its length is used from here on.
  if (shown.size() == job.text.size()) return;
  job.text.resize(shown.size());
  // For a cut at byte 10, sections 0-6, 6-14 and 14-20 become 0-6 and 6-10; none may reach past
  // the text.
  std::erase_if(job.sections,
                [&](const kit::Section& s) { return s.byte_begin >= job.text.size(); });
  for (kit::Section& s : job.sections)
    s.byte_end = std::min(s.byte_end, job.text.size());
}

kit::LayoutJob wrapped_job(std::string_view text, std::span<const CharSpan> spans, ui::Rgba color,
                           float size, ui::Rgba highlight, const CellWrap& wrap) {
  // The spans are of the whole text; those past the cut are dropped with it.
  text = kit::utf8_prefix(text, shown_char_limit(wrap.width, wrap.max_rows, size));
  kit::LayoutJob job = build_match_text_layout(text, spans, color, size, highlight);
  job.wrap.max_width = wrap.width;
  // A request for 0 rows still lays out one.
  job.wrap.max_rows = static_cast<std::size_t>(std::max<std::uint64_t>(wrap.max_rows, 1));
  job.wrap.break_anywhere = wrap.break_anywhere;
  return job;
}

}  // namespace

kit::LayoutJob build_match_text_layout(std::string_view text, std::span<const CharSpan> spans,
                                       ui::Rgba color, float size, ui::Rgba highlight) {
  kit::LayoutJob job;
  job.text = std::string(text);
  kit::TextFormat plain = mono(color, size);
  kit::TextFormat marked = plain;
  marked.background = highlight;
  if (spans.empty()) {
    // Empty text leaves the job without sections, so a reader of the first section has to check
    // for one.
    if (!text.empty()) job.sections.push_back({0, 0, text.size(), plain});
    return job;
  }
  for (const TextRun& run : match_text_runs(text, spans))
    job.sections.push_back({0, run.byte_begin, run.byte_end, run.highlight ? marked : plain});
  return job;
}

void show_cell_text_label(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                          std::span<const CharSpan> spans, ui::Rgba color, float size,
                          ui::Rgba highlight, bool right_aligned) {
  const CellWrap wrap = single_line_wrap(cell.max_rect().GetWidth());
  auto galley = kit.layout(wrapped_job(text, spans, color, size, highlight, wrap));
  place(kit, cell, *galley, right_aligned);
}

void paint_cell_text(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                     std::span<const CharSpan> spans, ui::Rgba color, float size,
                     ui::Rgba highlight, std::uint64_t rows) {
  CellWrap wrap = multi_line_wrap(cell.max_rect().GetWidth(), rows);
  // A text cut for certain is drawn from the second layout: the first is
  // skipped, which halves what a huge cell lays out.
  if (wrap.retry_anywhere_when_cut && cut_for_certain(text, wrap, size)) wrap.break_anywhere = true;
  auto galley = kit.layout(wrapped_job(text, spans, color, size, highlight, wrap));
  // Runs only when the word-broken layout was cut; if breaking anywhere was chosen above, the
  // first galley stands.
  if (galley->elided && wrap.retry_anywhere_when_cut && !wrap.break_anywhere) {
    wrap.break_anywhere = true;
    galley = kit.layout(wrapped_job(text, spans, color, size, highlight, wrap));
  }
  // Wrapped text is left-aligned whatever the column's type.
  place(kit, cell, *galley, false);
}

void paint_cell_text_fitted(kit::Kit& kit, vl_table::Region& cell, std::string_view text,
                            std::span<const CharSpan> spans, ui::Rgba color, float size, float ch,
                            ui::Rgba highlight, std::uint64_t rows) {
  const std::uint64_t budget = fitted_char_budget(cell.max_rect().GetWidth(), ch, rows);
  // No result means there is nothing to shorten, and the text goes on whole with its original
  // spans.
  if (auto elided = elide_to_first_match(text, spans, budget)) {
    paint_cell_text(kit, cell, elided->text, elided->spans, color, size, highlight, rows);
    return;
  }
  paint_cell_text(kit, cell, text, spans, color, size, highlight, rows);
}

void add_text_layout_label(kit::Kit& kit, vl_table::Region& cell, kit::LayoutJob job,
                           bool right_aligned) {
  // Overwrites the width and row limit the caller's job came with.
  job.wrap.max_width = cell_label_width(cell.max_rect().GetWidth());
  job.wrap.max_rows = 1;
  // The first section's font size stands for the whole job in the cut; a job without sections is
  // laid out uncut.
  if (!job.sections.empty()) cut_to_shown(job, job.sections.front().format.size);
  auto galley = kit.layout(job);
  place(kit, cell, *galley, right_aligned);
}

}  // namespace velmora::grid
