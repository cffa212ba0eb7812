#include "runner/runner.hpp"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include "core/files.hpp"
#include "runner/frame_passes.hpp"
#include "runner/imgui_feed.hpp"
#include "runner/input_collector.hpp"
#include "runner/scale.hpp"
#include "runner/schedule.hpp"
#include "runner/wake.hpp"
#include "runner/x11_clipboard.hpp"

namespace velmora::runner {

namespace {

void add_default_font(ImFontAtlas& atlas, float pixels_per_point) {
  ImFontConfig cfg;
  cfg.SizePixels = 13.0f * pixels_per_point;
  atlas.AddFontDefault(&cfg);
}

using Clock = std::chrono::steady_clock;

// Frames of settling after input: ImGui opens popups and sizes new windows
// one frame after the event that caused them.
constexpr int kSettleFrames = 2;
// Longest sleep in one wait. A worker's SDL_PushEvent wakes the wait through
// an X event sent from the worker's thread; under load Xlib can read that
// event off the socket on the worker's side, and the main thread then sleeps
// on. Waking a few times a second bounds such a lost wake-up; an idle wake-up
// pumps events and draws nothing.
constexpr int kMaxWaitMs = 200;

const char* get_clipboard(void*) {
  static std::string text;
  char* t = SDL_GetClipboardText();
  text = t ? t : "";
  SDL_free(t);
  return text.c_str();
}

// ImGui's text fields copy their whole text when nothing is selected; an
// empty field has nothing to copy, so the clipboard keeps what it had.
void set_clipboard(void*, const char* text) {
  if (text == nullptr || *text == '\0') return;
  SDL_SetClipboardText(text);
}

// SDL falls back to these when no display answers: a window "opened" on them
// is never seen, and the program would run on unseen for ever.
bool shows_windows(const char* driver) {
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string no_display_message() {
  auto named = [](const char* var) {
    const char* v = std::getenv(var);
    return v && *v ? fmt::format("{}={}", var, v) : fmt::format("{} not set", var);
  };
  return fmt::format("cannot open a window: no X11 or Wayland display answers ({}, {})",
                     named("DISPLAY"), named("WAYLAND_DISPLAY"));
}

Cursor cursor_from_imgui(ImGuiMouseCursor c) {
  switch (c) {
    case ImGuiMouseCursor_None:
      return Cursor::Hidden;
    case ImGuiMouseCursor_TextInput:
      return Cursor::Text;
    case ImGuiMouseCursor_ResizeAll:
      return Cursor::ResizeAll;
    case ImGuiMouseCursor_ResizeNS:
      return Cursor::ResizeNS;
    case ImGuiMouseCursor_ResizeEW:
      return Cursor::ResizeEW;
    case ImGuiMouseCursor_ResizeNESW:
      return Cursor::ResizeNESW;
    case ImGuiMouseCursor_ResizeNWSE:
      return Cursor::ResizeNWSE;
    case ImGuiMouseCursor_Hand:
      return Cursor::PointingHand;
    case ImGuiMouseCursor_NotAllowed:
      return Cursor::NotAllowed;
    default:
      return Cursor::Arrow;
  }
}

// Xlib converts window titles through the character type of the locale; in
// the "C" locale a title with "—" never reaches _NET_WM_NAME. Only LC_CTYPE
// changes, so number formatting stays as it is.
void use_utf8_ctype() {
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (!ctype || !std::strstr(ctype, "UTF-8")) std::setlocale(LC_CTYPE, "C.UTF-8");
}

double seconds_since(Clock::time_point origin, Clock::time_point t) {
  return std::chrono::duration<double>(t - origin).count();
}

// Owns everything the loop needs; torn down in reverse order of creation.
class Loop {
 public:
  Loop(std::string_view name, RunnerOptions options) : name_(name), options_(std::move(options)) {}
  ~Loop() { teardown(); }

  // The application is built before SDL starts and its fonts are baked on a
  // helper thread meanwhile: SDL, its window and the GPU context take most
  // of the start-up, and nothing they do needs the application or its
  // fonts. The icon is decoded on a thread of its own for the same reason.
  Result<void> run(AppCreator& creator) {
    use_utf8_ctype();  // before any thread of ours formats text
    start_icon_decode();
    if (auto ok = start_imgui(); !ok) return ok;
    if (auto ok = create_app(creator); !ok) return ok;
    start_font_bake();
    if (auto ok = start_sdl(); !ok) return ok;
    if (auto ok = open_window(); !ok) return ok;
    if (auto ok = finish_fonts(); !ok) return ok;
    Result<void> result = loop();
    finish();
    return result;
  }

 private:
  // Nothing here needs SDL: the renderer plan and the display scale come
  // from the environment, the wake-up event type is only a number.
  Result<void> start_imgui() {
    wake_event_ = SDL_RegisterEvents(1);
    auto plan = renderer_plan(std::getenv("VELMORA_RENDERER"));
    if (!plan) return fail(plan.error());
    plan_ = std::move(*plan);

    IMGUI_CHECKVERSION();
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // widget memory lives in app.ron, never in the working directory
    io.LogFilename = nullptr;
    install_imgui_platform(io);
    io.SetClipboardTextFn = set_clipboard;
    io.GetClipboardTextFn = get_clipboard;
    ImGui::StyleColorsDark();
    display_override_ = display_scale_from_env();
    return {};
  }

  Result<void> start_sdl() {
    prepare_gl_hints();
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // a viewer must not keep the screen on
    // Video only: joystick or sensor subsystems make SDL poll instead of sleep.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return fail(ErrorKind::Internal, fmt::format("cannot start SDL: {}", SDL_GetError()));
    }
    sdl_up_ = true;
    sdl_events_up_.store(true, std::memory_order_release);
    if (!shows_windows(SDL_GetCurrentVideoDriver()))
      return fail(ErrorKind::Internal, no_display_message());
    // Under X11 copies are served by our own selection owner: SDL's answers
    // a request with one property of the whole text, which the server
    // refuses above its request limit. Wayland keeps SDL's pipes.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver && std::strcmp(driver, "x11") == 0) {
      selection_owner_ = SelectionOwner::start();
      x11_ = true;
    }
    return {};
  }

