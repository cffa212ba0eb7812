/*
 * Checks the textual path helpers with two tables: same_path, which compares paths by their
 * components, and parent_dir, which gives the parent's spelling or nothing. The paths need not
 * exist, since ".." is kept as a component and not resolved.
 */
#include "watch/path_key.hpp"

#include <gtest/gtest.h>

namespace velmora::watch {
namespace {

TEST(PathKey, ComponentsDecideEquality) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/data/a.csv", "/data//a.csv", true},
      {"/data/a.csv", "/data/./a.csv", true},
      {"/data/a.csv", "/data/a.csv/", true},
      {"/data/a.csv", "//data///a.csv//", true},
      {"/data/a.csv", "/./data/a.csv/.", true},
      {"./a.csv", "././a.csv", true},  // only the first "." counts
      {"a.csv", "./a.csv", false},
      {"/data/a.csv", "/data/x/../a.csv", false},  // ".." is a component
      {"/data/a.csv", "data/a.csv", false},
      {"/data/a.csv", "/data/A.csv", false},
      {"/", "//", true},
      {"/", "/.", true},
      {"", "/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(PathKey, ParentIsTextual) {
  struct Case {
    const char* path;
    // The empty string is a real answer, the parent of a bare name such as "a.csv", so nullptr
    // marks the paths that have no parent.
    const char* parent;  // nullptr: none
  };
  const Case cases[] = {
      {"/data/a.csv", "/data"},
      {"/a.csv", "/"},
      {"./a.csv", "."},
      {"a.csv", ""},
      {"/data//a.csv", "/data"},
      {"/data/./a.csv", "/data"},
      {"/data/a.csv/", "/data"},
      {"/data/sub/../a.csv", "/data/sub/.."},
      {"/data/..", "/data"},
      {"../a.csv", ".."},
      {"./.", ""},
      {".", ""},
      {"//a.csv", "/"},
      {"/x//././/a.csv", "/x"},
      {"/", nullptr},
      {"//", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto parent = parent_dir(c.path);
    if (c.parent == nullptr) {
      EXPECT_FALSE(parent.has_value()) << c.path;
    } else {
      ASSERT_TRUE(parent.has_value()) << c.path;
      // Compares the characters. The equality of std::filesystem::path works on elements and would
      // let a doubled separator inside the result pass.
      EXPECT_EQ(parent->native(), c.parent) << c.path;
    }
  }
}

}  // namespace
}  // namespace velmora::watch
