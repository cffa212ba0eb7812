#pragma once
// The runner's interface to the application, and what the application hands
// the runner. Everything here is called on the main thread, one at a time:
// on_update never runs concurrently with on_save.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/repaint.hpp"
#include "runner/renderer.hpp"
#include "runner/store.hpp"

struct ImGuiContext;
struct ImFontAtlas;

namespace velmora::runner {

class Frame;

class RunnerApp {
 public:
  virtual ~RunnerApp() = default;

  // Once per presented frame (and again for each rerun pass after a discard).
  virtual void on_update(Frame& frame) = 0;
  // Every auto_save_interval() and once at shutdown; the runner hands the
  // store's text to a background write right after (the shutdown save is on
  // disk before on_exit). With no data directory the store is in memory.
  virtual void on_save(KeyValueStore& store) { (void)store; }
  // After the last on_save, before the application is released.
  virtual void on_exit() {}
  // When the loop has drawn all it was asked to and waits for input with no
  // frame due soon; once per frame that leaves it so. Lets a trace tell
  // "the input's effect is on screen" from "the next frame is still coming".
  virtual void on_idle() {}
  // Zero turns the periodic save off (the save at shutdown stays).
  virtual std::chrono::milliseconds auto_save_interval() const { return std::chrono::seconds(30); }
  // Straight (not premultiplied) RGBA behind everything ImGui draws.
  virtual std::array<float, 4> clear_color() const { return {0.08f, 0.08f, 0.09f, 1.0f}; }
  virtual bool persist_widget_memory() const { return true; }
  // Fills the (cleared) atlas for `pixels_per_point`: bake every font at its
  // point size times pixels_per_point; the runner sets FontGlobalScale to
  // 1 / pixels_per_point so layout stays in points and glyphs stay crisp.
  // Called before the first frame (on a helper thread while the main thread
  // starts SDL and opens the window; nothing else of the application runs
  // meanwhile), when the scale changes and on request, always between
  // frames. The default bakes ImGui's built-in font at 13 pt.
  virtual void build_fonts(ImFontAtlas& atlas, float pixels_per_point);
};

// What the creator callback receives. It runs before SDL starts, so it must
// not call SDL, and work it starts overlaps SDL's, the window's and the
// GPU's start-up: the ImGui context, the store and the repaint handle exist;
// `renderer` is the first renderer to be tried (Frame::Info tells the one
// that started) and `pixels_per_point` the scale expected from the
// environment. Fonts are built after the creator returns (through
// build_fonts).
struct CreationContext {
  ImGuiContext* imgui = nullptr;
  KeyValueStore* store = nullptr;  // null when the runner has no persistence
  WidgetMemory* widget_memory = nullptr;
  RepaintHandle repaint;
  std::optional<std::filesystem::path> data_dir;
  RendererKind renderer = RendererKind::OpenGL;
  float pixels_per_point = 1.0f;
  // What the application wants applied before its first frame; the creator
  // records it here and the runner applies it (fonts are baked at the
  // resulting scale), so nothing has to be replayed through a frame.
  float interface_scale = 1.0f;
};

// Never returns null: the creator cannot fail.
using AppCreator = std::function<std::unique_ptr<RunnerApp>(CreationContext&)>;

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, row by row
};

struct RunnerOptions {
  // Decodes the window icon; runs on the runner's helper thread while the
  // window opens, so it must touch nothing the main thread uses.
  std::function<RgbaImage()> icon;
  int width = 1280, height = 800;  // initial window size, in window coordinates
  int min_width = 480, min_height = 320;
  bool persistence = true;
  // Replaces data_dir(app_name) (tests).
  std::optional<std::filesystem::path> data_dir_override;
  // A handle given out before the window existed (RepaintHandle::unattached):
  // the runner attaches its wake-up to it and hands it to the application.
  RepaintHandle repaint;
  // Frame-rate cap for back-to-back frames.
  std::chrono::microseconds min_frame_interval{8000};
  // Main thread, once, right after the first frame was handed to the GPU.
  std::function<void()> on_first_frame;
};

}  // namespace velmora::runner
