#pragma once
// The handle an application gets for one frame: this frame's input, and the
// requests and outputs it can make. Outputs take effect at the end of the
// frame (the last clipboard text and title win); scale and font changes take
// effect before the next frame, never inside one. Main thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clip_text.hpp"
#include "core/repaint.hpp"
#include "core/result.hpp"
#include "runner/cursors.hpp"
#include "runner/input.hpp"
#include "runner/renderer.hpp"
#include "runner/store.hpp"

namespace velmora::runner {

class Frame {
 public:
  struct Outputs {
    bool repaint = false;  // another frame as soon as allowed
    std::optional<std::chrono::nanoseconds> repaint_after;
    bool discard = false;
    std::string discard_reason;
    bool font_rebuild = false;
    std::optional<float> interface_scale;
    std::optional<std::string> title;
    bool close = false;
    std::optional<Cursor> cursor;
    // This frame's clipboard text: at most one of the two is set.
    std::optional<std::string> clipboard;
    SharedClipText clipboard_shared;
    bool save = false;
  };

  struct Info {
    std::uint64_t number = 0;  // presented frames before this one
    int pass = 0;              // 0, then 1 and 2 for reruns after a discard
    float pixels_per_point = 1.0f;
    float display_scale = 1.0f;
    float interface_scale = 1.0f;
    float window_to_points = 1.0f;  // SDL window coordinates (xdotool's) to points
    Vec2 screen_size;               // points
    RendererKind renderer = RendererKind::OpenGL;
    // Why the platform could not put an earlier copy on the clipboard.
    std::optional<std::string> clipboard_failure;
    // How the store's latest background save came out, when one finished
    // since the last frame.
    std::optional<SaveOutcome> store_saved;
  };

  Frame(FrameInput& input, Info info, RepaintHandle repaint, WidgetMemory& widgets)
      : input_(input), info_(info), repaint_(std::move(repaint)), widgets_(widgets) {}

  FrameInput& input() { return input_; }
  const Info& info() const { return info_; }
  std::uint64_t number() const { return info_.number; }
  int pass() const { return info_.pass; }
  bool is_rerun() const { return info_.pass > 0; }
  float pixels_per_point() const { return info_.pixels_per_point; }
  float interface_scale() const { return info_.interface_scale; }
  Vec2 screen_size() const { return info_.screen_size; }

  void request_repaint() { out_.repaint = true; }
  void request_repaint_after(std::chrono::nanoseconds d);
  // Throw this frame's output away and run the update again at once with no
  // input events (at most twice per presented frame).
  void request_discard(std::string_view reason);
  void request_font_rebuild() { out_.font_rebuild = true; }
  void set_interface_scale(float s) { out_.interface_scale = s; }

  void set_title(std::string title) { out_.title = std::move(title); }
  void close() { out_.close = true; }
  void set_cursor(Cursor c) { out_.cursor = c; }
  void set_clipboard_text(std::string text) {
    out_.clipboard = std::move(text);
    out_.clipboard_shared.reset();
  }
  // The same for a text already built (shared, not copied again).
  void set_clipboard(SharedClipText text) {
    out_.clipboard_shared = std::move(text);
    out_.clipboard.reset();
  }
  const std::optional<std::string>& clipboard_failure() const { return info_.clipboard_failure; }
  const std::optional<SaveOutcome>& store_saved() const { return info_.store_saved; }
  // Runs the application's save (and writes the store) right after this
  // frame, on disk before the next one; the 30 s auto-save clock starts
  // again from then.
  void request_save() { out_.save = true; }
  std::string clipboard_text() const;
  Result<void> open_url(std::string_view url) const;

  const RepaintHandle& repaint_handle() const { return repaint_; }
  WidgetMemory& widget_memory() { return widgets_; }

  // Runner side.
  Outputs& outputs() { return out_; }
  void begin_rerun(int pass);

 private:
  FrameInput& input_;
  Info info_;
  RepaintHandle repaint_;
  WidgetMemory& widgets_;
  Outputs out_;
};

}  // namespace velmora::runner
