#include "app_window/window_app.hpp"

#include <cstdio>
#include <memory>
#include <optional>

#include <imgui.h>

#include "app_model/construct_app.hpp"
#include "app_model/copy_selection.hpp"
#include "app_model/frame_update.hpp"
#include "app_model/frame_update_steps.hpp"
#include "app_model/restart.hpp"
#include "app_model/save_notice.hpp"
#include "app_model/save_session.hpp"
#include "app_model/shortcuts.hpp"
#include "app_model/tabs.hpp"
#include "app_window/bands.hpp"
#include "app_window/central_area_view.hpp"
#include "app_window/first_frame_fonts.hpp"
#include "app_window/frame_trace.hpp"
#include "app_window/key_map.hpp"
#include "app_window/open_dialog.hpp"
#include "app_window/open_dialog_job.hpp"
#include "app_window/shell_requests.hpp"
#include "app_window/status_bar_view.hpp"
#include "app_window/tab_strip_view.hpp"
#include "kit/draw_context.hpp"
#include "kit/kit.hpp"
#include "kit/layers.hpp"
#include "panels/filter_panel_view.hpp"
#include "panels/search_bar_view.hpp"
#include "runner/frame.hpp"
#include "runner/frame_passes.hpp"
#include "session/prefs.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar/top_bar.hpp"
#include "vl_table/memory.hpp"

namespace velmora::app::window {

namespace {

using namespace std::chrono_literals;

constexpr auto kNoticeDuration = 6s;

std::string_view load_state_name(const AppState& app) {
  const engine::TabDocument* tab = active_tab(app);
  if (!tab) return "none";
  switch (tab->load_status.index()) {
    case 0:
      return "loading";
    case 1:
      return "parse_error";
    case 2:
      return "done";
    default:
      return "failed";
  }
}

// Raises every tab's load cancel on the way out: a wide file's parse would
// otherwise keep every core busy while the session is written.
void stop_loads(AppState& app) {
  for (std::vector<engine::TabDocument>* list : {&app.tabs, &app.started_tabs}) {
    for (engine::TabDocument& tab : *list) {
      if (tab.load_link) raise_cancel(tab.load_link->cancel);
    }
  }
}

class WindowApp final : public runner::RunnerApp {
 public:
  WindowApp(runner::CreationContext& ctx, StartArgs args)
      : raw_args_(std::move(args.raw_args)), tables_(ctx.widget_memory) {
    AppSetup setup;
    if (ctx.store) {
      if (const std::string* v = ctx.store->get(session::kPrefsKey)) setup.stored_prefs = *v;
    }
    setup.open_paths = std::move(args.paths);
    setup.started_tabs = std::move(args.started_tabs);
    setup.tab_context.repaint = ctx.repaint;
    setup.data_dir = ctx.data_dir ? *ctx.data_dir : std::filesystem::path();
    GuiRequests gui;
    setup.gui = &gui;
    app_ = construct_app(std::move(setup));
    // What construction asked for: the kit carries the program's font
    // families from its start; the theme goes into the style now, and the
    // runner bakes the fonts at the zoom before the first frame. ImGui 1.86
    // has neither a keyboard zoom nor a duplicate-id warning to switch off.
    kit_.apply_theme(gui.theme, gui.density);
    ctx.interface_scale = gui.interface_zoom;
    require_first_frame_fonts(kit_.fonts(), app_.prefs.cell_font_scale);
    if (app_.session_writer) app_.session_writer->report().set_wake(ctx.repaint);
  }

  void build_fonts(ImFontAtlas& atlas, float ppp) override { kit_.fonts().build(atlas, ppp); }

  std::array<float, 4> clear_color() const override {
    ui::Rgba c = kit_.palette()[ui::pal::kCentralFill];
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
  }

  void on_save(runner::KeyValueStore& store) override {
    const auto start = std::chrono::steady_clock::now();
    store.set(std::string(session::kPrefsKey), session::write_prefs(app_.prefs));
    save_session_in_background(app_);
    if (trace_enabled()) {
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      const std::string text = format_save_trace_line(took.count(), seconds_since_process_start());
      std::fwrite(text.data(), 1, text.size(), stderr);
    }
  }

  // The runner's last save handed the session over; it is on disk before the
  // process ends. The loads stop first: a wide file's parse would otherwise
  // keep every core busy while the session is written.
  void on_exit() override {
    stop_loads(app_);
    finish_session_saves(app_);
  }

  void on_idle() override {
    if (trace_enabled()) std::fputs(kTraceIdleLine, stderr);
  }

