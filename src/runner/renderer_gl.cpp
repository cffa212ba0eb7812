// OpenGL 3.3 core over EGL. The ImGui backend loads GL entry points itself;
// the three calls made here come from SDL_GL_GetProcAddress so nothing links
// libGL directly.

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "runner/renderer.hpp"

namespace velmora::runner {

namespace {

using GlViewport = void (*)(int, int, int, int);
using GlClearColor = void (*)(float, float, float, float);
using GlClear = void (*)(unsigned);
constexpr unsigned kGlColorBufferBit = 0x00004000;

// Owns the GL context but only borrows the window. Its GL calls need that context current on the
// calling thread, as create_gl_renderer() leaves it.
class GlRenderer final : public Renderer {
 public:
  GlRenderer(SDL_Window* w, SDL_GLContext ctx) : window_(w), context_(ctx) {}
  ~GlRenderer() override {
    // The backend deletes its GL objects here, so it must go while the context still exists. The
    // flag skips this when init() stopped before the backend was up.
    if (backend_up_) ImGui_ImplOpenGL3_Shutdown();
    SDL_GL_DeleteContext(context_);
  }

  Result<void> init() {
    viewport_ = reinterpret_cast<GlViewport>(SDL_GL_GetProcAddress("glViewport"));
    clear_color_ = reinterpret_cast<GlClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    clear_ = reinterpret_cast<GlClear>(SDL_GL_GetProcAddress("glClear"));
    if (!viewport_ || !clear_color_ || !clear_) {
      return fail(ErrorKind::Internal, "OpenGL entry points missing");
    }
    // Late swap tearing where supported, else vsync; neither is required.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
      return fail(ErrorKind::Internal, "the ImGui OpenGL backend did not start");
    }
    backend_up_ = true;
    return {};
  }

  RendererKind kind() const override { return RendererKind::OpenGL; }
  void drawable_size(int* w, int* h) const override { SDL_GL_GetDrawableSize(window_, w, h); }
  void new_frame() override { ImGui_ImplOpenGL3_NewFrame(); }

  Result<void> render(ImDrawData* data, const std::array<float, 4>& c) override {
    int w = 0, h = 0;
    drawable_size(&w, &h);
    // The size is asked for anew each frame, so a resize needs no other handling here.
    viewport_(0, 0, w, h);
    // The clear colour is premultiplied by its alpha: {1, 0.5, 0, 0.5} clears to {0.5, 0.25, 0,
    // 0.5}.
    clear_color_(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]);
    clear_(kGlColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    SDL_GL_SwapWindow(window_);
    return {};
  }

  // The first upload creates the backend's shader with the font texture:
  // left to the first NewFrame, that step would upload the atlas a second
  // time and drop the first texture without deleting it.
  Result<void> upload_fonts() override {
    if (!device_objects_) {
      device_objects_ = ImGui_ImplOpenGL3_CreateDeviceObjects();
      if (!device_objects_) return fail(ErrorKind::Internal, "cannot create the OpenGL shader");
      return {};
    }
    // Later uploads replace only the texture and keep the shader. The old texture goes first, so
    // after a failure there is no font texture to draw with.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    if (!ImGui_ImplOpenGL3_CreateFontsTexture()) {
      return fail(ErrorKind::Internal, "cannot upload the font texture");
    }
    return {};
  }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  bool backend_up_ = false;
  bool device_objects_ = false;
  GlViewport viewport_ = nullptr;
  GlClearColor clear_color_ = nullptr;
  GlClear clear_ = nullptr;
};

}  // namespace

void prepare_gl_hints() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
}

// An error leaves no context behind, so the caller can destroy the window and try the next
// renderer.
Result<std::unique_ptr<Renderer>> create_gl_renderer(SDL_Window* window,
                                                     const std::function<void()>& before_imgui) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  // 3.3 core matches the "#version 330 core" that init() gives the backend.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) return fail(ErrorKind::Internal, std::string("OpenGL: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(window, ctx) != 0) {
    // Copied before the delete, which may overwrite SDL's error text.
    std::string e = SDL_GetError();
    SDL_GL_DeleteContext(ctx);
    return fail(ErrorKind::Internal, "OpenGL: " + e);
  }
  // From here the renderer owns ctx: when init() fails, its destructor deletes the context.
  auto r = std::make_unique<GlRenderer>(window, ctx);
  // Must come before init(), which makes the first ImGui call.
  before_imgui();
  if (auto ok = r->init(); !ok) return fail(ok.error());
  return std::unique_ptr<Renderer>(std::move(r));
}

}  // namespace velmora::runner