  Result<void> open_window() {
    std::string errors;
    for (const RendererAttempt& attempt : plan_) {
      Uint32 flags = window_flags_for(attempt.kind) | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                     SDL_WINDOW_ALLOW_HIGHDPI;
      window_ = SDL_CreateWindow(name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options_.width, options_.height, flags);
      if (!window_) {
        errors += fmt::format("; {}: {}", renderer_name(attempt.kind), SDL_GetError());
        continue;
      }
      // The renderers' ImGui back ends touch the context the bake allocates
      // through; the driver's start before them needs no ImGui.
      auto join = [this] { join_font_bake(); };
      auto r = attempt.kind == RendererKind::Vulkan
                   ? create_vulkan_renderer(window_, attempt.allow_software, join)
                   : create_gl_renderer(window_, join);
      if (r) {
        renderer_ = std::move(*r);
        break;
      }
      errors += fmt::format("; {}", r.error().message);
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!renderer_) {
      return fail(ErrorKind::Internal, "no renderer could start" + errors);
    }
    // Standard error carries only the dead-worker line; which renderer took
    // over is worth knowing only while tracing.
    const char* trace = std::getenv("VELMORA_TRACE");
    if (!errors.empty() && plan_.size() > 1 && trace && std::strcmp(trace, "1") == 0) {
      std::fprintf(stderr, "velmora: using %s (%s)\n",
                   std::string(renderer_name(renderer_->kind())).c_str(), errors.c_str() + 2);
    }
    SDL_SetWindowMinimumSize(window_, options_.min_width, options_.min_height);
    join_icon_decode();
    if (icon_.width > 0 &&
        icon_.pixels.size() == static_cast<std::size_t>(icon_.width * icon_.height * 4)) {
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormatFrom(icon_.pixels.data(), icon_.width, icon_.height, 32,
                                             icon_.width * 4, SDL_PIXELFORMAT_RGBA32);
      if (s) {
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
      }
    }
    // SDL and the GL or Vulkan driver may have put their own X error handler
    // in place by now; Xlib's and SDL's end the program on any error.
    if (x11_) install_x_error_handler();
    scale_ = current_scale();
    cursors_.emplace(scale_.display_scale >= 1.5f ? 2 : 1);
    return {};
  }

