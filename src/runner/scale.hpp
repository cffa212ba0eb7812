#pragma once
// Points and pixels. Every size the application uses is a logical point;
// pixels per point (ppp) = interface scale x display scale. ImGui works in
// points (DisplaySize = pixels / ppp) and the renderer scales by ppp.

namespace velmora::runner {

struct ScaleInputs {
  int window_w = 0, window_h = 0;       // SDL window coordinates (mouse events use these)
  int drawable_w = 0, drawable_h = 0;   // framebuffer pixels
  float interface_scale = 1.0f;         // the application's zoom
  float display_scale_override = 0.0f;  // > 0: use instead of drawable / window
};

struct FrameScale {
  float display_scale = 1.0f;
  float ppp = 1.0f;
  float points_w = 0.0f, points_h = 0.0f;  // ImGui DisplaySize
  float window_to_points = 1.0f;           // multiply an SDL window coordinate by this
};

// Interface scales are clamped to this range; NaN and non-positive values mean 1.
inline constexpr float kMinInterfaceScale = 0.25f;
inline constexpr float kMaxInterfaceScale = 8.0f;
float sanitize_interface_scale(float s);

FrameScale compute_scale(const ScaleInputs& in);

// Reads VELMORA_DISPLAY_SCALE (a positive number) or returns 0. X11 reports
// no scale through SDL, so this is how a HiDPI X session (or a test) sets one.
float display_scale_from_env();

}  // namespace velmora::runner
