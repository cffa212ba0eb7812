#pragma once
// The GPU side of the runner behind one small interface: Vulkan through
// imgui_impl_vulkan, or OpenGL 3.3 core over EGL through imgui_impl_opengl3.
// Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/result.hpp"

struct SDL_Window;
struct ImDrawData;

namespace velmora::runner {

enum class RendererKind { Vulkan, OpenGL };

std::string_view renderer_name(RendererKind k);

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual RendererKind kind() const = 0;
  // Framebuffer size in pixels.
  virtual void drawable_size(int* w, int* h) const = 0;
  // Before ImGui::NewFrame.
  virtual void new_frame() = 0;
  // Draws and presents; swap chains follow the window size by themselves.
  virtual Result<void> render(ImDrawData* data, const std::array<float, 4>& clear_rgba) = 0;
  // (Re)uploads the font atlas after it was rebuilt. Between frames only.
  virtual Result<void> upload_fonts() = 0;
};

// SDL window flags each renderer needs at window creation.
unsigned window_flags_for(RendererKind k);

struct RendererAttempt {
  RendererKind kind;
  bool allow_software;  // accept a CPU Vulkan device (lavapipe)
  friend bool operator==(const RendererAttempt&, const RendererAttempt&) = default;
};

// The renderers to try, in order, from VELMORA_RENDERER's value (null or
// empty: automatic). Automatic tries hardware Vulkan, then OpenGL, then a
// software Vulkan device: a CPU Vulkan must not win over a hardware GL
// driver. "vulkan" or "gl" force one. Other values are an error.
Result<std::vector<RendererAttempt>> renderer_plan(const char* env_value);

// `allow_software`: accept a CPU Vulkan device (lavapipe). When the choice is
// automatic a CPU device is refused so that a hardware GL driver wins.
// `before_imgui` runs once the device or context is up and before the first
// ImGui call (ImGui's allocations count into its context), so work that uses
// the context on another thread may go on while the driver starts.
Result<std::unique_ptr<Renderer>> create_vulkan_renderer(SDL_Window* window, bool allow_software,
                                                         const std::function<void()>& before_imgui);
Result<std::unique_ptr<Renderer>> create_gl_renderer(SDL_Window* window,
                                                     const std::function<void()>& before_imgui);

// Call before SDL_Init: the GL path goes through EGL on X11 too.
void prepare_gl_hints();

}  // namespace velmora::runner
