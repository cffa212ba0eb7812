#pragma once
// Test fixtures for the updater: temporary directories, a minisign-format
// signer on libsodium, shell helpers and a loopback HTTPS server.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::update::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, std::string_view bytes);
std::string base64(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
// Runs `command` with /bin/sh; its exit status.
int run_shell(const std::string& command);

// Makes minisign signatures the way the minisign tool does, with knobs to
// produce the malformed variants.
class Signer {
 public:
  Signer();
  std::string public_key() const;  // 56 base64 characters
  struct Options {
    bool prehashed = true;
    std::string trusted_comment = "timestamp:1700000000\tfile:manifest.json";
  };
  std::string sign(std::string_view message, const Options& options) const;
  std::string sign(std::string_view message) const { return sign(message, Options{}); }

 private:
  std::array<unsigned char, 8> key_id_{};
  std::array<unsigned char, 32> pk_{};
  std::array<unsigned char, 64> sk_{};
};

// python3's http.server over TLS on 127.0.0.1 with a certificate made for the
// test. Serves files under root(); extra routes: /status/<code>, /big/<bytes>
// (chunked, no length), /sized/<bytes> (that length announced, then sent),
// /redirect-http (a redirect off https), /short (a promised length that never
// arrives). Ends itself after a minute if the test
// dies; otherwise the destructor ends it by its pid.
class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  bool ok() const { return pid_ > 0 && port_ > 0; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& root() const { return root_; }
  std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }

 private:
  TempDir dir_;
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace velmora::update::testing
