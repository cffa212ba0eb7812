// The file form of the key-value store (app.ron).

#include "ron/kv_store.hpp"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace velmora::ron {
namespace {

namespace fs = std::filesystem;

// Checks the string-to-string map behind app.ron, first as text and then as a file. Values are
// often RON text themselves but are stored as plain quoted strings, so their quotes and
// backslashes gain another layer of escapes. The file test runs in a temporary directory that the
// fixture creates before it and removes after it.
TEST(KvText, PrettyMapInKeyOrderWithValuesEscapedAgain) {
  KvMap map;
  map["velm_prefs"] = R"x((theme:Dark,recent:["C:\\a \"b\".csv"]))x";
  map["a_widget"] = "(col_widths:{1:12.5},parent_width:None)";
  auto text = write_kv_text(map);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"x({
    "a_widget": "(col_widths:{1:12.5},parent_width:None)",
    "velm_prefs": "(theme:Dark,recent:[\"C:\\\\a \\\"b\\\".csv\"])",
})x");
  auto back = read_kv_text(*text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, map);
  EXPECT_EQ(*write_kv_text(KvMap()), "{}");
}

TEST(KvText, ReadsAnyLayoutAndKeepsTheLastOfADuplicate) {
  // Three entries leave two keys: the later "k" replaces the raw string read first.
  auto m = read_kv_text("// store\n{\"k\": r#\"raw \"v\"\"#, \"x\": \"1\", \"k\": \"2\",}");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->size(), 2u);
  EXPECT_EQ(m->at("k"), "2");
  // Only a complete map from strings to strings is accepted; even empty text is an error.
  for (const char* bad : {"", "{\"k\": 1}", "{1: \"v\"}", "[\"k\"]", "{\"k\": \"v\"", "(k: \"v\")"})
    EXPECT_FALSE(read_kv_text(bad)) << bad;
}

TEST(KvText, InvalidUtf8IsRefused) {
  KvMap map;
  map["k"] = "\xff";
  EXPECT_FALSE(write_kv_text(map));
}

class KvFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("velmora_kv_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(KvFile, MissingFileIsEmptySavedFileReadsBack) {
  fs::path path = dir_ / "app.ron";
  auto empty = load_kv_file(path);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  KvMap map{{"velm_prefs", "(theme:Light,density:Compact)"}};
  ASSERT_TRUE(save_kv_file(path, map));
  auto back = load_kv_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, map);
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // load. A damaged file is an error, unlike a missing one, which gives an empty map.
  std::ofstream(path) << "{\"broken\": ";
  EXPECT_FALSE(load_kv_file(path));
}

}  // namespace
}  // namespace velmora::ron