  // The scale the fonts are baked at before the window exists: what the
  // application asked for times the display scale from the environment (on
  // X11 the window adds none). A HiDPI Wayland output rebakes once it is known.
  float expected_ppp() const {
    const float display = display_override_ > 0.0f ? display_override_ : 1.0f;
    return interface_scale_ * display;
  }

  // Only the helper thread touches the application and the atlas until
  // join_font_bake(); the main thread meanwhile only talks to SDL.
  void start_font_bake() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    baked_ppp_ = expected_ppp();
    font_bake_ = std::thread([app = app_.get(), atlas, ppp = baked_ppp_] {
      atlas->Clear();
      app->build_fonts(*atlas, ppp);
      if (atlas->Fonts.empty()) add_default_font(*atlas, ppp);
      atlas->Build();
      // Both renderers upload the atlas as RGBA; the atlas keeps the copy,
      // so converting it here takes that step off the main thread.
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    });
  }

  void join_font_bake() {
    if (font_bake_.joinable()) font_bake_.join();
  }

  // The icon is needed only once the window exists; until join_icon_decode()
  // only its own thread touches icon_.
  void start_icon_decode() {
    if (!options_.icon) return;
    icon_decode_ = std::thread([this] { icon_ = options_.icon(); });
  }

  void join_icon_decode() {
    if (icon_decode_.joinable()) icon_decode_.join();
  }

  // The baked atlas goes to the GPU, or is baked again when the window's
  // scale turned out different.
  Result<void> finish_fonts() {
    join_font_bake();
    if (scale_.ppp != baked_ppp_) return rebuild_fonts(scale_.ppp);
    ImGui::GetIO().FontGlobalScale = 1.0f / baked_ppp_;
    fonts_ppp_ = baked_ppp_;
    return renderer_->upload_fonts();
  }

  Result<void> create_app(AppCreator& creator) {
    std::optional<std::filesystem::path> dir =
        options_.data_dir_override ? options_.data_dir_override : data_dir(name_);
    if (options_.persistence && dir) {
      state_ = PersistedState(*dir / PersistedState::kFileName);
      // A file that cannot be read gives an empty store (default
      // preferences); one that does not parse is kept aside by load().
      (void)state_.load();
    }
    // Loads started before the window may ask for frames while SDL starts;
    // such a wish stays pending in the queue and the loop's first take()
    // finds it, so no event is pushed into a queue SDL has yet to create.
    wake_.emplace([type = wake_event_, up = &sdl_events_up_] {
      if (!up->load(std::memory_order_acquire)) return;
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);  // thread-safe; wakes SDL_WaitEventTimeout
    });
    RepaintHandle::Sink sink = [wake = &*wake_](std::chrono::nanoseconds d) {
      wake->request(Clock::now() + std::chrono::duration_cast<Clock::duration>(d));
    };
    if (options_.repaint.attachable()) {
      options_.repaint.attach(std::move(sink));
      repaint_ = options_.repaint;
    } else {
      repaint_ = RepaintHandle(std::move(sink));
    }
    state_.save_report().set_wake(repaint_);

