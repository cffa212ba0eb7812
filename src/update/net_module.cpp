// The shared module behind net_api.hpp: the only code that touches libcurl
// and libsodium. It is loaded by the updater on first use, never at start.

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "update/net_api.hpp"
#include "update/sha256_hex.hpp"

namespace velmora::update {
namespace {

void ensure_global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (sodium_init() < 0) std::abort();
  });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// Sets everything but the write callback. The hardening here is the
// updater's whole trust boundary for transport: https only (also after a
// redirect), verification on, error statuses as failures, no endless stalls.
Easy make_easy(std::string_view url, const HttpOptions& options, char* errbuf) {
  ensure_global_init();
  Easy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* c = easy.get();
  // A string_view need not end in a null byte, so a terminated copy is made; libcurl copies string
  // options, so it may die with this function.
  std::string u(url);
  curl_easy_setopt(c, CURLOPT_URL, u.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for timeouts, which do not mix with a program of several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // Gives up when the rate stays below 1 byte per second for 60 seconds. No total time limit is
  // set, so a slow but moving download may finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // libcurl keeps this pointer, so the callers declare the buffer before the handle and it
  // outlives the handle.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  return easy;
}

std::string curl_message(CURLcode code, const char* errbuf) {
  if (errbuf[0] != '\0') return errbuf;
  return curl_easy_strerror(code);
}

struct MemorySink {
  std::string body;
  std::uint64_t limit = 0;
  bool over = false;
};

size_t write_memory(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  size_t len = size * n;
  // Tested before appending, so the body never grows past the limit: with 8 bytes held and a limit
  // of 10, a chunk of 2 fits and a chunk of 3 sets over.
  if (sink->body.size() + len > sink->limit) {
    sink->over = true;
    return 0;  // a short count aborts the transfer
  }
  sink->body.append(data, len);
  return len;
}

// State of one download, shared by write_file and download_to_file. fd is -1 while no file is
// open, created records that the file on disk is this download's, and error holds a reason more
// exact than libcurl's code. The destructor only closes; removing the file takes a call to
// discard.
struct FileSink {
  std::filesystem::path path;
  CURL* easy = nullptr;
  int fd = -1;
  bool created = false;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  crypto_hash_sha256_state hash{};
  std::optional<UpdateError> error;

  ~FileSink() {
    if (fd >= 0) ::close(fd);
  }

  // A failed download leaves nothing of its own behind.
  void discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    // Without created, a failed open would delete whatever another process had put at that path.
    if (created) ::unlink(path.c_str());
  }

  // Before the first byte is written: a body announced above the limit is
  // refused at once, so it never fills the disk up to the limit first.
  bool announced_within_limit() {
    curl_off_t announced = -1;
    // A length of -1 means the server gave none; such a body passes here and is held to the limit
    // by the running total in write_file.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced < 0 || static_cast<std::uint64_t>(announced) <= limit)
      return true;
    error = UpdateError{UpdateError::Kind::Transfer, "the update is " + std::to_string(announced) +
                                                         " bytes, more than the limit of " +
                                                         std::to_string(limit) + " bytes"};
    return false;
  }

  bool open_file() {
    // Unlink first so a planted link or a file owned by someone else is never written through.
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if anything reappeared at the path since the unlink.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error =
          UpdateError{UpdateError::Kind::Other, std::string("create tmp: ") + std::strerror(errno)};
      return false;
    }
    created = true;
    return true;
  }

  bool write_all(const char* data, size_t len) {
    while (len > 0) {
      // write may take only part: of 100 bytes it may accept 60, and the next round sends the
      // remaining 40.
      ssize_t w = ::write(fd, data, len);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = UpdateError{UpdateError::Kind::Transfer, std::strerror(errno)};
        return false;
      }
      if (w == 0) {
        error = UpdateError{UpdateError::Kind::Transfer, "failed to write whole buffer"};
        return false;
      }
      data += w;
      len -= static_cast<size_t>(w);
    }
    return true;
  }
};

size_t write_file(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t len = size * n;
  // No file is open before the first chunk, so the size check and the creation happen once.
  if (sink->fd < 0 && (!sink->announced_within_limit() || !sink->open_file())) return 0;
  if (sink->written + len > sink->limit) {
    sink->error =
        UpdateError{UpdateError::Kind::Transfer, "the update is more than the limit of " +
                                                     std::to_string(sink->limit) + " bytes"};
    return 0;
  }
  crypto_hash_sha256_update(&sink->hash, reinterpret_cast<const unsigned char*>(data), len);
  if (!sink->write_all(data, len)) return 0;
  sink->written += len;
  return len;
}

