/*
 * Maps a renderer kind to its name and SDL window flag, and turns the VELMORA_RENDERER setting
 * into an ordered list of attempts, matching values exactly, so "GL" is an error.
 */
#include "runner/renderer.hpp"

#include <string>

#include <SDL_video.h>

namespace velmora::runner {

std::string_view renderer_name(RendererKind k) {
  return k == RendererKind::Vulkan ? "vulkan" : "gl";
}

unsigned window_flags_for(RendererKind k) {
  return k == RendererKind::Vulkan ? SDL_WINDOW_VULKAN : SDL_WINDOW_OPENGL;
}

Result<std::vector<RendererAttempt>> renderer_plan(const char* env_value) {
  std::string v = env_value ? env_value : "";
  if (v.empty() || v == "auto") {
    return std::vector<RendererAttempt>{
        {RendererKind::Vulkan, false}, {RendererKind::OpenGL, false}, {RendererKind::Vulkan, true}};
  }
  // A forced Vulkan accepts a CPU device at once, as no OpenGL attempt follows it.
  if (v == "vulkan") return std::vector<RendererAttempt>{{RendererKind::Vulkan, true}};
  if (v == "gl" || v == "opengl")
    return std::vector<RendererAttempt>{{RendererKind::OpenGL, false}};
  return fail(ErrorKind::InvalidArgument,
              "VELMORA_RENDERER is \"" + v + "\"; expected vulkan, gl or auto");
}

}  // namespace velmora::runner
