// One update check end to end against a loopback HTTPS server with its own CA.
#include "update/check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures.hpp"
#include "update/http.hpp"
#include "update/manifest.hpp"
#include "update/schedule.hpp"
#include "update/staging.hpp"

namespace velmora::update {
namespace {

namespace fs = std::filesystem;
using Kind = UpdateError::Kind;
using testing::read_file;
using testing::write_file;

const std::string kPayload = "#!/bin/sh\necho new build\n";

// googletest builds a new fixture for each test, so the server, keys and data directory are never
// shared between tests.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    // GTEST_SKIP returns from SetUp and the test body does not run, so nothing below is reached
    // with a server that is not up.
    if (!server_.ok()) GTEST_SKIP() << "loopback HTTPS server did not start";
    config_.origin = server_.origin();
    config_.ca_file = server_.ca_file();
    // Two keys are configured and a signature by either must do: publish() signs with the first by
    // default, and the staging test uses the second.
    config_.public_keys = {key1_.public_key(), key2_.public_key()};
    config_.data_dir = data_.path();
    fs::create_directories(server_.root() / "files");
    write_file(server_.root() / "files" / "velmora-1.2.3", kPayload);
  }

  // The schema goes in without quotes, so it is a JSON number. The size of 999 does not match the
  // 25 bytes of kPayload, and a check still succeeds with it.
  std::string manifest(const std::string& version, const std::string& url, const std::string& sha,
                       const std::string& triple = std::string(kTargetTriple),
                       const std::string& schema = "1") {
    return R"({"schema_version": )" + schema + R"(, "version": ")" + version +
           R"(", "released_at": "2024-05-01", "targets": {")" + triple +
           R"(": {"installer": {"url": "x", "sha256": "y", "size": 1}, "update": {"url": ")" + url +
           R"(", "sha256": ")" + sha + R"(", "size": 999}}}})";
  }
  // The signature covers exactly the text written, so a test that wants a bad signature passes
  // another signer or overwrites the .minisig file afterwards.
  void publish(const std::string& text, const testing::Signer* signer = nullptr) {
    write_file(server_.root() / "releases" / "manifest.json", text);
    write_file(server_.root() / "releases" / "manifest.json.minisig",
               (signer ? *signer : key1_).sign(text));
  }
  std::string url(const std::string& path) { return server_.origin() + path; }

  // Runs a check and records every status published while it ran.
  UpdateResult<std::optional<std::string>> check(std::vector<UpdateStatus>* seen = nullptr) {
    UpdateShared shared;
    // The status is read at the moment a repaint is requested, so a status lands in the list once
    // per request. Both captured references outlive the call.
    RepaintHandle repaint([&](Nanos) {
      if (seen) seen->push_back(read_update_status(shared).status);
    });
    // The running version is 1.0.0 in every check made here: 1.2.3 is newer, and 1.0.0 counts as
    // up to date.
    return check_for_update(*parse_semver("1.0.0"), shared, repaint, config_);
  }
  fs::path updates() const { return data_.path() / "updates"; }

  testing::HttpsServer server_;
  testing::TempDir data_;
  testing::Signer key1_, key2_;
  UpdateConfig config_;
};

