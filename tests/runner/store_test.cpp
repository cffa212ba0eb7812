// The key-value store and widget memory on disk (app.ron).

#include "runner/store.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::runner {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    file_ = dir_ / "velmora" / "app.ron";  // the data directory does not exist yet
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_, file_;
};

TEST_F(Store, EntriesAndWidgetMemorySurviveARestart) {
  {
    PersistedState state(file_);
    ASSERT_TRUE(state.load());  // no file yet: empty
    state.store().set("velm_prefs", "(theme:Dark,recent:[\"/a \\\"b\\\".csv\"])");
    state.store().set("multi\nline", "tab\there, é, \xe2\x82\xac");
    state.widgets().set(0xdeadbeef01ull, "(col_widths:{1:80.0},parent_width:None)");
    int counter = 7;
    state.widgets().add_flush_hook([&](WidgetMemory& m) { m.set(42, std::to_string(counter)); });
    counter = 9;  // typed state: serialised only when saving
    ASSERT_TRUE(state.save());
  }
  std::string text = read_file(file_);
  EXPECT_NE(text.find("\"widget_memory/000000deadbeef01\""), std::string::npos) << text;

  PersistedState again(file_);
  ASSERT_TRUE(again.load());
  ASSERT_NE(again.store().get("velm_prefs"), nullptr);
  EXPECT_EQ(*again.store().get("velm_prefs"), "(theme:Dark,recent:[\"/a \\\"b\\\".csv\"])");
  EXPECT_EQ(*again.store().get("multi\nline"), "tab\there, é, \xe2\x82\xac");
  EXPECT_EQ(again.store().entries().size(), 2u);  // widget entries are not the app's
  ASSERT_NE(again.widgets().get(0xdeadbeef01ull), nullptr);
  EXPECT_EQ(*again.widgets().get(0xdeadbeef01ull), "(col_widths:{1:80.0},parent_width:None)");
  EXPECT_EQ(*again.widgets().get(42), "9");
}

TEST_F(Store, TheWidgetNamespaceBelongsToTheRunner) {
  PersistedState state(file_);
  state.store().set("widget_memory/0000000000000001", "app text");
  state.widgets().set(1, "widget text");
  StoreMap map = state.to_file_map();
  EXPECT_EQ(map.at("widget_memory/0000000000000001"), "widget text");

  // Malformed widget keys in a file are ignored, not given to the app.
  StoreMap from_file{{"widget_memory/zz", "x"}, {"widget_memory/", "y"}, {"k", "v"}};
  state.from_file_map(from_file);
  EXPECT_EQ(state.widgets().size(), 0u);
  EXPECT_EQ(state.store().entries().size(), 1u);

  state.persist_widgets = false;
  state.widgets().set(5, "kept in memory only");
  EXPECT_EQ(state.to_file_map().size(), 1u);
}

TEST_F(Store, ACorruptFileIsMovedAsideNotOverwritten) {
  fs::create_directories(file_.parent_path());
  write_file(file_, "{\"velm_prefs\": \"(theme:Dark");
  PersistedState state(file_);
  auto loaded = state.load();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(state.store().entries().size(), 0u);
  fs::path aside = file_;
  aside += ".corrupt";
  EXPECT_EQ(read_file(aside), "{\"velm_prefs\": \"(theme:Dark");
  state.store().set("k", "v");
  ASSERT_TRUE(state.save());
  PersistedState again(file_);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(*again.store().get("k"), "v");
}

TEST_F(Store, UnchangedStateIsNotRewrittenAndBadUtf8DoesNotBlockTheRest) {
  PersistedState state(file_);
  state.store().set("a", "1");
  ASSERT_TRUE(state.save());
  write_file(file_, "{\"a\": \"edited elsewhere\"}");
  ASSERT_TRUE(state.save());  // nothing changed: no write every 30 s
  EXPECT_EQ(read_file(file_), "{\"a\": \"edited elsewhere\"}");

  state.store().set("path", std::string("/data/\xff\xfe.csv"));  // not UTF-8
  state.store().set("b", "2");
  ASSERT_TRUE(state.save());
  PersistedState again(file_);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(*again.store().get("a"), "1");
  EXPECT_EQ(*again.store().get("b"), "2");
  EXPECT_EQ(again.store().get("path"), nullptr);
}

