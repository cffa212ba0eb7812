// The program's real frames, headless: with the fonts baked before the first
// frame, drawing the bands and a loaded grid must never ask for another bake
// (each costs a whole atlas rebuild while the first rows wait).

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app_window/window_app.hpp"
#include "runner/frame.hpp"
#include "runner/frame_passes.hpp"
#include "runner/imgui_feed.hpp"
#include "runner/input_collector.hpp"
#include "runner/store.hpp"
#include "session/prefs.hpp"

namespace velmora::app::window {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory and deletes it with all its contents on scope exit, so it must outlive
// every run that reads or writes beneath it.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X's in place, which is why the pattern is a mutable string.
    std::string pattern = (fs::temp_directory_path() / "velmora-fonts-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A session whose one tab shows `file` sorted by "price" and grouped by "kind".
void write_grouped_session(const fs::path& data_dir, const fs::path& file) {
  fs::create_directories(data_dir / "session");
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // the program looks for it.
  std::ofstream(data_dir / "session" / "1.ron")
      << "(version: 7, tabs: [(path: \"" << file.string() << "\",\n"
      << "  sorts: [(col: (name: \"price\", ordinal: 0), dir: Asc, enabled: true)],\n"
      << "  filters: [], group_by: [(col: (name: \"kind\", ordinal: 0), enabled: true)],\n"
      << "  collapsed: [], heat: [], hidden_cols: [], col_order: [], wrap_cols: [], "
         "col_widths: [],\n"
      << "  row_lines: 0, uniform_height: false, viewport_top_row: 0,\n"
      << "  search: (open: false, mode: Find, query: \"\", case_sensitive: false, regex: false,\n"
      << "           by_row: false, scope: [], goto_input: \"\"),\n"
      << "  size: None, mtime: None, col_agg_group: [], col_type: [])], active: 0)\n";
}

// Frames of the whole program at 1920x1080 points until it stops asking for
// more (the file loaded and typed), rebuilding the fonts between frames when
// asked as the runner does; returns the frame numbers that asked.
std::vector<int> frames_asking_for_a_bake(const session::Prefs& prefs, std::vector<fs::path> paths,
                                          const fs::path& data_dir) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No ini file: window state left by an earlier run can neither be loaded nor saved.
  io.IniFilename = nullptr;
  runner::install_imgui_platform(io);
  runner::KeyValueStore store;
  // The preferences reach the app as text in the store, so they must be there before the app is
  // created.
  store.set(std::string(session::kPrefsKey), session::write_prefs(prefs));
  runner::WidgetMemory widgets;
  runner::CreationContext cc;
  cc.imgui = ctx;
  cc.store = &store;
  cc.widget_memory = &widgets;
  cc.data_dir = data_dir;
  StartArgs args;
  // Copied out before the move below empties `paths`.
  for (const fs::path& p : paths)
    args.raw_args.push_back(p.string());
  args.paths = std::move(paths);
  std::unique_ptr<runner::RunnerApp> app = app_creator(std::move(args))(cc);
  app->build_fonts(*io.Fonts, 1.0f);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  // Called for its side effect: it builds the atlas that NewFrame needs. The pixels themselves are
  // not used.
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);

  std::vector<int> asked;
  runner::InputCollector collector;
  double now = 0;
  int quiet = 0;
  // Ends after three frames in a row without a repaint request: yes, no, no, yes counts 0, 1, 2,
  // 0. The cap of 600 ends a run that never settles.
  for (int n = 0; n < 600 && quiet < 3; ++n) {
    runner::FrameInput in = collector.take_frame(now, 1.0f);
    // A fixed step keeps the frames' clock independent of how long the loop really takes.
    in.dt = 1.0f / 60;
    now += in.dt;
    runner::Frame::Info info;
    info.number = static_cast<std::uint64_t>(n);
    info.screen_size = {1920, 1080};
    runner::Frame frame(in, info, RepaintHandle(), widgets);
    runner::PassSteps steps;
    // A frame may take several passes. Only pass 0 advances ImGui's time by the full step; later
    // ones pass a tiny value, since ImGui wants a positive delta.
    steps.begin = [&](int pass) {
      runner::feed_imgui(io, collector, in,
                         {1920, 1080, 1.0f, pass == 0 ? static_cast<float>(in.dt) : 1e-4f});
      ImGui::NewFrame();
      runner::hide_consumed_from_imgui(io, collector, in);
    };
    // Closes a discarded pass without rendering, so the next one may call NewFrame. Render closes
    // the pass that is kept.
    steps.drop = [] { ImGui::EndFrame(); };
    runner::run_frame_passes(frame, steps, [&](runner::Frame& f) { app->on_update(f); });
    in.set_consume_hook(nullptr);
    ImGui::Render();
    // The atlas may only be replaced between Render and the next NewFrame.
    if (frame.outputs().font_rebuild) {
      asked.push_back(n);
      io.Fonts->Clear();
      app->build_fonts(*io.Fonts, 1.0f);
      io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    quiet = frame.outputs().repaint ? 0 : quiet + 1;
    // Gives work on other threads real time to progress between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The app must go while the ImGui context still exists.
  app.reset();
  ImGui::DestroyContext(ctx);
  return asked;
}

TEST(FirstFrameFonts, LoadedAndGroupedFilesDrawWithoutAnotherBakeAtAnyTextScale) {
  TempDir tmp;
  const fs::path file = tmp.path / "rows.csv";
  {
    // The inner scope closes the file before any run opens it.
    std::ofstream out(file);
    out << "id,name,kind,price,when\n";
    // Row 4 reads "4,item 4,kind1,5,2024-01-14"; days run from 10 to 27, so each has two digits.
    for (int i = 0; i < 300; ++i)
      out << i << ",item " << i << ",kind" << i % 3 << "," << i * 1.25 << ",2024-01-"
          << (i % 18 + 10) << "\n";
  }
  int run = 0;
  for (bool grouped : {false, true}) {
    for (float cell_scale : {1.0f, 0.6f, 1.35f, 2.0f}) {
      session::Prefs prefs;
      prefs.cell_font_scale = cell_scale;
      // Each of the eight runs gets its own directory, data0 to data7, so no session carries over.
      const fs::path data = tmp.path / ("data" + std::to_string(run++));
      fs::create_directories(data);
      // Stays empty for a grouped run: the file is then opened through the session alone.
      std::vector<fs::path> paths;
      if (grouped)
        write_grouped_session(data, file);
      else
        paths.push_back(file);
      EXPECT_EQ(frames_asking_for_a_bake(prefs, paths, data), std::vector<int>{})
          << "table text scale " << cell_scale << (grouped ? ", sorted and grouped" : "");
    }
  }
}

}  // namespace
}  // namespace velmora::app::window