std::string hex_digest(crypto_hash_sha256_state& state) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  static_assert(sizeof digest == 32);
  crypto_hash_sha256_final(&state, digest);
  return digest_hex(digest);
}

UpdateResult<std::string> fetch_bytes(std::string_view url, const HttpOptions& options,
                                      std::uint64_t limit) {
  char errbuf[CURL_ERROR_SIZE] = {};
  Easy easy = make_easy(url, options, errbuf);
  if (!easy) return update_fail(UpdateError::Kind::Transfer, "cannot create an HTTP handle");
  MemorySink sink;
  sink.limit = limit;
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, write_memory);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(easy.get());
  if (sink.over)
    return update_fail(UpdateError::Kind::Transfer, "response body exceeds the size limit");
  if (code != CURLE_OK) return update_fail(UpdateError::Kind::Transfer, curl_message(code, errbuf));
  return std::move(sink.body);
}

UpdateResult<Download> download_to_file(std::string_view url, const std::filesystem::path& path,
                                        const HttpOptions& options, std::uint64_t limit) {
  char errbuf[CURL_ERROR_SIZE] = {};
  Easy easy = make_easy(url, options, errbuf);
  if (!easy) return update_fail(UpdateError::Kind::Transfer, "cannot create an HTTP handle");
  FileSink sink;
  sink.path = path;
  sink.easy = easy.get();
  sink.limit = limit;
  crypto_hash_sha256_init(&sink.hash);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, write_file);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(easy.get());
  auto failed = [&sink](UpdateError e) -> UpdateResult<Download> {
    sink.discard();
    return tl::unexpected(std::move(e));
  };
  // When write_file stops the transfer, libcurl reports just a write error; the sink's text says
  // why.
  if (sink.error) return failed(*sink.error);
  if (code != CURLE_OK) return failed({UpdateError::Kind::Transfer, curl_message(code, errbuf)});
  if (sink.fd < 0 && !sink.open_file()) return failed(*sink.error);  // empty body
  // Forces the data to disk and surfaces late write errors before success is reported.
  if (::fsync(sink.fd) != 0) return failed({UpdateError::Kind::Transfer, std::strerror(errno)});
  int fd = sink.fd;
  // Cleared first so that neither discard nor the destructor closes the descriptor a second time;
  // by then its number could belong to another file.
  sink.fd = -1;
  if (::close(fd) != 0) return failed({UpdateError::Kind::Transfer, std::strerror(errno)});
  return Download{hex_digest(sink.hash), sink.written};
}

// Lets decoding and hashing run without initialising libcurl. sodium_init may be called again
// after ensure_global_init has done so; it then changes nothing.
void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no safe way on without a working crypto library
  });
}

bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out) {
  ensure_sodium();
  // An upper bound, trimmed by the resize below: 56 characters reserve 45 bytes and decode to 42.
  out.assign(text.size() / 4 * 3 + 3, 0);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  // When given an end pointer, the decoder can stop at a foreign character and still return
  // success, so the stop position has to be checked.
  if (end != text.data() + text.size()) return false;
  out.resize(len);
  return true;
}

void blake2b_512(const unsigned char* data, std::size_t len, unsigned char out[64]) {
  ensure_sodium();
  static_assert(crypto_generichash_BYTES_MAX == 64);
  crypto_generichash(out, 64, data, len, nullptr, 0);
}

bool ed25519_verify(const unsigned char signature[64], const unsigned char* message,
                    std::size_t len, const unsigned char public_key[32]) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature, message, len, public_key) == 0;
}

// The caller must provide sha256_state_size bytes and call init, then update any number of times,
// then final; of the three, only init makes sure libsodium is ready.
void sha256_init(void* state) {
  ensure_sodium();
  crypto_hash_sha256_init(static_cast<crypto_hash_sha256_state*>(state));
}

void sha256_update(void* state, const unsigned char* data, std::size_t len) {
  crypto_hash_sha256_update(static_cast<crypto_hash_sha256_state*>(state), data, len);
}

void sha256_final(void* state, unsigned char out[32]) {
  crypto_hash_sha256_final(static_cast<crypto_hash_sha256_state*>(state), out);
}

// Initialised by position, so the order must match the members of NetApi.
constexpr NetApi kApi{
    kNetApiVersion,
    fetch_bytes,
    download_to_file,
    decode_base64,
    blake2b_512,
    ed25519_verify,
    sizeof(crypto_hash_sha256_state),
    sha256_init,
    sha256_update,
    sha256_final,
};

}  // namespace
}  // namespace velmora::update

// C linkage keeps the name unmangled, so dlsym finds it under kNetApiSymbol; the two spellings
// must stay equal. The table has static storage and stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const velmora::update::NetApi*
velmora_update_net_api() {
  return &velmora::update::kApi;
}
