// The built-in notices as the licences window will read them: generated from
// the installed packages' copyright files, so these tests catch a package
// dropped from the list, a licence name read from the wrong paragraph, or a
// copyright text that breaks the block markers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "licenses/notices_asset.hpp"

namespace velmora::ui {
namespace {

const LicenceEntry* entry_with_package(const LicenceNotices& n, std::string_view prefix) {
  for (const LicenceEntry& e : n.entries)
    for (const std::string& p : e.packages)
      if (p.rfind(prefix, 0) == 0) return &e;
  return nullptr;
}

TEST(BuiltinNotices, StartWithTheTitleAndListEveryLinkedOrEmbeddedPackage) {
  EXPECT_TRUE(builtin_licence_notices_text().starts_with("Velmora — Third-party licences\n"));
  const LicenceNotices& n = builtin_licence_notices();
  for (std::string_view label : {"Dear ImGui ",
                                 "stb ",
                                 "SDL2 ",
                                 "FreeType ",
                                 "RE2 ",
                                 "uchardet ",
                                 "ICU ",
                                 "libsodium ",
                                 "libcurl ",
                                 "nlohmann-json ",
                                 "oneTBB ",
                                 "fast_float ",
                                 "fmt ",
                                 "tl-expected ",
                                 "Abseil ",
                                 "Vulkan loader ",
                                 "libglvnd (OpenGL) ",
                                 "libglvnd (EGL) ",
                                 "D-Bus ",
                                 "libX11 ",
                                 "GNU C Library ",
                                 "GCC runtime (libstdc++) ",
                                 "GCC runtime (libgcc) ",
                                 "JetBrains Mono ",
                                 "DejaVu fonts ",
                                 "Droid Sans Fallback ",
                                 "Lucide icons 1.87.0 (npm lucide-static)"}) {
    EXPECT_NE(entry_with_package(n, label), nullptr) << label;
  }
  for (const LicenceEntry& e : n.entries) {
    EXPECT_FALSE(e.text.empty()) << e.label;
    EXPECT_EQ(e.text.find("===END==="), std::string::npos) << e.label;
  }
}

TEST(BuiltinNotices, LicenceNamesComeFromTheMainParagraphAndTextsAreTheRealOnes) {
  const LicenceNotices& n = builtin_licence_notices();
  const LicenceEntry* imgui = entry_with_package(n, "Dear ImGui ");
  ASSERT_NE(imgui, nullptr);
  EXPECT_EQ(imgui->name, "MIT") << "Debian's Expat is the MIT licence";
  EXPECT_NE(imgui->text.find("Omar Cornut"), std::string::npos);
  const LicenceEntry* lucide = entry_with_package(n, "Lucide icons ");
  ASSERT_NE(lucide, nullptr);
  EXPECT_EQ(lucide->name, "ISC");
  EXPECT_NE(lucide->text.find("Lucide"), std::string::npos);
  // Copyright files without a machine-readable header get their licence named.
  struct Named {
    const char* package;
    const char* licence;
    const char* in_text;
  };
  for (const Named& c :
       {Named{"libX11 ", "X11", "Permission is hereby granted"},
        Named{"GNU C Library ", "LGPL-2.1+", "Lesser General Public"},
        Named{"GCC runtime (libstdc++) ", "GPL-3+ with GCC Runtime Library Exception",
              "GCC RUNTIME LIBRARY EXCEPTION"}}) {
    const LicenceEntry* e = entry_with_package(n, c.package);
    ASSERT_NE(e, nullptr) << c.package;
    EXPECT_EQ(e->name, c.licence);
    EXPECT_NE(e->text.find(c.in_text), std::string::npos) << c.package;
  }
  // The two libglvnd packages share one copyright file: one block, two packages.
  const LicenceEntry* gl = entry_with_package(n, "libglvnd (OpenGL) ");
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(gl, entry_with_package(n, "libglvnd (EGL) "));
  // Chips count entries per licence name.
  std::size_t total = 0;
  for (const auto& [name, count] : n.counts)
    total += count;
  EXPECT_EQ(total, n.entries.size());
}

// Debian writes Apache's licence as "Apache-2" in some copyright files and
// "Apache-2.0" in others, and the MIT licence as "Expat" or "MIT"; one
// licence must be one filter chip.
TEST(BuiltinNotices, EachLicenceHasOneChip) {
  const LicenceNotices& n = builtin_licence_notices();
  std::vector<std::string> names;
  for (const auto& [name, count] : n.counts) {
    std::string key = name;
    if (key.ends_with(".0")) key.resize(key.size() - 2);
    if (key == "Expat") key = "MIT";
    names.push_back(key);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  const LicenceEntry* abseil = entry_with_package(n, "Abseil ");
  ASSERT_NE(abseil, nullptr);
  EXPECT_EQ(abseil->name, "Apache-2.0");
}

// Many copyright files only point to /usr/share/common-licenses for a
// licence's text; the notices carry each such text in full, once, listing
// the packages that point to it.
TEST(BuiltinNotices, CarryTheFullTextOfEveryLicenceTheyPointToOnce) {
  const LicenceNotices& n = builtin_licence_notices();
  const std::string_view all = builtin_licence_notices_text();
  struct Case {
    const char* licence;
    std::vector<const char*> packages;
  };
  const Case cases[] = {
      {"Apache-2.0",
       {"oneTBB ", "Vulkan loader ", "Abseil ", "JetBrains Mono ", "Droid Sans Fallback "}},
      {"LGPL-2.1", {"GNU C Library "}},
      {"GPL-3", {"GCC runtime (libstdc++) ", "GCC runtime (libgcc) "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.licence);
    std::ifstream in(std::string("/usr/share/common-licenses/") + c.licence, std::ios::binary);
    ASSERT_TRUE(in);
    std::string full((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the window reads a block: line feeds at both ends removed.
    full.erase(0, full.find_first_not_of('\n'));
    while (!full.empty() && full.back() == '\n')
      full.pop_back();
    const LicenceEntry* e = nullptr;
    for (const LicenceEntry& entry : n.entries)
      if (entry.name == c.licence && entry.text == full) e = &entry;
    ASSERT_NE(e, nullptr) << "no entry with the full text";
    for (const char* p : c.packages)
      EXPECT_TRUE(std::any_of(e->packages.begin(), e->packages.end(), [&](const std::string& q) {
        return q.starts_with(p);
      })) << p;
    const std::size_t first = all.find(full);
    ASSERT_NE(first, std::string_view::npos);
    EXPECT_EQ(all.find(full, first + 1), std::string_view::npos) << "the text shows once";
  }
}

}  // namespace
}  // namespace velmora::ui
