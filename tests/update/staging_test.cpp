/*
 * Tests the staged update record, staged.json, and the code around it: writing it, reading it
 * back, naming the artifact and hashing files. The fixture stages an artifact with a known digest,
 * and the tests build record texts that differ from a valid one in a single point.
 * read_staged_update can delete the record and the artifact as well as read them, so the tests
 * check the files left on disk and restore them between cases.
 */
#include "update/staging.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace velmora::update {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class StagedRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(updates_);
    write_file(artifact_, "build bytes");
    sha_ = testing::sha256_hex("build bytes");
  }
  std::string record(const std::string& body) { return "{" + body + "}"; }
  // The verified text is pasted in without quotes, so passing "\"true\"" puts a JSON string where
  // a boolean belongs. An empty path stands for the fixture's own artifact.
  std::string fields(const std::string& sha, const std::string& verified = "true",
                     const std::string& path = "") {
    return R"("version": "1.2.3", "target_triple": "x86_64-unknown-linux-gnu", "artifact_path": ")" +
           (path.empty() ? artifact_.string() : path) + R"(", "sha256": ")" + sha +
           R"(", "verified": )" + verified;
  }
  bool staged_exists() const { return fs::exists(updates_ / "staged.json"); }

  // Members are initialised in this order, and updates_ and artifact_ are each built from the one
  // before, so the declarations must not be reordered.
  testing::TempDir dir_;
  fs::path updates_ = dir_.path() / "updates";
  fs::path artifact_ = updates_ / "velmora-1.2.3";
  std::string sha_;
};

TEST_F(StagedRecord, WrittenTextReadsBack) {
  StagedUpdate s{"1.2.3", "x86_64-unknown-linux-gnu", artifact_.string(), sha_, true};
  auto text = staged_json_text(s);
  ASSERT_TRUE(text);
  ASSERT_TRUE(publish_staged(updates_, *text));
  auto back = read_staged_update(updates_);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->artifact_path, artifact_.string());
  EXPECT_EQ(back->sha256, sha_);

  // The byte 0xFF cannot occur in UTF-8, so this path cannot become JSON text. rfind with position
  // 0 tests for a prefix.
  s.artifact_path = "/tmp/\xff";
  auto bad = staged_json_text(s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text.rfind("staged.json serialize: ", 0), 0u);
}