TEST_F(CheckTest, StagesAVerifiedBuildAndReusesItWithoutDownloading) {
  std::string sha = testing::sha256_hex(kPayload);
  // An upper-case digest in the manifest must still match the computed one. The cast matters
  // because toupper is undefined for negative char values.
  for (auto& ch : sha)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  publish(manifest("1.2.3", url("/files/velmora-1.2.3"), sha), &key2_);
  std::vector<UpdateStatus> seen;
  auto got = check(&seen);
  ASSERT_TRUE(got) << static_cast<int>(got.error().kind) << " " << got.error().text;
  EXPECT_EQ(*got, std::optional<std::string>("1.2.3"));
  // The check itself publishes only the download. The outcome is returned, and run_update_check
  // turns it into a status.
  const std::vector<UpdateStatus> downloading{{UpdateStatus::Kind::Downloading, {}}};
  EXPECT_EQ(seen, downloading);

  fs::path artifact = updates() / "velmora-1.2.3";
  EXPECT_EQ(read_file(artifact), kPayload);
  // The whole text is compared: key order, indentation, no final newline, and the digest in the
  // manifest's own upper case.
  EXPECT_EQ(read_file(updates() / "staged.json"),
            "{\n  \"version\": \"1.2.3\",\n  \"target_triple\": \"x86_64-unknown-linux-gnu\",\n"
            "  \"artifact_path\": \"" +
                artifact.string() + "\",\n  \"sha256\": \"" + sha + "\",\n  \"verified\": true\n}");
  // Temporary downloads have names starting with a dot, so none may remain beside the artifact and
  // its note.
  for (auto& e : fs::directory_iterator(updates()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();

  // The server no longer has the file: the stage is reused, nothing is fetched.
  fs::remove(server_.root() / "files" / "velmora-1.2.3");
  // Cleared so that the list shows the second check alone: a reused stage must not announce a
  // download.
  seen.clear();
  auto again = check(&seen);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, std::optional<std::string>("1.2.3"));
  EXPECT_TRUE(seen.empty());
}

// Each case spoils one step and expects that step's error kind. All share one data directory, so a
// stage left by one case would show in the next.
TEST_F(CheckTest, EachFailureStopsAtItsStep) {
  std::string sha = testing::sha256_hex(kPayload);
  std::string good_url = url("/files/velmora-1.2.3");
  testing::Signer stranger;
  struct Case {
    const char* name;
    std::string manifest;
    const testing::Signer* signer;
    std::optional<Kind> error;  // none: up to date
  } cases[] = {
      {"unknown signer", manifest("1.2.3", good_url, sha), &stranger, Kind::Signature},
      {"schema 2", manifest("1.2.3", good_url, sha, std::string(kTargetTriple), "2"), nullptr,
       Kind::Schema},
      {"not a manifest", R"({"schema_version": 1, "version": "1.2.3", "targets": {}})", nullptr,
       Kind::Other},
      {"same version", manifest("1.0.0", good_url, sha, "other-triple"), nullptr, std::nullopt},
      {"not semver", manifest("1.1", good_url, sha, "other-triple"), nullptr, std::nullopt},
      {"newer, no target", manifest("1.2.3", good_url, sha, "other-triple"), nullptr,
       Kind::NoTarget},
      {"wrong digest", manifest("1.2.3", good_url, std::string(64, '0')), nullptr, Kind::Checksum},
      {"digest too short", manifest("1.2.3", good_url, sha.substr(1)), nullptr, Kind::Checksum},
      {"artifact missing", manifest("1.2.3", url("/files/none"), sha), nullptr, Kind::Transfer},
      {"artifact off https", manifest("1.2.3", "file:///etc/passwd", sha), nullptr, Kind::Transfer},
      {"artifact name clash", manifest("1.2.3", url("/files/staged.json"), sha), nullptr,
       Kind::Other},
  };
  for (const auto& c : cases) {
    publish(c.manifest, c.signer);
    auto got = check();
    if (c.error) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().kind, *c.error) << c.name << ": " << got.error().text;
    } else {
      // Up to date is a success holding no version. Both such cases also lack a target for this
      // platform, which shows that the version is judged before the target is looked up; otherwise
      // they would end in NoTarget.
      ASSERT_TRUE(got) << c.name << ": " << got.error().text;
      EXPECT_FALSE(*got) << c.name;
    }
    EXPECT_FALSE(fs::exists(updates() / "staged.json")) << c.name;
    // The check runs in this process, so its temporary file would carry this pid.
    EXPECT_FALSE(fs::exists(updates() / (".download-" + std::to_string(::getpid()) + ".tmp")))
        << c.name;
  }
  // The same body as the "not a manifest" case, published again to look at the message: it must
  // start with the parse prefix and name the missing field.
  publish(R"({"schema_version": 1, "version": "1.2.3", "targets": {}})");
  auto parse = check();
  ASSERT_FALSE(parse);
  EXPECT_EQ(parse.error().text.rfind("manifest parse: ", 0), 0u);
  EXPECT_NE(parse.error().text.find("released_at"), std::string::npos);
}

// A download that fails or is refused leaves nothing in the updates
// directory; one announced above the cap is refused before a byte is written,
// saying why.
TEST_F(CheckTest, FailedDownloadsLeaveNoTemporaryFile) {
  // 1 << 30 is 1073741824, the limit quoted in the first case; 4096 more gives the announced
  // 1073745920.
  const std::uint64_t gib = std::uint64_t{1} << 30;
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t cap;
    std::string says;  // part of the error text
  } cases[] = {
      {"announced 1 GiB + 4 KiB", "/sized/" + std::to_string(gib + 4096), kMaxArtifactBytes,
       "the update is 1073745920 bytes, more than the limit of 1073741824 bytes"},
      {"announced above a small cap", "/sized/5000", 4096,
       "the update is 5000 bytes, more than the limit of 4096 bytes"},
      {"no length, above the cap", "/big/5000", 4096, "more than the limit of 4096 bytes"},
      {"cut short", "/short", kMaxArtifactBytes, ""},
  };
  const fs::path tmp = updates() / (".download-" + std::to_string(::getpid()) + ".tmp");
  for (const auto& c : cases) {
    config_.max_artifact_bytes = c.cap;
    // The digest is the real payload's, but no case gets as far as comparing it: the error must be
    // Transfer, not Checksum.
    publish(manifest("1.2.3", url(c.path), testing::sha256_hex(kPayload)));
    auto got = check();
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().kind, Kind::Transfer) << c.name;
    EXPECT_NE(got.error().text.find(c.says), std::string::npos)
        << c.name << ": " << got.error().text;
    EXPECT_FALSE(fs::exists(tmp)) << c.name;
    EXPECT_FALSE(fs::exists(updates() / "staged.json")) << c.name;
  }

  // Refused on the announced length: the file was never created, so a
  // planted entry at its name is not even replaced.
  fs::create_directories(updates());
  write_file(tmp, "planted");
  auto refused = download_to_file(url("/sized/5000"), tmp, HttpOptions{server_.ca_file()}, 4096);
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_file(tmp), "planted");
}

