/*
 * Keeps one downloaded update on disk as a JSON record plus an artifact, and decides on reading
 * whether the pair may be used. Reading goes from bytes to a UTF-8 check, to parsed fields, to a
 * path check and only then to hashing, so no file named by the record is opened or deleted before
 * its path has passed. For writing, staged_json_text makes the text and publish_staged renames it
 * into place, so a reader finds the old record or the new one. The artifact has to be in place
 * before publishing, since a read that finds it missing can delete the record.
 */
#include "update/staging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/unicode.hpp"
#include "update/json_dom.hpp"
#include "update/manifest.hpp"
#include "update/net_api.hpp"
#include "update/sha256_hex.hpp"

namespace velmora::update {
namespace fs = std::filesystem;
namespace {

std::string errno_text() {
  return std::strerror(errno);
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Appends to `out` and may leave part of the file there on failure, so the text counts only when
// the result is true.
bool read_whole(const fs::path& p, std::string& out) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  while (true) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    // A signal can interrupt a read before any byte arrives; that calls for a retry, not a
    // failure.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

std::optional<StagedUpdate> parse_staged(std::string_view text) {
  auto root = parse_json(text);
  if (!root) return std::nullopt;
  auto f =
      record_fields(*root, "StagedUpdate",
                    {"version", "target_triple", "artifact_path", "sha256", "verified"}, false);
  if (!f) return std::nullopt;
  StagedUpdate s;
  // Slots follow the names passed to record_fields: 0 to 3 are these strings and 4 is the flag, so
  // both lists must change together.
  std::string* strings[4] = {&s.version, &s.target_triple, &s.artifact_path, &s.sha256};
  for (int i = 0; i < 4; ++i) {
    auto v = read_string(*(*f)[i]);
    if (!v) return std::nullopt;
    *strings[i] = std::move(*v);
  }
  if ((*f)[4]->kind != JsonNode::Kind::Bool) return std::nullopt;
  s.verified = (*f)[4]->boolean;
  return s;
}

// The name must stay a single path component. A NUL is refused because a C path would end there.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Unsigned local state must not point the updater at any other file: the
// artifact lies directly in the updates directory.
bool inside_updates(const fs::path& updates, const std::string& artifact) {
  // Paths are compared as written, so `updates` must be absolute. With /u/updates,
  // "/u/updates/a.bin" passes, while "/u/updates/x/a.bin" and "/u/updates/../a.bin" fail on their
  // parent.
  fs::path p(artifact);
  return p.is_absolute() && p.parent_path() == updates && plain_name(p.filename().native()) &&
         p.filename() != kStagedFile;
}

}  // namespace

Result<std::string> sha256_file_hex(const fs::path& path) {
  // The hasher comes before the file: without the module the error is Internal even if the file is
  // missing, and read_staged_update relies on that to keep the stage.
  auto hash = Sha256::start();
  if (!hash) return fail(ErrorKind::Internal, "update module unavailable: " + net_api_error());
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ErrorKind::Io, errno_text());
  std::vector<unsigned char> buf(65536);
  while (true) {
    ssize_t r = ::read(fd, buf.data(), buf.size());
    if (r < 0) {
      // Taken before close, which may overwrite errno.
      auto msg = errno_text();
      ::close(fd);
      return fail(ErrorKind::Io, msg);
    }
    if (r == 0) break;
    hash->update(buf.data(), static_cast<size_t>(r));
  }
  ::close(fd);
  return hash->final_hex();
}

bool hex_digest_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<StagedUpdate> read_staged_update(const fs::path& updates) {
  fs::path file = updates / kStagedFile;
  std::string text;
  if (!read_whole(file, text) || !is_valid_utf8(text)) return std::nullopt;
  auto staged = parse_staged(text);
  if (!staged || !inside_updates(updates, staged->artifact_path)) {
    // The artifact path has not passed its check here, so only the record is deleted.
    remove_quietly(file);
    return std::nullopt;
  }
  // The stored flag is not enough by itself: hashing again catches an artifact that changed after
  // it was staged.
  if (staged->verified) {
    auto digest = sha256_file_hex(staged->artifact_path);
    if (digest && hex_digest_equal(*digest, staged->sha256)) return staged;
    // Without the update module nothing could be hashed: that says nothing
    // against the stage, which stays for a start that has the module.
    if (!digest && digest.error().kind != ErrorKind::Io) return std::nullopt;
  }
  // The record goes first, so a stop between the two steps leaves no record that points at a
  // missing artifact.
  remove_quietly(file);
  remove_quietly(staged->artifact_path);
  return std::nullopt;
}

UpdateResult<std::string> staged_json_text(const StagedUpdate& staged) {
  // ordered_json keeps the order of insertion; the plain json type would sort the keys.
  nlohmann::ordered_json j;
  j["version"] = staged.version;
  j["target_triple"] = staged.target_triple;
  j["artifact_path"] = staged.artifact_path;
  j["sha256"] = staged.sha256;
  j["verified"] = staged.verified;
  try {
    return j.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return update_fail(UpdateError::Kind::Other, std::string("staged.json serialize: ") + e.what());
  }
}

UpdateResult<std::string> artifact_file_name(std::string_view url) {
  // "a/b/app.bin" gives "app.bin", "a/b/" gives the fallback name, and text without a slash is
  // taken whole.
  auto slash = url.rfind('/');
  std::string name(slash == std::string_view::npos ? url : url.substr(slash + 1));
  if (name.empty()) return std::string("update-payload");
  bool control = false;
  for (unsigned char c : name)
    control |= c < 0x20 || c == 0x7f;
  // Refusing a leading dot also keeps the artifact off the ".staged-" temporary name. 255 bytes is
  // the usual Linux limit for one file name.
  if (!plain_name(name) || name[0] == '.' || name == kStagedFile || name == kJustUpdatedFile ||
      name.size() > 255 || control)
    return update_fail(UpdateError::Kind::Other, "artifact name not allowed: " + name);
  return name;
}

UpdateResult<void> publish_staged(const fs::path& updates, std::string_view text) {
  fs::path tmp = updates / (".staged-" + std::to_string(::getpid()) + ".json.tmp");
  ::unlink(tmp.c_str());
  // O_EXCL fails on an existing name, which is why a leftover with the same process id is unlinked
  // first.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return update_fail(UpdateError::Kind::Other, errno_text());
  while (!text.empty()) {
    ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      auto msg = w < 0 ? errno_text() : std::string("failed to write whole buffer");
      ::close(fd);
      return update_fail(UpdateError::Kind::Other, msg);
    }
    // A write may take only part: if 100 of 300 bytes went out, the next round sends the other
    // 200.
    text.remove_prefix(static_cast<size_t>(w));
  }
  // The data must reach the disk before the rename, or a crash could leave "staged.json" with
  // empty or partial contents.
  if (::fsync(fd) != 0 || ::close(fd) != 0)
    return update_fail(UpdateError::Kind::Other, errno_text());
  if (::rename(tmp.c_str(), (updates / kStagedFile).c_str()) != 0)
    return update_fail(UpdateError::Kind::Other, errno_text());
  // Syncing the directory makes the rename itself durable. A failure here is ignored because
  // readers already see the new record.
  int dir = ::open(updates.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace velmora::update