    CreationContext ctx;
    ctx.imgui = imgui_;
    ctx.store = state_.has_file() ? &state_.store() : nullptr;
    ctx.widget_memory = &state_.widgets();
    ctx.repaint = repaint_;
    ctx.data_dir = dir;
    // Before the window: the first renderer to be tried, and the scale from
    // the environment alone.
    ctx.renderer = plan_.empty() ? RendererKind::OpenGL : plan_.front().kind;
    ctx.pixels_per_point = expected_ppp();
    app_ = creator(ctx);
    if (!app_) return fail(ErrorKind::Internal, "the application was not created");
    state_.persist_widgets = app_->persist_widget_memory();
    // The scale the application asked for, before anything is baked.
    interface_scale_ = sanitize_interface_scale(ctx.interface_scale);
    return {};
  }

  Result<void> rebuild_fonts(float ppp) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    app_->build_fonts(*io.Fonts, ppp);
    if (io.Fonts->Fonts.empty()) add_default_font(*io.Fonts, ppp);
    io.FontGlobalScale = 1.0f / ppp;
    fonts_ppp_ = ppp;
    return renderer_->upload_fonts();
  }

  FrameScale current_scale() const {
    ScaleInputs in;
    SDL_GetWindowSize(window_, &in.window_w, &in.window_h);
    renderer_->drawable_size(&in.drawable_w, &in.drawable_h);
    in.interface_scale = interface_scale_;
    in.display_scale_override = display_override_;
    return compute_scale(in);
  }

  // Input or window events already read from the display but not handled.
  static bool events_queued() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  }

  // Returns true when the loop must end.
  bool handle(const SDL_Event& e, FrameSchedule& schedule, Clock::time_point now) {
    if (collector_.push(e)) {
      schedule.request_frame_now(now);
      return false;
    }
    switch (e.type) {
      case SDL_QUIT:
        return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            schedule.request_frame_now(now);
            break;
          default:
            break;
        }
        return false;
      default:
        return false;
    }
  }

  Result<void> loop() {
    Clock::time_point start = Clock::now();
    origin_ = start;
    FrameSchedule schedule(start, options_.min_frame_interval, app_->auto_save_interval());
    SDL_ShowWindow(window_);
    schedule.request_frame_now(start);
    bool quit = false;
    bool idle_told = false;
    while (!quit) {
      Clock::time_point now = Clock::now();
      if (collector_.has_pending()) schedule.request_frame_now(now);
      int timeout = schedule.wait_timeout_ms(now);
      if (!idle_told && (timeout < 0 || timeout >= kMaxWaitMs) && !events_queued()) {
        app_->on_idle();
        idle_told = true;
      }
      timeout = timeout < 0 ? kMaxWaitMs : std::min(timeout, kMaxWaitMs);
      SDL_Event e;
      bool got = SDL_WaitEventTimeout(&e, timeout) != 0;
      now = Clock::now();
      if (got) {
        quit = handle(e, schedule, now);
        while (!quit && SDL_PollEvent(&e))
          quit = handle(e, schedule, now);
      }
      if (auto t = wake_->take()) schedule.request_frame_at(*t);
      if (quit) break;
      now = Clock::now();
      if (schedule.save_due(now)) {
        save();
        schedule.saved(now);
      }
      if (schedule.frame_due(now)) {
        auto ok = run_frame(schedule, now);
        if (!ok) return ok;
        idle_told = false;
        quit = close_requested_;
      }
    }
    return {};
  }

  Result<void> run_frame(FrameSchedule& schedule, Clock::time_point now) {
    // Changes asked for by the last frame, applied between frames.
    FrameScale scale = current_scale();
    if (scale.ppp != fonts_ppp_ || font_rebuild_) {
      font_rebuild_ = false;
      if (auto ok = rebuild_fonts(scale.ppp); !ok) return ok;
    }
    scale_ = scale;
    schedule.frame_started(now);

    float dt = last_frame_ ? std::chrono::duration<float>(now - *last_frame_).count() : 1.0f / 60;
    last_frame_ = now;
    bool had_events = collector_.has_pending();
    FrameInput input = collector_.take_frame(seconds_since(origin_, now), scale.window_to_points);
    input.dt = std::min(dt, 0.1f);

    Frame::Info info;
    info.number = frame_number_;
    info.pixels_per_point = scale.ppp;
    info.display_scale = scale.display_scale;
    info.interface_scale = interface_scale_;
    info.window_to_points = scale.window_to_points;
    info.screen_size = {scale.points_w, scale.points_h};
    info.renderer = renderer_->kind();
    if (selection_owner_) info.clipboard_failure = selection_owner_->take_failure();
    info.store_saved = state_.save_report().take();
    Frame frame(input, info, repaint_, state_.widgets());
    ImGuiIO& io = ImGui::GetIO();
    PassSteps steps;
    steps.begin = [&](int pass) {
      feed_imgui(io, collector_, input,
                 {scale.points_w, scale.points_h, scale.ppp, pass == 0 ? dt : 1e-4f});
      renderer_->new_frame();
      ImGui::NewFrame();
      if (pass == 0) input.copy_requested = copy_request(input, io.WantTextInput);
      hide_consumed_from_imgui(io, collector_, input);
    };
    steps.drop = [] { ImGui::EndFrame(); };
    run_frame_passes(frame, steps, [&](Frame& f) { app_->on_update(f); });
    input.set_consume_hook(nullptr);
    ImGui::Render();
    ++frame_number_;

    Frame::Outputs& out = frame.outputs();
    cursors_->show(out.cursor ? *out.cursor : cursor_from_imgui(ImGui::GetMouseCursor()));
    if (out.clipboard || out.clipboard_shared) put_on_clipboard(out);
    if (out.title && *out.title != title_) {
      title_ = *out.title;
      SDL_SetWindowTitle(window_, title_.c_str());
    }
    bool scale_changed = false;
    if (out.interface_scale) {
      float s = sanitize_interface_scale(*out.interface_scale);
      scale_changed = s != interface_scale_;
      interface_scale_ = s;
    }
    if (out.font_rebuild) font_rebuild_ = true;
    if (out.close) close_requested_ = true;
    if (out.save) {
      // Asked for before a restart: on disk before the next frame.
      save();
      store_writer_.flush();
      schedule.saved(now);
    }

    if (had_events) {
      settle_ = kSettleFrames;
    } else if (settle_ > 0) {
      --settle_;
    }
    if (out.repaint || scale_changed || out.font_rebuild || settle_ > 0) {
      schedule.request_frame_now(now);
    }
    if (out.repaint_after) {
      schedule.request_frame_at(now +
                                std::chrono::duration_cast<Clock::duration>(*out.repaint_after));
    }
    Result<void> shown = renderer_->render(ImGui::GetDrawData(), app_->clear_color());
    if (frame_number_ == 1 && options_.on_first_frame) std::exchange(options_.on_first_frame, {})();
    return shown;
  }

  void put_on_clipboard(Frame::Outputs& out) {
    SharedClipText text = out.clipboard_shared
                              ? std::move(out.clipboard_shared)
                              : std::make_shared<const ClipText>(std::move(*out.clipboard));
    if (selection_owner_) {
      selection_owner_->own(std::move(text));
    } else {
      SDL_SetClipboardText(text->joined().c_str());
    }
  }

  // The snapshot here, the write and its fsync on the store writer's thread.
  void save() {
    app_->on_save(state_.store());
    state_.save_in_background(store_writer_);
  }

  void finish() {
    if (!app_) return;
    save();
    store_writer_.flush();  // the exit save is on disk before the process ends
    app_->on_exit();
  }

  void teardown() {
    join_font_bake();
    join_icon_decode();
    // Handles held by workers turn into no-ops before anything they could
    // wake is gone; the application goes before the GUI it may still touch.
    repaint_.detach();
    app_.reset();
    selection_owner_.reset();
    cursors_.reset();
    renderer_.reset();
    if (imgui_) ImGui::DestroyContext(imgui_);
    imgui_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    sdl_events_up_.store(false, std::memory_order_release);
    if (sdl_up_) SDL_Quit();
    sdl_up_ = false;
  }

  std::string name_;
  RunnerOptions options_;
  std::vector<RendererAttempt> plan_;
  std::thread font_bake_;
  float baked_ppp_ = 0.0f;
  std::thread icon_decode_;
  RgbaImage icon_;
  bool sdl_up_ = false;
  std::atomic<bool> sdl_events_up_{false};  // set once SDL_Init returned; read by any thread
  bool x11_ = false;
  std::unique_ptr<SelectionOwner> selection_owner_;
  Uint32 wake_event_ = 0;
  ImGuiContext* imgui_ = nullptr;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::optional<CursorSet> cursors_;
  PersistedState state_;
  BackgroundWriter store_writer_;  // writes state_'s file; see save()
  std::optional<WakeQueue> wake_;
  RepaintHandle repaint_;
  std::unique_ptr<RunnerApp> app_;
  InputCollector collector_;

  float display_override_ = 0.0f;
  float interface_scale_ = 1.0f;
  float fonts_ppp_ = 0.0f;
  bool font_rebuild_ = false;
  FrameScale scale_;
  Clock::time_point origin_;
  std::optional<Clock::time_point> last_frame_;
  std::uint64_t frame_number_ = 0;
  int settle_ = 0;
  bool close_requested_ = false;
  std::string title_;
};

}  // namespace

void RunnerApp::build_fonts(ImFontAtlas& atlas, float pixels_per_point) {
  add_default_font(atlas, pixels_per_point);
}

Result<void> run_native(std::string_view app_name, RunnerOptions options, AppCreator creator) {
  Loop loop(app_name, std::move(options));
  return loop.run(creator);
}

}  // namespace velmora::runner
