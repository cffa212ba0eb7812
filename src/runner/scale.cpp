/*
 * Combines window size, framebuffer size and zoom into one pixels-per-point factor, and derives
 * the surface size in points and the mouse factor from it, so drawing and input agree.
 */
#include "runner/scale.hpp"

#include <cmath>
#include <cstdlib>

namespace velmora::runner {

float sanitize_interface_scale(float s) {
  if (!std::isfinite(s) || s <= 0.0f) return 1.0f;
  if (s < kMinInterfaceScale) return kMinInterfaceScale;
  if (s > kMaxInterfaceScale) return kMaxInterfaceScale;
  return s;
}

FrameScale compute_scale(const ScaleInputs& in) {
  FrameScale out;
  // Window to pixels: 1 on X11, 2 on a HiDPI Wayland output.
  float window_to_pixels = 1.0f;
  if (in.window_w > 0 && in.drawable_w > 0) {
    window_to_pixels = static_cast<float>(in.drawable_w) / static_cast<float>(in.window_w);
  }
  out.display_scale = in.display_scale_override > 0.0f && std::isfinite(in.display_scale_override)
                          ? in.display_scale_override
                          : window_to_pixels;
  out.ppp = sanitize_interface_scale(in.interface_scale) * out.display_scale;
  out.points_w = in.drawable_w > 0 ? static_cast<float>(in.drawable_w) / out.ppp : 0.0f;
  out.points_h = in.drawable_h > 0 ? static_cast<float>(in.drawable_h) / out.ppp : 0.0f;
  // Uses the measured ratio even under an override, because it converts window coordinates: window
  // 1000, drawable 1000 and override 2 give ppp 2 and 0.5 here.
  out.window_to_points = window_to_pixels / out.ppp;
  return out;
}

float display_scale_from_env() {
  const char* v = std::getenv("VELMORA_DISPLAY_SCALE");
  if (!v || !*v) return 0.0f;
  char* end = nullptr;
  float s = std::strtof(v, &end);
  // Trailing text, as in "2x", rejects the whole value; 0 as an override makes compute_scale use
  // the measured ratio.
  if (end == v || *end != '\0' || !std::isfinite(s) || s <= 0.0f || s > 8.0f) return 0.0f;
  return s;
}

}  // namespace velmora::runner
