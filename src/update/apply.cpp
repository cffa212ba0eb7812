#include "update/apply.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/close_range.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/files.hpp"
#include "core/unicode.hpp"
#include "update/net_api.hpp"
#include "update/sha256_hex.hpp"
#include "update/staging.hpp"

namespace velmora::update {
namespace fs = std::filesystem;
namespace {

Error os_error(std::string what) {
  return Error(ErrorKind::Io, what + ": " + std::strerror(errno));
}

std::vector<std::string> own_args() {
  std::string cmdline;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0)
      cmdline.append(buf, static_cast<size_t>(r));
    ::close(fd);
  }
  std::vector<std::string> args;
  size_t pos = 0;
  while (pos < cmdline.size()) {
    size_t nul = cmdline.find('\0', pos);
    if (nul == std::string::npos) nul = cmdline.size();
    args.emplace_back(cmdline.substr(pos, nul - pos));
    pos = nul + 1;
  }
  if (!args.empty()) args.erase(args.begin());  // the program name
  return args;
}

// Copies the artifact into a freshly created swap file, hashing the very
// bytes written, so what is installed is exactly what was verified.
Result<void> copy_verified(const fs::path& artifact, const fs::path& swap,
                           const std::string& expected_sha256) {
  auto hash = Sha256::start();
  if (!hash) return fail(ErrorKind::Internal, "update module unavailable: " + net_api_error());
  int in = ::open(artifact.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(os_error("open artifact"));
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return fail(ErrorKind::Io, "artifact is not a regular file");
  }
  // A stale or planted entry at the swap name is removed, never written through.
  ::unlink(swap.c_str());
  int out = ::open(swap.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (out < 0) {
    auto e = os_error("create swap file");
    ::close(in);
    return fail(e);
  }
  std::vector<char> buf(65536);
  Result<void> result;
  while (result) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      result = fail(os_error("read artifact"));
      break;
    }
    if (r == 0) break;
    hash->update(buf.data(), static_cast<size_t>(r));
    for (ssize_t done = 0; done < r;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        result = fail(os_error("write swap file"));
        break;
      }
      done += w;
    }
  }
  ::close(in);
  if (result && ::fsync(out) != 0) result = fail(os_error("flush swap file"));
  ::close(out);
  if (!result) return result;
  const std::string hex = hash->final_hex();
  if (!hex_digest_equal(hex, expected_sha256))
    return fail(ErrorKind::Io, "artifact changed after it was verified");
  return {};
}

}  // namespace

Result<fs::path> update_target() {
  if (const char* appimage = std::getenv("APPIMAGE")) return fs::path(appimage);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ErrorKind::Io, "running executable: " + ec.message());
  // The link reads "... (deleted)" once another process replaced our file.
  const std::string deleted = " (deleted)";
  if (exe.native().ends_with(deleted) && !fs::exists(exe, ec))
    exe = exe.native().substr(0, exe.native().size() - deleted.size());
  return exe;
}

fs::path swap_file_path(const fs::path& target, long pid) {
  std::string name = target.filename().native();
  if (name.empty() || !is_valid_utf8(name)) name = "velmora";
  return target.parent_path() / ("." + name + ".update-" + std::to_string(pid));
}

Result<bool> apply_staged_update(const ApplyOptions& options) {
  std::optional<fs::path> data = options.data_dir ? options.data_dir : data_dir();
  if (!data || data->empty()) return false;
  fs::path updates = *data / "updates";
  auto staged = read_staged_update(updates);
  if (!staged) return false;

  auto target = update_target();
  if (!target) return fail(target.error());
  if (target->empty() || target->parent_path() == *target || !target->has_filename())
    return fail(ErrorKind::Io, "swap target has no parent directory");
  fs::path swap = swap_file_path(*target, ::getpid());

  if (auto copied = copy_verified(staged->artifact_path, swap, staged->sha256); !copied)
    return fail(copied.error());

  struct stat st {};
  mode_t mode = ::stat(target->c_str(), &st) == 0 ? ((st.st_mode & 0777) | 0111) : 0755;
  if (::chmod(swap.c_str(), mode) != 0) return fail(os_error("set permissions"));

  if (::rename(swap.c_str(), target->c_str()) != 0) {
    auto e = os_error("replace executable");
    ::unlink(swap.c_str());
    return fail(e);
  }
  fs::path dir = target->parent_path().empty() ? fs::path(".") : target->parent_path();
  if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }

  fs::path artifact_dir = fs::path(staged->artifact_path).parent_path();
  std::error_code ec;
  fs::remove(artifact_dir / kStagedFile, ec);
  fs::remove(staged->artifact_path, ec);
  const fs::path note = artifact_dir / kJustUpdatedFile;
  (void)atomic_write_file(note, staged->version);

  const std::vector<std::string> args = options.args ? *options.args : own_args();
  // When this fails the new build is in place all the same: the note stays
  // for the start that runs it.
  return fail(options.replace ? options.replace(*target, args) : replace_process(*target, args));
}

std::vector<std::string> search_path_candidates(std::string_view name, const char* search_path) {
  // exec's own default when PATH is unset.
  const std::string_view dirs = search_path ? search_path : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = dirs.find(':', start);
    const std::string_view dir = dirs.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    // An empty entry is the working directory.
    out.push_back(dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return out;
}

Error replace_process(const fs::path& program, const std::vector<std::string>& args) {
  const std::string& path = program.native();
  std::string argv0 = program.native();
  std::vector<std::string> rest = args;
  std::vector<char*> argv{argv0.data()};
  for (auto& a : rest)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // Descriptors opened by libraries without close-on-exec must not leak into
  // the new image. Ours are close-on-exec already: the session slot's lock
  // stays held until the exec succeeds and goes with this image then.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  if (path.find('/') != std::string::npos) {
    ::execv(path.c_str(), argv.data());
    return os_error("start " + program.native());
  }
  // A bare name is looked up on the search path as execvp does, without its
  // fallback of running a file it cannot execute through /bin/sh.
  int refused = 0;
  for (const std::string& candidate : search_path_candidates(path, std::getenv("PATH"))) {
    ::execv(candidate.c_str(), argv.data());
    if (errno == EACCES) {
      refused = EACCES;
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV &&
               errno != ETIMEDOUT) {
      return os_error("start " + candidate);
    }
  }
  errno = refused ? refused : ENOENT;
  return os_error("start " + program.native());
}

}  // namespace velmora::update
