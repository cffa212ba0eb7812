// Saved column types put back in force on a real load: the reader types
// columns under its own number rule before the saved view is seen, so a
// restored Text or Number override has to change what the reader made.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/conversion_notice.hpp"
#include "engine/pump.hpp"
#include "engine/pump_harness.hpp"
#include "engine/source_test_files.hpp"
#include "rebind/pending.hpp"

namespace velmora::rebind {
namespace {

struct Loaded {
  engine::testing::CountingSpawner spawner;
  engine::TabDocument tab;
};

void settle(Loaded& l) {
  for (int i = 0; i < 20; ++i) {
    engine::pump_tab_jobs(l.tab);
    if (l.spawner.bodies.empty() && !l.tab.rechunk_wanted && l.tab.pending_reconverts.empty() &&
        l.tab.pending_conversions.empty() && l.tab.to_text_columns.empty()) {
      return;
    }
    l.spawner.run_all();
  }
  FAIL() << "jobs keep starting";
}

enum class ApplyAt { Names, AfterClassification };

// Loads `path` through the real load worker, applying `saved` when the
// shell would: right after the names arrive (a restart), or once the load
// and its classification are over (a Reload whose fresh load ended first).
void load_restored(Loaded& l, const std::filesystem::path& path, const session::SessionTab& saved,
                   ApplyAt at) {
  engine::TabContext ctx;
  ctx.spawner = &l.spawner;
  l.tab = engine::new_tab_document(ctx, path);
  // The shell holds the rows back a frame while a saved view waits for names.
  l.tab.view_waits_for_names = at == ApplyAt::Names;
  bool applied = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!engine::is_done(l.tab.load_status) && std::chrono::steady_clock::now() < deadline) {
    engine::pump_tab_jobs(l.tab);
    if (at == ApplyAt::Names && !applied && !l.tab.buffer.names.empty()) {
      ASSERT_FALSE(l.tab.buffer.has_data()) << "the names come a frame before the rows";
      applied = apply_pending_view(l.tab, saved, Instant{}).has_value();
      if (applied) l.tab.view_waits_for_names = false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(engine::is_done(l.tab.load_status));
  settle(l);
  if (at == ApplyAt::AfterClassification) {
    ASSERT_TRUE(apply_pending_view(l.tab, saved, Instant{}));
  }
  settle(l);
}

const frame::Column& column(const Loaded& l, std::size_t i) {
  return l.tab.buffer.frame->column(i);
}

session::SessionColType number_type(std::string name, std::uint8_t radix,
                                    std::optional<std::uint8_t> group) {
  return {{std::move(name), 0}, session::SessionNumInterp{radix, group}};
}

class RestoredTypes : public ::testing::TestWithParam<ApplyAt> {};

// The rules saved with the types were made for them: they stay, and the
// rows are computed under the restored types.
TEST_P(RestoredTypes, OverridesChangeWhatTheReaderTypedAndKeepTheirRules) {
  engine::testing::TempDir dir;
  const auto file = dir.write("t.csv", "k,v,id\na,1.234,1\nb,2.500,2\nc,3.000,10\n");
  session::SessionTab saved;
  saved.path = file.native();
  saved.col_type = {number_type("v", ',', '.'), {{"id", 0}, session::SessionColTypeText{}}};
  saved.sorts = {{{"id", 0}, session::SessionSortDir::Desc, true}};
  saved.filters = {{{"v", 0}, session::SessionFilterOp::Gte, {2000.0}, true}};
  Loaded l;
  load_restored(l, file, saved, GetParam());

  EXPECT_EQ(column(l, 2).type(), frame::DataType::Utf8) << "the reader's integers as text";
  EXPECT_EQ(buffer::cell_text(l.tab.buffer, 2, 2), "10");
  ASSERT_EQ(column(l, 1).type(), frame::DataType::Int64) << "read again under the saved format";
  const std::int64_t want[] = {1234, 2500, 3000};
  for (std::size_t r = 0; r < 3; ++r)
    EXPECT_EQ(std::get<std::int64_t>(column(l, 1).value(r)), want[r]) << "row " << r;
  EXPECT_EQ(l.tab.view.col_type[1],
            view::ColTypeOverride{view::ColTypeNumber{numparse::kFormatCommaPoint}});
  EXPECT_EQ(l.tab.view.col_type[2], view::ColTypeOverride{view::ColTypeText{}});

  EXPECT_EQ(l.tab.view.sorts.size(), 1u);
  EXPECT_EQ(l.tab.view.filters.size(), 1u);
  EXPECT_TRUE(l.tab.dropped_on_type_change.empty());
  EXPECT_FALSE(engine::conversion_notice_text(l.tab, l.tab.gui_context)) << "nothing was lost";
  // v >= 2000 keeps b and c; as texts "2" sorts above "10".
  ASSERT_TRUE(l.tab.display_rows);
  EXPECT_EQ(*l.tab.display_rows, (compute::RowList{1, 2}));
}

// A user's conversion after the restore drops the column's rules as ever.
TEST(RestoredTypes, ALaterConversionStillDropsRules) {
  engine::testing::TempDir dir;
  const auto file = dir.write("t.csv", "k,id\na,1\nb,2\n");
  session::SessionTab saved;
  saved.path = file.native();
  saved.col_type = {{{"id", 0}, session::SessionColTypeText{}}};
  saved.sorts = {{{"id", 0}, session::SessionSortDir::Desc, true}};
  Loaded l;
  load_restored(l, file, saved, ApplyAt::Names);
  ASSERT_EQ(column(l, 1).type(), frame::DataType::Utf8);
  ASSERT_EQ(l.tab.view.sorts.size(), 1u);
  l.tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  settle(l);
  EXPECT_EQ(column(l, 1).type(), frame::DataType::Int64);
  EXPECT_TRUE(l.tab.view.sorts.empty());
  EXPECT_EQ(l.tab.dropped_on_type_change, std::vector<std::string>{"sort by id"});
}

// The reader's own rule needs no second read of the file.
TEST_P(RestoredTypes, TheReadersOwnFormatIsLeftAsRead) {
  engine::testing::TempDir dir;
  const auto file = dir.write("t.csv", "k,v\na,1.234\nb,2.5\n");
  session::SessionTab saved;
  saved.path = file.native();
  saved.col_type = {number_type("v", '.', std::nullopt)};
  Loaded l;
  load_restored(l, file, saved, GetParam());
  EXPECT_EQ(l.spawner.spawned_of("reconvert"), 0);
  ASSERT_EQ(column(l, 1).type(), frame::DataType::Float64);
  EXPECT_EQ(std::get<double>(column(l, 1).value(0)), 1.234);
}

// Columns the reader types at the end of the load (a decimal comma, one
// null placeholder, a quoted number with grouping): the rules saved on them
// were made on those numbers, so the end-of-load cast keeps them and the
// rows are computed under the numbers. Rows 0-3 hold 9.5, 10.25, 100, 2.75.
struct AutoTypedFile {
  const char* label;
  const char* bytes;
  compute::RowList sorted_at_least_5;  // sorted descending, filtered >= 5
  std::vector<std::string> groups;     // the group labels, in order (the numbers' texts)
};

const AutoTypedFile kAutoTypedFiles[] = {
    {"decimal comma",
     "name;amount;note\na;9,5;x\nb;10,25;y\nc;100;z\nd;2,75;w\n",
     {2, 1, 0},
     {"9.5", "10.25", "100.0", "2.75"}},
    // One placeholder in ten cells: a share of numbers the reader accepts.
    {"n/a",
     "name,amount\na,9.5\nb,10.25\nc,100\nd,2.75\ne,2.75\nf,2.75\ng,2.75\nh,2.75\ni,2.75\nj,n/a\n",
     {2, 1, 0},
     {"9.5", "10.25", "100.0", "2.75", "NULL"}},
    {"grouped",
     "name,amount,note\na,9.5,x\nb,10.25,y\nc,100,z\nd,2.75,w\ne,\"1,234.5\",v\n",
     {4, 2, 1, 0},
     {"9.5", "10.25", "100.0", "2.75", "1234.5"}},
};

session::SessionTab saved_rules(const std::filesystem::path& file, bool grouped) {
  session::SessionTab saved;
  saved.path = file.native();
  if (grouped) {
    saved.group_by = {{{"amount", 0}, true}};
  } else {
    saved.sorts = {{{"amount", 0}, session::SessionSortDir::Desc, true}};
    saved.filters = {{{"amount", 0}, session::SessionFilterOp::Gte, {5.0}, true}};
  }
  return saved;
}

std::vector<std::string> group_labels(const engine::TabDocument& tab) {
  std::vector<std::string> out;
  for (const compute::GroupHeader& h : *tab.group_headers)
    out.push_back(h.label);
  return out;
}

TEST_P(RestoredTypes, RulesOnColumnsTheReaderTypesAtTheEndAreKept) {
  for (const AutoTypedFile& f : kAutoTypedFiles) {
    SCOPED_TRACE(f.label);
    engine::testing::TempDir dir;
    const auto file = dir.write("t.csv", f.bytes);
    Loaded l;
    load_restored(l, file, saved_rules(file, false), GetParam());
    ASSERT_EQ(column(l, 1).type(), frame::DataType::Float64);
    EXPECT_EQ(l.tab.view.sorts.size(), 1u);
    EXPECT_EQ(l.tab.view.filters.size(), 1u);
    EXPECT_TRUE(l.tab.dropped_on_type_change.empty());
    ASSERT_TRUE(l.tab.display_rows);
    EXPECT_EQ(*l.tab.display_rows, f.sorted_at_least_5);

    Loaded g;
    load_restored(g, file, saved_rules(file, true), GetParam());
    EXPECT_EQ(g.tab.view.group_by.size(), 1u);
    EXPECT_TRUE(g.tab.dropped_on_type_change.empty());
    EXPECT_EQ(group_labels(g.tab), f.groups);

    // The person's own conversion of the column still drops its rules.
    g.tab.grid.text_requests.push_back(1);
    settle(g);
    EXPECT_EQ(column(g, 1).type(), frame::DataType::Utf8);
    EXPECT_TRUE(g.tab.view.group_by.empty());
    EXPECT_EQ(g.tab.dropped_on_type_change, std::vector<std::string>{"group by amount"});
  }
}

// A filter with a text operand matches text cells only: kept on the numbers
// it would hide every row, so the reader's typing drops it with its note and
// keeps the column's other rules.
TEST(RestoredTypes, TheReadersTypingDropsOnlyATextFilter) {
  engine::testing::TempDir dir;
  const auto file = dir.write("t.csv", kAutoTypedFiles[0].bytes);
  session::SessionTab saved = saved_rules(file, false);
  saved.filters.push_back(
      {{"amount", 0}, session::SessionFilterOp::Contains, {std::string("9")}, true});
  Loaded l;
  load_restored(l, file, saved, ApplyAt::Names);
  ASSERT_EQ(column(l, 1).type(), frame::DataType::Float64);
  EXPECT_EQ(l.tab.view.sorts.size(), 1u);
  ASSERT_EQ(l.tab.view.filters.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<double>(l.tab.view.filters[0].value));
  EXPECT_EQ(l.tab.dropped_on_type_change, std::vector<std::string>{"filter on amount"});
  ASSERT_TRUE(l.tab.display_rows);
  EXPECT_EQ(*l.tab.display_rows, kAutoTypedFiles[0].sorted_at_least_5);
}

INSTANTIATE_TEST_SUITE_P(When, RestoredTypes,
                         ::testing::Values(ApplyAt::Names, ApplyAt::AfterClassification),
                         [](const auto& p) {
                           return p.param == ApplyAt::Names ? std::string("AtTheNames")
                                                            : std::string("AfterTheLoad");
                         });

}  // namespace
}  // namespace velmora::rebind