  void on_update(runner::Frame& frame) override {
    if (restart_saved_) {
      // The runner stored the preferences and the session after the last
      // frame. The slot stays held until a new image replaces this one.
      restart_to_update(app_, raw_args_);
      // Nothing could be started: keep running, slot and tabs kept, and say so.
      restart_saved_ = false;
      show_notice_at(app_.tab_context.clock->now(), frame, "Could not restart Velmora");
    }
    const double cpu_start = trace_enabled() ? thread_cpu_ms() : 0;
    // The dialog closed since the last frame: its answer opens the file.
    if (std::optional<DialogAnswer> answer = dialog_.take_answer())
      open_dialog_result(app_, answer->chosen);
    kit_.begin_frame({[&frame](std::string_view url) { (void)frame.open_url(url); }});
    const ui::Palette& palette = ui::palette(app_.prefs.theme);
    kit::DrawContext dc{kit_, frame, palette, kit::make_measurer(kit_),
                        app_.tab_context.clock->now()};
    ShellRequests requests;
    if (notice_ && dc.now >= notice_until_) notice_.reset();
    if (!frame.is_rerun()) {
      std::optional<SaveOutcome> session_saved;
      if (app_.session_writer) session_saved = app_.session_writer->report().take();
      if (auto text = save_notice_.take(frame.store_saved(), session_saved, dc.now))
        show_notice(dc, std::move(*text));
    }
    std::uint64_t rows_drawn = 0;

    FrameInput in;
    for (const std::string& f : frame.input().dropped_files)
      in.dropped.emplace_back(std::filesystem::path(f));
    in.toolkit_popup_open = kit::any_popup_open();
    in.rerun = frame.is_rerun();

    const kit::Vec2 screen{frame.screen_size().x, frame.screen_size().y};
    FrameHooks hooks;
    hooks.shortcuts = [&](AppState& a, bool) -> UiAction {
      MappedKeys keys = map_keys(frame.input());
      keys.frame.text_field_active = ImGui::GetIO().WantTextInput;
      keys.frame.popup_open = in.toolkit_popup_open;
      ShortcutIntents intents = handle_shortcuts(a, keys.frame);
      hand_back(frame.input(), keys);
      if (intents.open_file_dialog) requests.open_file_dialog = true;
      if (intents.quit) requests.quit = true;
      if (intents.apply_theme) kit_.apply_theme(a.prefs.theme, a.prefs.density);
      if (intents.copy == CopyOutcome::TooLarge) show_notice(dc, kCopyTooLargeNotice);
      return {};
    };
    hooks.top_bars = [&](AppState& a) {
      const BandLayout b = layout_bands(screen, false);
      const ui::Palette& p = ui::palette(a.prefs.theme);
      begin_band("##vl_top_bar", b.top_bar, p[ui::pal::kPanelFill], {4, 4, 4, 4});
      const kit::Rect bar{{b.top_bar.min.x + 4, b.top_bar.min.y},
                          {b.top_bar.max.x - 4, b.top_bar.max.y}};
      const ui::TopBarRequests top = ui::apply_top_bar_outcome(a, ui::top_bar(dc, a, bar), dc.now);
      end_band();
      if (top.open_file_dialog) requests.open_file_dialog = true;
      if (top.copy_selection) requests.copy_selection = true;
      if (top.quit) requests.quit = true;
      if (top.apply_theme) kit_.apply_theme(a.prefs.theme, a.prefs.density);
      if (top.interface_scale) frame.set_interface_scale(*top.interface_scale);
      begin_band("##vl_toolbar", b.toolbar, p[ui::pal::kPanelFill], {10, 10, 0, 0});
      ui::toolbar_host(
          dc, a, {{b.toolbar.min.x + 10, b.toolbar.min.y}, {b.toolbar.max.x - 10, b.toolbar.max.y}},
          [&](float width) { ui::filter_panel(dc, a, width); });
      end_band();
      begin_band("##vl_tab_strip", b.tab_strip, p[ui::pal::kWindowFill]);
      draw_tab_strip(dc, a, b.tab_strip, requests);
      end_band();
    };
    hooks.status_bar = [&](AppState& a, const UpdateIndicator& indicator) -> UiAction {
      const BandLayout b = layout_bands(screen, false);
      begin_band("##vl_status_bar", b.status_bar, ui::palette(a.prefs.theme)[ui::pal::kWindowFill]);
      UiAction act = draw_status_bar(dc, a, b.status_bar, {indicator, notice_});
      end_band();
      return act;
    };
    hooks.rules_search_bar = [&](AppState& a) -> UiAction {
      const BandLayout b = layout_bands(screen, true);
      begin_band("##vl_rules_search", *b.rules_bar,
                 ui::palette(a.prefs.theme)[ui::pal::kWindowFill]);
      UiAction act = ui::search_bar_host(dc, a, *b.rules_bar);
      end_band();
      return act;
    };
    hooks.central_area = [&](AppState& a, bool overlay_open) -> BannerRequest {
      const BandLayout b = layout_bands(screen, rules_search_bar_shown(a));
      begin_band("##vl_central", b.central, ui::palette(a.prefs.theme)[ui::pal::kCentralFill]);
      CentralOutcome c = draw_central_area(dc, a, tables_, b.central, overlay_open, requests);
      end_band();
      rows_drawn = c.rows_drawn;
      return c.banner;
    };

    FrameOutput out = update_frame(app_, in, hooks);
    ui::toolbar_panels_to_front();
    kit_.end_frame();

    if (requests.copy_selection &&
        copy_pane_selection(app_, requests.copy_tab) == CopyOutcome::TooLarge)
      show_notice(dc, kCopyTooLargeNotice);
    // A copy's text is built by its tab's job; it reaches the clipboard in
    // the frame that finds it done.
    if (std::optional<FinishedCopy> copied = take_finished_copy(app_)) {
      if (copied->text) frame.set_clipboard(std::move(copied->text));
      if (copied->notice) show_notice_now(dc, *copied->notice);
    }
    if (frame.clipboard_failure() && !frame.is_rerun())
      show_notice_now(dc, "Could not copy: " + *frame.clipboard_failure());
    if (out.title) frame.set_title(*out.title);
    if (out.repaint_now) frame.request_repaint();
    if (out.repaint_after) frame.request_repaint_after(*out.repaint_after);
    const kit::Kit::Repaint rp = kit_.take_repaint();
    if (rp.now) frame.request_repaint();
    if (rp.after_s)
      frame.request_repaint_after(std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::duration<double>(*rp.after_s)));
    if (kit_.fonts().needs_rebuild()) frame.request_font_rebuild();
    if (requests.quit) {
      stop_loads(app_);  // at once: the exit's session save comes after this frame
      frame.close();
    }

