#pragma once
// A region of the screen the table lays out and its delegate draws into: a
// maximum rectangle, a clip rectangle no larger than its parent's, an
// identity, and flags. Content is placed from a cursor (top to bottom);
// the region remembers the rectangle its content used, which is how the
// table measures cells for growth and auto-size. An invisible or
// sizing-pass region paints into a throw-away list, so a delegate paints
// through painter() without asking. Cheap to copy; GUI thread only.
//
// Delegates that add ImGui items of their own clip their hit rectangles to
// clip_rect() (or use ClipScope) and derive item ids from id().

#include <cstdint>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "vl_table/ids.hpp"

namespace vl_table {

class Region {
 public:
  enum Flag : std::uint8_t {
    kDisabled = 1,    // widgets do not react
    kInvisible = 2,   // nothing is painted
    kSizingPass = 4,  // laid out to measure, not painted
  };

  Region() = default;
  Region(Id id, const ImRect& max_rect, const ImRect& clip_rect, ImDrawList* painter,
         std::uint8_t flags = 0);

  // The rest of the current ImGui window from its cursor: its clip
  // rectangle and draw list.
  static Region from_current_window(Id id);

  Id id() const { return id_; }
  ImGuiID imgui_id() const { return fold_id(id_); }
  const ImRect& max_rect() const { return max_; }
  const ImRect& clip_rect() const { return clip_; }
  bool clip_empty() const { return !(clip_.Max.x > clip_.Min.x && clip_.Max.y > clip_.Min.y); }

  std::uint8_t flags() const { return flags_; }
  bool disabled() const { return flags_ & kDisabled; }
  bool invisible() const { return flags_ & kInvisible; }
  bool sizing_pass() const { return flags_ & kSizingPass; }
  bool painting() const { return !(flags_ & (kInvisible | kSizingPass)); }

  // The real draw list while painting, a sink otherwise.
  ImDrawList* painter() const;

  ImVec2 cursor() const { return cursor_; }
  void set_cursor(ImVec2 c) { cursor_ = c; }
  // From the cursor to the maximum rectangle's far corner, at least 0.
  ImVec2 available() const;

  // A rectangle of `size` at the cursor; the cursor moves below it.
  ImRect allocate(ImVec2 size);
  void mark_used(const ImRect& r);
  bool has_used() const { return has_used_; }
  const ImRect& used_rect() const { return used_; }
  // From the left edge of the maximum rectangle to the rightmost content.
  float used_width() const;

  // A child: `clip` is intersected with this region's clip; flags add up.
  Region child(Id id, const ImRect& max_rect, const ImRect& clip, std::uint8_t flags = 0) const;

  // One line of text at the cursor with the current font, clipped to the
  // region; returns the rectangle it took (used and measured even when
  // nothing is painted).
  ImRect label(std::string_view text, ImU32 color);

 private:
  Id id_ = 0;
  ImRect max_;
  ImRect clip_;
  ImDrawList* painter_ = nullptr;
  std::uint8_t flags_ = 0;
  ImVec2 cursor_;
  ImRect used_;
  bool has_used_ = false;
};

// `a` clipped to `b`; an empty result keeps a zero size inside `b`.
ImRect intersect(const ImRect& a, const ImRect& b);

// Pushes a clip rectangle on the current window (draw list and item hit
// tests) for its scope.
class ClipScope {
 public:
  explicit ClipScope(const ImRect& r) { ImGui::PushClipRect(r.Min, r.Max, false); }
  ~ClipScope() { ImGui::PopClipRect(); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
};

}  // namespace vl_table
