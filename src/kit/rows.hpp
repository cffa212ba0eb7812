#pragma once
// Horizontal layout helpers over ImGui's cursor: a row filled from its right
// edge (status bar end, toolbar groups) and a row that wraps items onto new
// lines when they do not fit (link lists, chips). Items are measured first;
// each call moves the cursor where the next ImGui item or kit widget goes.
// Main thread only, inside a window.

#include "kit/geometry.hpp"

namespace velmora::kit {

// Right to left inside `area`, items centred vertically in its height.
class RtlRow {
 public:
  RtlRow(const Rect& area, float spacing);
  // Reserves `size` at the current right end and puts the cursor at its
  // top-left; returns the reserved rectangle.
  Rect next(Vec2 size);
  // Moves the right end left without placing anything.
  void space(float width);
  // Room left between the area's left edge and the right end.
  float remaining() const { return right_ - area_.min.x; }
  float right() const { return right_; }

 private:
  Rect area_;
  float spacing_;
  float right_;
  bool first_ = true;
};

// Left to right from the cursor, starting a new line when an item would pass
// `max_x` (an item wider than the whole row gets a line of its own).
class WrapRow {
 public:
  WrapRow(float max_x, float spacing_x);
  // Call before each item of width `width`.
  void next(float width);

 private:
  float max_x_;
  float spacing_;
  float start_x_;
  int count_ = 0;
};

// Pure rule of WrapRow: whether an item of `width` starting after an item
// ending at `last_right` (+ spacing) still fits before `max_x`.
bool fits_on_line(float last_right, float spacing, float width, float max_x);

}  // namespace velmora::kit
