/*
 * Runs a check as a chain of steps in which the first failure returns its UpdateError and an empty
 * optional means success with nothing to stage. The artifact's digest is read from the signed
 * manifest, so the one signature also covers the much larger download. Staging writes its record
 * last, after the artifact has its final name, so a failure on the way never publishes a record
 * for a file that is not there.
 */
#include "update/check.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/unicode.hpp"
#include "update/http.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"
#include "update/staging.hpp"

namespace velmora::update {
namespace fs = std::filesystem;
namespace {

using Kind = UpdateError::Kind;

// Gives the byte position of the fault, or none for complete text. A cut-off tail is located from
// the end: 10 bytes of which the last 2 are incomplete report index 8.
std::optional<std::string> utf8_error(std::string_view bytes) {
  Utf8Check c = check_utf8(bytes);
  if (!c.valid)
    return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(c.error_offset);
  if (c.incomplete_tail != 0)
    return "incomplete utf-8 byte sequence from index " +
           std::to_string(bytes.size() - c.incomplete_tail);
  return std::nullopt;
}

UpdateResult<std::optional<std::string>> stage_release(const SemVer& release,
                                                       const Artifact& update, UpdateShared& shared,
                                                       const RepaintHandle& repaint,
                                                       const UpdateConfig& config) {
  auto updates = updates_dir(config);
  if (!updates) return std::optional<std::string>();
  std::string version = release.to_string();

  if (auto staged = read_staged_update(*updates)) {
    auto v = parse_semver(staged->version);
    // The target triple must match as well as the version, since a stage for another platform
    // cannot serve here. A match returns before the status turns to Downloading.
    if (staged->target_triple == kTargetTriple && v && *v == release)
      return std::optional<std::string>(version);
  }

  set_update_status(shared, repaint, {UpdateStatus::Kind::Downloading, {}});
  std::error_code ec;
  fs::create_directories(*updates, ec);
  if (ec) return update_fail(Kind::Other, ec.message());

  // Refuse a name that would clash with our own files before fetching anything.
  auto name = artifact_file_name(update.url);
  if (!name) return tl::unexpected(name.error());

  // The process id keeps two running instances apart, and staying inside the updates directory
  // lets the later rename replace the artifact in one step.
  fs::path tmp = *updates / (".download-" + std::to_string(::getpid()) + ".tmp");
  auto got =
      download_to_file(update.url, tmp, HttpOptions{config.ca_file}, config.max_artifact_bytes);
  if (!got) return tl::unexpected(got.error());
  if (!hex_digest_equal(got->sha256_hex, update.sha256)) {
    fs::remove(tmp, ec);
    return update_fail(Kind::Checksum);
  }

  fs::path artifact = *updates / *name;
  if (::rename(tmp.c_str(), artifact.c_str()) != 0) {
    // The text is taken before the removal, which may change errno.
    std::string msg = std::strerror(errno);
    fs::remove(tmp, ec);
    return update_fail(Kind::Other, msg);
  }

  // Keeps the manifest's digest because apply_staged_update hashes the artifact against it again
  // while copying.
  StagedUpdate record{version, std::string(kTargetTriple), artifact.string(), update.sha256, true};
  auto text = staged_json_text(record);
  if (!text) return tl::unexpected(text.error());
  if (auto published = publish_staged(*updates, *text); !published)
    return tl::unexpected(published.error());
  return std::optional<std::string>(version);
}

}  // namespace

UpdateResult<std::optional<std::string>> check_for_update(const SemVer& running,
                                                          UpdateShared& shared,
                                                          const RepaintHandle& repaint,
                                                          const UpdateConfig& config) {
  if (!config.origin.starts_with("https://"))
    return update_fail(Kind::Transfer, "release origin is not https");
  HttpOptions http{config.ca_file};
  auto manifest_bytes =
      fetch_bytes(config.origin + "/releases/manifest.json", http, kMaxSignedBody);
  if (!manifest_bytes) return tl::unexpected(manifest_bytes.error());
  auto sig_bytes =
      fetch_bytes(config.origin + "/releases/manifest.json.minisig", http, kMaxSignedBody);
  if (!sig_bytes) return tl::unexpected(sig_bytes.error());
  if (auto bad = utf8_error(*sig_bytes)) return update_fail(Kind::Transfer, *bad);

  // Only bytes that verified are ever parsed.
  if (!verify_minisign(*sig_bytes, config.public_keys, *manifest_bytes))
    return update_fail(Kind::Signature);

  auto manifest = read_manifest(*manifest_bytes);
  if (!manifest) return update_fail(Kind::Other, "manifest parse: " + manifest.error());
  if (manifest->schema_version != 1) return update_fail(Kind::Schema);

  auto release = parse_semver(manifest->version);
  // An equal, older or unreadable version counts as up to date: running 1.4.0 against a manifest
  // of 1.4.0 ends here. A missing build for this platform is therefore an error only for a newer
  // release.
  if (!release || !(*release > running)) return std::optional<std::string>();

  auto target = manifest->targets.find(std::string(kTargetTriple));
  if (target == manifest->targets.end()) return update_fail(Kind::NoTarget);
  return stage_release(*release, target->second.update, shared, repaint, config);
}

}  // namespace velmora::update