TEST_F(StagedRecord, EveryRejectionRemovesExactlyWhatItShould) {
  // The digest is compared without regard to case, so this version has to be accepted. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  std::string upper = sha_;
  for (auto& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  fs::path outside = dir_.path() / "precious";
  // The flags follow a pattern. A record that does not parse loses only staged.json, except that
  // text which is not UTF-8 stays in place. A record that parses but is unverified or has the
  // wrong digest takes the artifact with it. A relative path or one outside the updates directory
  // costs only the record, even when verified is false.
  struct Case {
    const char* name;
    std::string text;  // empty: no staged.json at all
    bool accepted;
    bool staged_kept;
    bool artifact_kept;
  } cases[] = {
      {"absent", "", false, false, true},
      {"not UTF-8", record(fields(sha_)) + "\xff", false, true, true},
      {"syntax error", "{\"version\": ", false, false, true},
      {"missing field", R"({"version": "1.2.3"})", false, false, true},
      {"duplicate field", record(fields(sha_) + R"(, "version": "1.2.4")"), false, false, true},
      {"trailing text", record(fields(sha_)) + " {}", false, false, true},
      {"array form", R"(["1.2.3", "t", "p", "s", true])", false, false, true},
      {"verified as text", record(fields(sha_, "\"true\"")), false, false, true},
      {"extra keys", record(R"("more": [1, {"a": 2}], )" + fields(sha_)), true, true, true},
      {"digest in upper case", record(fields(upper)), true, true, true},
      {"not verified", record(fields(sha_, "false")), false, false, false},
      {"digest of other length", record(fields(sha_ + "0")), false, false, false},
      {"digest differs", record(fields(std::string(64, 'a'))), false, false, false},
      // Local state never names a file outside the updates directory: only the record goes.
      {"foreign path", record(fields(sha_, "false", outside.string())), false, false, true},
      {"relative path", record(fields(sha_, "true", "velmora-1.2.3")), false, false, true},
  };
  for (const auto& c : cases) {
    // An earlier case may have deleted the artifact or left a record behind, so every round starts
    // by restoring both files and removing staged.json. The "absent" case then writes no record at
    // all.
    write_file(artifact_, "build bytes");
    write_file(outside, "keep me");
    fs::remove(updates_ / "staged.json");
    if (!c.text.empty()) write_file(updates_ / "staged.json", c.text);
    auto got = read_staged_update(updates_);
    EXPECT_EQ(got.has_value(), c.accepted) << c.name;
    EXPECT_EQ(staged_exists(), c.staged_kept) << c.name;
    EXPECT_EQ(fs::exists(artifact_), c.artifact_kept) << c.name;
    EXPECT_TRUE(fs::exists(outside)) << c.name;
  }

  // Artifact removed by hand after staging.
  write_file(updates_ / "staged.json", record(fields(sha_)));
  // The record is still well formed and its digest was right, so the missing file alone makes it
  // invalid, and the record is removed.
  fs::remove(artifact_);
  EXPECT_FALSE(read_staged_update(updates_));
  EXPECT_FALSE(staged_exists());
}

// Without the update module the stage cannot be hashed: that proves nothing
// against it, so a valid stage stays for a start that has the module.
TEST_F(StagedRecord, AMissingUpdateModuleKeepsAValidStage) {
  write_file(updates_ / "staged.json", record(fields(sha_)));
  const fs::path out = dir_.path() / "probe.txt";
  // The probe is a separate program, and LD_LIBRARY_PATH is unset so that an inherited search path
  // cannot lead it to the module. "none" means the read gave no record, and "nothing" that apply
  // had nothing to do, as opposed to failing.
  ASSERT_EQ(testing::run_shell(std::string("env -u LD_LIBRARY_PATH '") + VELMORA_STAGED_PROBE +
                               "' '" + updates_.string() + "' > '" + out.string() + "'"),
            0);
  EXPECT_EQ(testing::read_file(out), "none\nnothing\n");
  EXPECT_TRUE(staged_exists());
  EXPECT_TRUE(fs::exists(artifact_));
  EXPECT_TRUE(read_staged_update(updates_)) << "with the module the same stage is valid";
}

TEST(ArtifactName, LastUrlSegmentUnlessItCouldClash) {
  // The name is whatever follows the last slash, query and fragment included, and a URL ending in
  // a slash gets a fixed name. Refused are "..", a control character, and names such as
  // staged.json that would collide with the updater's own files in the same directory.
  struct Case {
    const char* url;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"https://h/r/velmora-1.2.3", "velmora-1.2.3"},
      {"https://h/r/", "update-payload"},
      {"https://h/r/app?x=1#f", "app?x=1#f"},
      {"noslash", "noslash"},
      {"https://h/r/..", nullptr},
      {"https://h/r/.download-1.tmp", nullptr},
      {"https://h/r/staged.json", nullptr},
      {"https://h/r/just_updated.txt", nullptr},
      {"https://h/r/a\nb", nullptr},
  };
  for (const auto& c : cases) {
    auto got = artifact_file_name(c.url);
    if (c.name) {
      ASSERT_TRUE(got) << c.url;
      EXPECT_EQ(*got, c.name);
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
  // 256 characters is one more than the 255 bytes that Linux file systems commonly allow in a
  // name.
  EXPECT_FALSE(artifact_file_name("https://h/" + std::string(256, 'a')));
}

TEST(Sha256File, HexOfWholeFileAndErrorsForMissingFiles) {
  testing::TempDir dir;
  // The expected digest comes from hashing the whole string in one call, so a block lost or read
  // twice from the file would show.
  std::string big(200000, 'q');
  write_file(dir.path() / "f", big);
  auto got = sha256_file_hex(dir.path() / "f");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, testing::sha256_hex(big));
  EXPECT_FALSE(sha256_file_hex(dir.path() / "none"));
  // Case is ignored, but a digest that is only a prefix of the other is not equal to it.
  EXPECT_TRUE(hex_digest_equal("abCD", "ABcd"));
  EXPECT_FALSE(hex_digest_equal("abc", "abcd"));
}

}  // namespace
}  // namespace velmora::update