// The name is whatever follows the last slash, query included. A URL ending in a slash leaves
// nothing, so a fixed name is used.
TEST_F(CheckTest, ArtifactNameComesFromTheUrl) {
  fs::create_directories(server_.root() / "dir");
  write_file(server_.root() / "dir" / "index.html", kPayload);
  std::string sha = testing::sha256_hex(kPayload);
  for (auto [path, name] : {std::pair{"/dir/", "update-payload"},
                            std::pair{"/files/velmora-1.2.3?v=2", "velmora-1.2.3?v=2"}}) {
    publish(manifest("1.2.3", url(path), sha));
    auto got = check();
    ASSERT_TRUE(got) << path << ": " << got.error().text;
    EXPECT_EQ(read_file(updates() / name), kPayload) << path;
    auto staged = read_staged_update(updates());
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->artifact_path, (updates() / name).string());
    // Both rounds publish the same version and digest. Without this removal the second check could
    // reuse the first stage and never use its own URL.
    fs::remove_all(updates());
  }
}

TEST_F(CheckTest, TransportRefusesErrorsOversizeBodiesAndRedirectsOffHttps) {
  HttpOptions http{server_.ca_file()};
  // The limit is bracketed: 11000000 bytes are refused, while 10485760 (10 * 1024 * 1024) must
  // still pass.
  auto big = fetch_bytes(url("/big/11000000"), http, kMaxSignedBody);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, Kind::Transfer);
  EXPECT_TRUE(fetch_bytes(url("/big/10485760"), http, kMaxSignedBody));
  for (const char* path : {"/status/404", "/status/500", "/redirect-http", "/short"}) {
    auto got = fetch_bytes(url(path), http, kMaxSignedBody);
    ASSERT_FALSE(got) << path;
    EXPECT_EQ(got.error().kind, Kind::Transfer) << path;
  }
  // A redirect that stays on HTTPS is followed, and the body returned is that of its destination.
  write_file(server_.root() / "releases" / "hello", "hi");
  auto redirected = fetch_bytes(url("/redirect/releases/hello"), http, kMaxSignedBody);
  ASSERT_TRUE(redirected) << redirected.error().text;
  EXPECT_EQ(*redirected, "hi");
  // Without the test's CA the server is not trusted.
  EXPECT_FALSE(fetch_bytes(url("/releases/hello"), HttpOptions{}, kMaxSignedBody));

  // This path sends no length, so the cap has to take effect while the body arrives, not
  // beforehand.
  auto capped = download_to_file(url("/big/5000"), data_.path() / "d.tmp", http, 4096);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, Kind::Transfer);
}

TEST_F(CheckTest, RunUpdateCheckPublishesTheOutcome) {
  // The version equals the running one, so the check ends before the unusable digest "x" matters.
  publish(manifest("1.0.0", url("/files/velmora-1.2.3"), "x"));
  UpdateShared shared;
  EXPECT_TRUE(run_update_check(shared, {}, *parse_semver("1.0.0"), config_));
  EXPECT_EQ(read_update_status(shared).status.kind, UpdateStatus::Kind::UpToDate);
  // Only the signature is replaced; the manifest stays valid. The same shared state then has to
  // move from UpToDate to Failed.
  write_file(server_.root() / "releases" / "manifest.json.minisig", "garbage");
  EXPECT_FALSE(run_update_check(shared, {}, *parse_semver("1.0.0"), config_));
  EXPECT_EQ(read_update_status(shared).status.kind, UpdateStatus::Kind::Failed);
  // The bytes 0xff and 0xfe never occur in UTF-8. Such a body counts as a failed transfer, not as
  // a bad signature.
  write_file(server_.root() / "releases" / "manifest.json.minisig", "\xff\xfe");
  auto bad_utf8 = check();
  ASSERT_FALSE(bad_utf8);
  EXPECT_EQ(bad_utf8.error().kind, Kind::Transfer);
}

}  // namespace
}  // namespace velmora::update
