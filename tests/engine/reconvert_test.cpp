// The "reconvert" job on real files: a numeric column read again from disk
// under a new number format, and the refusals that keep a changed file from
// mixing its values into the loaded rows.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/conversion_notice.hpp"
#include "engine/conversion_queue.hpp"
#include "engine/pump.hpp"
#include "grid_model/auto_widths.hpp"
#include "pump_harness.hpp"
#include "source_test_files.hpp"
#include "view/rules.hpp"

namespace velmora::engine {
namespace {

using numparse::kFormatCommaPoint;

struct Loaded {
  testing::CountingSpawner spawner;
  TabDocument tab;
};

// Loads `path` through the real load worker, then settles every job.
void load(Loaded& l, const std::filesystem::path& path) {
  TabContext ctx;
  ctx.spawner = &l.spawner;
  l.tab = new_tab_document(ctx, path);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!is_done(l.tab.load_status) && std::chrono::steady_clock::now() < deadline) {
    pump_tab_jobs(l.tab);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(is_done(l.tab.load_status));
}

void settle(Loaded& l) {
  for (int i = 0; i < 20; ++i) {
    pump_tab_jobs(l.tab);
    if (l.spawner.bodies.empty() && !l.tab.rechunk_wanted && l.tab.pending_reconverts.empty()) {
      return;
    }
    l.spawner.run_all();
  }
  FAIL() << "jobs keep starting";
}

const frame::Column& column(const Loaded& l, std::size_t i) {
  return l.tab.buffer.frame->column(i);
}

TEST(Reconvert, ReadsTheColumnAgainUnderTheNewFormat) {
  testing::TempDir dir;
  Loaded l;
  load(l, dir.write("t.csv", "x,y\n1.234,a\n5.5,b\n"));
  settle(l);
  ASSERT_EQ(column(l, 0).type(), frame::DataType::Float64);
  l.tab.view.sorts.push_back(view::SortKey{0, view::SortDir::Desc, true});

  l.tab.grid.format_requests.push_back({0, kFormatCommaPoint});
  settle(l);
  ASSERT_EQ(column(l, 0).type(), frame::DataType::Int64);
  EXPECT_EQ(std::get<std::int64_t>(column(l, 0).value(0)), 1234);
  EXPECT_TRUE(frame::is_null(column(l, 0).value(1))) << "a group of one digit";
  EXPECT_EQ(l.tab.view.col_type[0], view::ColTypeOverride{view::ColTypeNumber{kFormatCommaPoint}});
  EXPECT_TRUE(l.tab.view.sorts.empty());
  EXPECT_EQ(l.tab.dropped_on_type_change, std::vector<std::string>{"sort by x"});
  EXPECT_TRUE(l.tab.reconverting_columns.empty());
  EXPECT_EQ(conversion_notice_text(l.tab, l.tab.gui_context),
            "1 cell of x held no number and became empty");
}

// Ids of four digits in the rows the grid's statistics sample, of seven
// below them. The width scan of the load fits the column for seven; after a
// format change the statistics are built again from the first rows, and the
// scan that runs again over the new table keeps the column fitted for seven,
// so those ids are not cut ("###").
TEST(Reconvert, TheColumnIsFittedAgainForEveryRow) {
  testing::TempDir dir;
  std::string text = "id,k\n";
  for (int i = 0; i < 30000; ++i)
    text += std::to_string(i < 20000 ? 1000 + i % 9000 : 1000000 + i) + ",a\n";
  Loaded l;
  load(l, dir.write("ids.csv", text));
  settle(l);
  // What the grid does when it has no statistics: the first rows, then the scan.
  auto fit_like_the_grid = [&l] {
    grid::ensure_width_statistics(l.tab.layout_cache, l.tab.buffer);
    EXPECT_EQ(l.tab.layout_cache.statistics->shapes.at(0).int_digits, 4u) << "the first rows";
    check_widths_against_scan(l.tab);
    return l.tab.layout_cache.statistics->shapes.at(0).int_digits;
  };
  ASSERT_EQ(fit_like_the_grid(), 7u);

  l.tab.grid.format_requests.push_back({0, numparse::kFormatPointComma});
  settle(l);
  ASSERT_EQ(l.tab.view.col_type[0],
            view::ColTypeOverride{view::ColTypeNumber{numparse::kFormatPointComma}});
  ASSERT_FALSE(l.tab.layout_cache.statistics) << "dropped with the old table";
  EXPECT_EQ(fit_like_the_grid(), 7u);
}

// Header names may repeat: the requested position is converted, not the
// first column of that name.
TEST(Reconvert, AddressesTheColumnByPosition) {
  testing::TempDir dir;
  Loaded l;
  load(l, dir.write("t.csv", "x,x\n1.5,1.234\n2.5,5.678\n"));
  settle(l);
  ASSERT_EQ(l.tab.buffer.names, (std::vector<std::string>{"x", "x"}));
  l.tab.grid.format_requests.push_back({1, kFormatCommaPoint});
  settle(l);
  EXPECT_EQ(std::get<double>(column(l, 0).value(0)), 1.5);
  ASSERT_EQ(column(l, 1).type(), frame::DataType::Int64);
  EXPECT_EQ(std::get<std::int64_t>(column(l, 1).value(1)), 5678);
}

struct EditCase {
  std::string name;
  std::string edited;
};

class ReconvertAfterEdit : public ::testing::TestWithParam<EditCase> {};

// Values of a newer file would sit beside the old rows of the other columns:
// the re-read is refused, and the column keeps its values, format and rules.
TEST_P(ReconvertAfterEdit, IsRefusedAndChangesNothing) {
  testing::TempDir dir;
  Loaded l;
  const std::filesystem::path file = dir.write("t.csv", "x,y\n1.234,a\n5.5,b\n");
  load(l, file);
  settle(l);
  l.tab.view.sorts.push_back(view::SortKey{0, view::SortDir::Asc, true});
  const std::uint64_t version = l.tab.data_version;
  dir.write("t.csv", GetParam().edited);

  l.tab.grid.format_requests.push_back({0, kFormatCommaPoint});
  settle(l);
  ASSERT_EQ(column(l, 0).type(), frame::DataType::Float64);
  EXPECT_EQ(std::get<double>(column(l, 0).value(0)), 1.234);
  EXPECT_FALSE(l.tab.view.col_type[0]) << "the format is the one from before the request";
  EXPECT_EQ(l.tab.view.sorts.size(), 1u);
  EXPECT_TRUE(l.tab.dropped_on_type_change.empty());
  EXPECT_EQ(l.tab.data_version, version);
  const std::optional<std::string> notice = conversion_notice_text(l.tab, l.tab.gui_context);
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice,
            "Could not re-read x: the file changed on disk since it was loaded; its number "
            "format is unchanged");
}

INSTANTIATE_TEST_SUITE_P(Edits, ReconvertAfterEdit,
                         ::testing::Values(EditCase{"SameRowCount", "x,y\n9.876,a\n7.25,bb\n"},
                                           EditCase{"MoreRows", "x,y\n1.234,a\n5.5,b\n6.5,c\n"}),
                         [](const auto& c) { return c.param.name; });

// The number format panel shows the format in force: its choice goes back
// when the re-read it asked for was refused, and stays when one took.
TEST(Reconvert, ARefusedReadPutsThePanelChoiceBack) {
  for (const bool edited : {true, false}) {
    testing::TempDir dir;
    Loaded l;
    const std::filesystem::path file = dir.write("t.csv", "x,y\n1.5,a\n5.5,b\n");
    load(l, file);
    settle(l);
    if (edited) dir.write("t.csv", "x,y\n9.5,a\n7.5,bb\n");
    l.tab.grid.number_format_choice = kFormatCommaPoint;  // as the panel stores it
    ASSERT_TRUE(queue_format_change(l.tab, 0, kFormatCommaPoint));
    l.tab.pending_reconverts.back().previous_choice = numparse::kFormatPoint;
    settle(l);
    EXPECT_EQ(l.tab.grid.number_format_choice, edited ? numparse::kFormatPoint : kFormatCommaPoint)
        << "edited " << edited;
  }
}

TEST(Reconvert, ADeadJobPutsTheOldFormatBack) {
  testing::TempDir dir;
  Loaded l;
  load(l, dir.write("t.csv", "x\n1.5\n2.5\n"));
  settle(l);
  l.tab.view.col_type[0] = view::ColTypeNumber{numparse::kFormatPoint};
  l.tab.grid.format_requests.push_back({0, kFormatCommaPoint});
  l.spawner.mode = testing::CountingSpawner::Mode::Drop;
  pump_tab_jobs(l.tab);
  pump_tab_jobs(l.tab);
  ASSERT_EQ(l.tab.reconverting_columns, std::vector<std::uint64_t>{0});
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(l.tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora: background worker 'reconvert' died without a result (panicked)\n");
  EXPECT_TRUE(l.tab.reconverting_columns.empty());
  EXPECT_EQ(l.tab.view.col_type[0],
            view::ColTypeOverride{view::ColTypeNumber{numparse::kFormatPoint}});
}

TEST(Reconvert, ATabWithoutAPathQueuesNothing) {
  testing::PumpHarness h;
  TabDocument tab = h.open();
  h.names({"k", "v"});
  pump_tab_jobs(tab);
  h.chunk(testing::rows_chunk(3));
  h.end();
  pump_tab_jobs(tab);
  tab.path.clear();
  tab.grid.format_requests.push_back({1, kFormatCommaPoint});
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.pending_reconverts.empty());
  EXPECT_FALSE(tab.view.col_type[1]);
  EXPECT_TRUE(tab.grid.format_requests.empty());
}

}  // namespace
}  // namespace velmora::engine