// The runner's save: the snapshot is taken in the call, the file is written
// on the writer's thread, and a write that failed is tried again by the next
// save even when nothing changed since.
TEST_F(Store, ABackgroundSaveSnapshotsAtOnceAndRetriesAFailedWrite) {
  fs::create_directories(dir_);
  write_file(dir_ / "velmora", "a file where the data directory belongs");
  BackgroundWriter writer;
  PersistedState state(file_);
  int counter = 1;
  state.widgets().add_flush_hook([&](WidgetMemory& m) { m.set(7, std::to_string(counter)); });
  state.save_in_background(writer);
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(fs::exists(file_));

  fs::remove(dir_ / "velmora");
  state.save_in_background(writer);  // unchanged, but not on disk yet
  counter = 2;                       // after the snapshot: not in this save
  ASSERT_TRUE(writer.flush());
  PersistedState again(file_);
  ASSERT_TRUE(again.load());
  ASSERT_NE(again.widgets().get(7), nullptr);
  EXPECT_EQ(*again.widgets().get(7), "1");

  write_file(file_, "{}");
  counter = 1;
  state.save_in_background(writer);  // unchanged since the last write: nothing handed over
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(read_file(file_), "{}");
}

// Every instance saves the one shared app.ron. However two of them
// interleave their saves (threads here share a process id, processes do
// not), each save succeeds and a third instance reading the file meanwhile
// finds one whole text, never a half-written one.
TEST_F(Store, TwoInstancesSavingAtOnceNeverLeaveAHalfWrittenFile) {
  fs::create_directories(file_.parent_path());
  constexpr int kSaves = 150;
  // Large enough that a write takes several system calls.
  const auto value_of = [](char who, int i) {
    return std::string(std::size_t{256} << 10, who) + std::to_string(i);
  };
  // The number of saves that failed.
  const auto save_often = [&](char who) {
    PersistedState state(file_);
    int failed = 0;
    for (int i = 0; i < kSaves; ++i) {
      state.store().set("velm_prefs", value_of(who, i));
      if (!state.save()) ++failed;
    }
    return failed;
  };
  const auto whole = [&](const std::string& text) {
    Result<StoreMap> map = decode_store(text);
    if (!map || map->size() != 1 || !map->contains("velm_prefs")) return false;
    const std::string& v = map->at("velm_prefs");
    return v.size() > (std::size_t{256} << 10) && (v[0] == 'a' || v[0] == 'b') &&
           v.find_first_not_of(v[0]) == (std::size_t{256} << 10);
  };

  for (const bool processes : {false, true}) {
    SCOPED_TRACE(processes ? "processes" : "threads");
    fs::remove(file_);
    std::atomic<bool> writing{true};
    int reads = 0, broken = 0;
    std::thread reader([&] {
      while (writing) {
        std::ifstream in(file_, std::ios::binary);
        if (!in) continue;  // not written yet
        std::stringstream text;
        text << in.rdbuf();
        ++reads;
        if (!whole(text.str())) ++broken;
      }
    });
    int failed = 0;
    if (processes) {
      std::vector<pid_t> children;
      for (char who : {'a', 'b'}) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(save_often(who) == 0 ? 0 : 1);
        if (pid < 0) ++failed;
        if (pid > 0) children.push_back(pid);
      }
      for (pid_t pid : children) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
          ++failed;
      }
    } else {
      std::atomic<int> failures{0};
      std::thread a([&] { failures += save_often('a'); });
      std::thread b([&] { failures += save_often('b'); });
      a.join();
      b.join();
      failed = failures;
    }
    writing = false;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_TRUE(whole(read_file(file_)));
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(file_.parent_path()))
      left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{file_}) << "no temporary left behind";
  }
}

TEST_F(Store, WithoutAFileNothingIsReadOrWritten) {
  PersistedState state;
  EXPECT_FALSE(state.has_file());
  state.store().set("k", "v");
  EXPECT_TRUE(state.load());
  EXPECT_TRUE(state.save());
  EXPECT_FALSE(fs::exists(dir_));
}

}  // namespace
}  // namespace velmora::runner
