// ImVec2 arithmetic from imgui_internal.h (inline operators only; no ABI effect).
#define IMGUI_DEFINE_MATH_OPERATORS
#include "vl_table/region.hpp"

#include <algorithm>
#include <memory>

namespace vl_table {

namespace {

// Paint of invisible and sizing-pass regions goes here and is thrown away at
// the next frame (or when the context changes).
ImDrawList* sink_draw_list() {
  struct Sink {
    std::unique_ptr<ImDrawList> list;
    const ImDrawListSharedData* shared = nullptr;
    int frame = -1;
  };
  // One list serves all unpainted regions, so its contents mix and the pointer is good only for
  // the current frame and context.
  static Sink sink;
  const ImDrawListSharedData* shared = ImGui::GetDrawListSharedData();
  int frame = ImGui::GetFrameCount();
  if (!sink.list || sink.shared != shared) {
    sink.list = std::make_unique<ImDrawList>(shared);
    sink.shared = shared;
    // Frame -1 matches no real frame, which forces the new list through the setup below.
    sink.frame = -1;
  }
  if (sink.frame != frame) {
    sink.list->_ResetForNewFrame();
    // The reset empties the clip and texture stacks. Both are filled again because drawing calls
    // rely on them; AddText expects the font atlas texture to be current.
    sink.list->PushClipRectFullScreen();
    sink.list->PushTextureID(ImGui::GetIO().Fonts->TexID);
    sink.frame = frame;
  }
  return sink.list.get();
}

}  // namespace

ImRect intersect(const ImRect& a, const ImRect& b) {
  ImRect r(ImMax(a.Min, b.Min), ImMin(a.Max, b.Max));
  // Disjoint inputs leave Min past Max, so both are pulled into b. On one axis, a = 0..10 and b =
  // 20..30 first give 20..10, then 20..20.
  r.Min = ImClamp(r.Min, b.Min, b.Max);
  r.Max.x = std::max(r.Min.x, std::min(r.Max.x, b.Max.x));
  r.Max.y = std::max(r.Min.y, std::min(r.Max.y, b.Max.y));
  return r;
}

Region::Region(Id id, const ImRect& max_rect, const ImRect& clip_rect, ImDrawList* painter,
               std::uint8_t flags)
    : id_(id),
      max_(max_rect),
      clip_(clip_rect),
      painter_(painter),
      flags_(flags),
      cursor_(max_rect.Min) {}

Region Region::from_current_window(Id id) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImVec2 avail = ImGui::GetContentRegionAvail();
  // The available size turns negative once the cursor is past the content edge; clamping avoids an
  // inverted rectangle.
  ImRect max(cursor, cursor + ImMax(avail, ImVec2(0, 0)));
  return Region(id, max, w->ClipRect, w->DrawList, 0);
}

ImDrawList* Region::painter() const {
  return painting() && painter_ ? painter_ : sink_draw_list();
}

ImVec2 Region::available() const {
  return ImMax(max_.Max - cursor_, ImVec2(0, 0));
}

ImRect Region::allocate(ImVec2 size) {
  // The size is not limited to the maximum rectangle, so used_width can report content wider than
  // the region.
  ImRect r(cursor_, cursor_ + size);
  mark_used(r);
  cursor_.y = r.Max.y;
  return r;
}

void Region::mark_used(const ImRect& r) {
  if (!has_used_) {
    // The first rectangle replaces used_, whose default sits at the origin; adding to it would
    // stretch the result to (0, 0).
    used_ = r;
    has_used_ = true;
  } else {
    used_.Add(r);
  }
}

float Region::used_width() const {
  return has_used_ ? std::max(0.0f, used_.Max.x - max_.Min.x) : 0.0f;
}

Region Region::child(Id id, const ImRect& max_rect, const ImRect& clip, std::uint8_t flags) const {
  // The child starts with nothing used, and what it places is not passed back to this region.
  return Region(id, max_rect, intersect(clip, clip_), painter_,
                static_cast<std::uint8_t>(flags_ | flags));
}

ImRect Region::label(std::string_view text, ImU32 color) {
  ImFont* font = ImGui::GetFont();
  float size = ImGui::GetFontSize();
  const char* begin = text.data();
  const char* end = begin + text.size();
  // The end pointer is passed along because a string_view need not be null-terminated.
  ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
  ImRect r = allocate(extent);
  if (painting() && !clip_empty() && r.Overlaps(clip_)) {
    // This rectangle clips the glyphs on the CPU, so the draw list's own clip stack stays
    // untouched.
    ImVec4 fine(clip_.Min.x, clip_.Min.y, clip_.Max.x, clip_.Max.y);
    painter()->AddText(font, size, r.Min, color, begin, end, 0.0f, &fine);
  }
  return r;
}

}  // namespace vl_table
