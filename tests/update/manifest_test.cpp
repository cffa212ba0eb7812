/*
 * Tests how read_manifest turns JSON text into a manifest record or an error text. The helpers
 * paste documents together from string pieces, so a test can change one part and keep the rest
 * valid. Accepted documents are checked by their field values, refused ones by a fragment of the
 * error message.
 */
#include "update/manifest.hpp"

#include <gtest/gtest.h>

namespace velmora::update {
namespace {

const std::string kArt = R"({"url": "https://h/a", "sha256": "ab", "size": 3})";
// Only the update artifact varies; the installer stays kArt, so an error in a test comes from the
// part passed in.
std::string entry(const std::string& art = kArt) {
  return R"({"installer": )" + kArt + R"(, "update": )" + art + "}";
}
std::string manifest(const std::string& head, const std::string& targets) {
  return "{" + head + R"(, "targets": )" + targets + "}";
}
// The braces are left out so that a test can append fields, such as a second "version", before
// manifest() closes the object.
const std::string kHead = R"("schema_version": 1, "version": "1.2.3", "released_at": "2024-01-01")";

TEST(Manifest, ReadsObjectAndArrayFormsAndSkipsUnknownKeys) {
  // The unknown key holds an array, an object and a null, so skipping it means walking a whole
  // nested value.
  auto m = read_manifest(manifest(kHead + R"(, "extra": {"deep": [1, {"x": null}]})",
                                  R"({"x86_64-unknown-linux-gnu": )" + entry() + "}"));
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->schema_version, 1u);
  EXPECT_EQ(m->version, "1.2.3");
  EXPECT_EQ(m->targets.at(std::string(kTargetTriple)).update.url, "https://h/a");

  // In the array form position replaces the field names, at the entry and artifact levels too. The
  // size is 2^64 - 1, the largest value 64 unsigned bits can hold, and whitespace around the
  // document is allowed.
  auto arr = read_manifest(
      R"( [1, "2.0.0", "t", {"a": [["i", "s", 1], ["https://h/u", "CD", 18446744073709551615]]}] )"
      "\r\n\t");
  ASSERT_TRUE(arr) << arr.error();
  EXPECT_EQ(arr->targets.at("a").update.sha256, "CD");
  EXPECT_EQ(arr->targets.at("a").update.size, 18446744073709551615ull);

  // A repeated target key: the later entry replaces the earlier one.
  auto rep = read_manifest(manifest(
      kHead, R"({"t": )" + entry() + R"(, "t": )" +
                 entry(R"({"url": "https://h/later", "sha256": "", "size": 0, "u": 1})") + "}"));
  ASSERT_TRUE(rep) << rep.error();
  EXPECT_EQ(rep->targets.at("t").update.url, "https://h/later");
}

TEST(Manifest, RefusesWhatTheRecordsDoNotAllow) {
  // The number rows sit just past a limit: 4294967296 is 2^32 and 18446744073709551616 is 2^64,
  // while 1.0 is refused for its form although its value is whole. An empty message_part is found
  // in any string, so those rows check only that the text is refused.
  struct Case {
    std::string text;
    std::string message_part;
  } cases[] = {
      {R"({"schema_version": 1, "version": "1.2.3", "targets": {}})",
       "missing field `released_at`"},
      {manifest(kHead + R"(, "version": "9.9.9")", "{}"), "duplicate field `version`"},
      {manifest(R"("schema_version": 1.0, "version": "1", "released_at": "")", "{}"), "u32"},
      {manifest(R"("schema_version": 4294967296, "version": "1", "released_at": "")", "{}"), "u32"},
      {manifest(R"("schema_version": -1, "version": "1", "released_at": "")", "{}"), "u32"},
      {manifest(kHead, "[]"), "expected a map"},
      {manifest(kHead, R"({"t": {"installer": [], "update": []}})"),
       "expected struct Artifact with 3 elements"},
      {manifest(kHead, R"({"t": ["only one"]})"), "struct TargetEntry with 2 elements"},
      {manifest(kHead, R"({"t": 5})"), "expected struct TargetEntry"},
      {R"([1, "1.0.0", "t"])", "struct Manifest with 4 elements"},
      {"\"text\"", "expected struct Manifest"},
      {manifest(kHead, R"({"t": )" +
                           entry(R"({"url": "u", "sha256": "s", "size": 18446744073709551616})") +
                           "}"),
       "u64"},
      {manifest(kHead, "{}") + " x", ""},
      {manifest(kHead, "{}") + "{}", ""},
      {"\xEF\xBB\xBF" + manifest(kHead, "{}"), "byte-order mark"},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_NE(m.error().find(c.message_part), std::string::npos) << m.error();
  }
}

TEST(Manifest, NestingLimitIsExactly127Levels) {
  // nested(127) puts 126 arrays under the manifest object, so the innermost is at level 127. All
  // brackets are closed, which leaves depth as the only ground for refusing nested(128).
  auto nested = [](int levels) {
    // The manifest object is level 1; the rest nests inside an unknown key.
    std::string inner(levels - 1, '[');
    inner += std::string(levels - 1, ']');
    return manifest(kHead + R"(, "deep": )" + inner, "{}");
  };
  EXPECT_TRUE(read_manifest(nested(127)));
  auto deep = read_manifest(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("recursion limit"), std::string::npos);
}

}  // namespace
}  // namespace velmora::update