    // The runner reruns the update at once after a discard (up to its limit).
    const bool rerun_follows = frame.outputs().discard && frame.pass() < runner::kMaxReruns;
    const std::optional<double> frame_ms =
        trace_enabled() ? trace_passes_.add(thread_cpu_ms() - cpu_start, rerun_follows)
                        : std::nullopt;
    if (frame_ms) {
      TraceLine t;
      t.frame = frame.number();
      t.update_ms = *frame_ms;
      t.rows_drawn = rows_drawn;
      t.load_state = load_state_name(app_);
      t.since_start_s = seconds_since_process_start();
      const std::string text = format_trace_line(t);
      std::fwrite(text.data(), 1, text.size(), stderr);
    }

    // The dialog runs on its own thread; a request while it is open is dropped.
    if (requests.open_file_dialog && !frame.is_rerun()) dialog_.start(app_.tab_context.repaint);
    if (out.restart_requested) restart(frame);
  }

 private:
  void show_notice(const kit::DrawContext& dc, std::string text) {
    show_notice_at(dc.now, dc.frame, std::move(text));
  }

  // For a notice found after the status bar was drawn: it shows next frame.
  void show_notice_now(const kit::DrawContext& dc, std::string text) {
    show_notice(dc, std::move(text));
    dc.frame.request_repaint();
  }

  void show_notice_at(Instant now, runner::Frame& frame, std::string text) {
    notice_ = std::move(text);
    notice_until_ = now + kNoticeDuration;
    frame.request_repaint_after(kNoticeDuration);
  }

  // Preferences and session are stored by the runner right after this frame
  // (the shutdown save does not run on this way out); the next frame restarts.
  void restart(runner::Frame& frame) {
    frame.request_save();
    frame.request_repaint();
    restart_saved_ = true;
  }

  std::vector<std::string> raw_args_;
  kit::Kit kit_;
  vl_table::TableMemory tables_;
  AppState app_;
  std::optional<std::string> notice_;
  Instant notice_until_{};
  SaveFailureNotice save_notice_{kNoticeDuration};
  bool restart_saved_ = false;
  FramePassTotal trace_passes_;
  OpenDialogJob dialog_{[](const std::atomic<bool>& cancel) {
    return open_file_dialog_native(PortalBounds{}, cancel);
  }};
};

}  // namespace

void start_loads_early(StartArgs& args, const RepaintHandle& repaint) {
  engine::TabContext context;
  context.repaint = repaint;
  for (const std::filesystem::path& p : args.paths)
    args.started_tabs.push_back(engine::new_tab_document(context, p));
}

runner::AppCreator app_creator(StartArgs args) {
  // Shared: the runner's creator is copyable, the started loads are not.
  return [args = std::make_shared<StartArgs>(std::move(args))](runner::CreationContext& ctx) {
    return std::make_unique<WindowApp>(ctx, std::move(*args));
  };
}

}  // namespace velmora::app::window
