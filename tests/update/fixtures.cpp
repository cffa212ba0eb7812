/*
 * Provides what the updater tests share: scratch directories, file and digest helpers, a signer
 * that builds four-line signature texts, and a TLS server run as a python3 child process. The
 * server keeps its script, key, certificate, port file and served tree in one scratch directory,
 * and the script and certificate have to exist before the fork. The port comes back through a
 * file, because the child binds port 0 and learns its number only then. Signer calls sodium_init
 * before it draws its key pair and key id.
 */
#include "fixtures.hpp"

#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora::update::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the buffer has to be writable and holds the
  // real name only after the call.
  std::string tmpl = (fs::temp_directory_path() / "velmora-update-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Entries of a directory its owner cannot write cannot be deleted, so owner rights are added
  // back first, on the top directory only. The error_code overloads keep the destructor from
  // throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& p) {
  // A file that cannot be opened gives an empty string, the same result as an empty file.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string base64(std::string_view bytes) {
  // The encoded length counts the terminating NUL: 42 input bytes give 57, and the resize below
  // leaves 56 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // terminating NUL
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  return hex;
}

int run_shell(const std::string& command) {
  int status = std::system(command.c_str());
  // The exit status has a meaning only after a normal exit. A shell ended by a signal gives -1,
  // which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Signer::Signer() {
  if (sodium_init() < 0) throw std::runtime_error("sodium");
  crypto_sign_keypair(pk_.data(), sk_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

std::string Signer::public_key() const {
  // The raw key is 2 tag bytes, 8 key id bytes and 32 key bytes. These 42 bytes divide by three,
  // so the base64 text has no padding.
  std::string raw = "Ed";
  raw.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
  raw.append(reinterpret_cast<const char*>(pk_.data()), pk_.size());
  return base64(raw);
}

std::string Signer::sign(std::string_view message, const Options& options) const {
  unsigned char sig[64];
  // The prehashed form signs a 64-byte BLAKE2b digest of the message, the other form the message
  // itself.
  if (options.prehashed) {
    unsigned char digest[64];
    crypto_generichash(digest, 64, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    crypto_sign_detached(sig, nullptr, digest, 64, sk_.data());
  } else {
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk_.data());
  }
  // The tag tells a verifier which form was signed. Tag, key id and signature make 74 bytes, so
  // the base64 line has 100 characters and ends in one '='.
  std::string line2 = options.prehashed ? "ED" : "Ed";
  line2.append(reinterpret_cast<const char*>(key_id_.data()), 8);
  line2.append(reinterpret_cast<const char*>(sig), 64);
  // The second signature covers the 64 raw signature bytes followed by the comment text without
  // its "trusted comment: " prefix. Editing the comment or exchanging the first signature
  // therefore invalidates it.
  std::string global_msg(reinterpret_cast<const char*>(sig), 64);
  global_msg += options.trusted_comment;
  unsigned char global[64];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()),
                       global_msg.size(), sk_.data());
  return "untrusted comment: signature from test key\n" + base64(line2) +
         "\ntrusted comment: " + options.trusted_comment + "\n" +
         base64(std::string_view(reinterpret_cast<const char*>(global), 64)) + "\n";
}

namespace {

// HTTP/1.1 keeps connections open, so a reply needs a length or chunked framing, and /short closes
// the connection because its body ends early. /big/100000 goes out as chunks of 65536 and 34464
// bytes. The port is written under a temporary name and then renamed, so the polling parent cannot
// read a half-written number.
constexpr std::string_view kServerScript = R"PY(
import http.server, os, ssl, sys, threading
root, cert, key, portfile = sys.argv[1:5]
threading.Timer(120, os._exit, [0]).start()

class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass
    def reply(self, code, headers, body=b""):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        p = self.path
        port = self.server.server_address[1]
        if p.startswith("/status/"):
            body = b"error page"
            return self.reply(int(p.split("/")[2]), [("Content-Length", str(len(body)))], body)
        if p.startswith("/big/"):
            left = int(p.split("/")[2])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                while left > 0:
                    c = b"x" * min(left, 65536)
                    self.wfile.write(b"%x\r\n" % len(c) + c + b"\r\n")
                    left -= len(c)
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                pass
            return
        if p.startswith("/sized/"):
            left = int(p.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Length", str(left))
            self.end_headers()
            try:
                while left > 0:
                    c = b"x" * min(left, 65536)
                    self.wfile.write(c)
                    left -= len(c)
            except OSError:
                pass
            self.close_connection = True
            return
        if p == "/redirect-http":
            loc = "http://127.0.0.1:%d/releases/manifest.json" % port
            return self.reply(302, [("Location", loc), ("Content-Length", "0")])
        if p.startswith("/redirect/"):
            return self.reply(302, [("Location", p[len("/redirect"):]), ("Content-Length", "0")])
        if p == "/short":
            self.reply(200, [("Content-Length", "1000")], b"abc")
            self.close_connection = True
            return
        super().do_GET()

srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + ".tmp", portfile)
srv.serve_forever()
)PY";

}  // namespace

HttpsServer::HttpsServer() {
  root_ = dir_.path() / "www";
  fs::create_directories(root_ / "releases");
  const fs::path& d = dir_.path();
  write_file(d / "server.py", kServerScript);
  // -nodes leaves the key without a passphrase, so python can load it unattended. The
  // subjectAltName carries the IP address because clients match an address in the URL against it.
  // The certificate is self-signed, so ca_file() can hand out the same file as the CA.
  std::string gen =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      (d / "key.pem").string() + "' -out '" + (d / "cert.pem").string() + "' >/dev/null 2>&1";
  // Returning here leaves pid_ at -1 and port_ at 0, so ok() is false and the destructor has no
  // child to end.
  if (run_shell(gen) != 0) return;
  fs::path portfile = d / "port";
  pid_ = ::fork();
  // execl returns only when it fails. _exit then ends the child without running exit handlers or
  // flushing buffers copied from the test process.
  if (pid_ == 0) {
    ::execl("/usr/bin/python3", "python3", (d / "server.py").c_str(), root_.c_str(),
            (d / "cert.pem").c_str(), (d / "key.pem").c_str(), portfile.c_str(), nullptr);
    ::_exit(127);
  }
  // Waits at most 200 times 50 ms, ten seconds in all. If no port appears, ok() is false, but pid_
  // stays set and the destructor still ends the child.
  for (int i = 0; i < 200 && port_ == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::exists(portfile)) port_ = std::atoi(read_file(portfile).c_str());
  }
}

HttpsServer::~HttpsServer() {
  // The check matters because kill with -1 would signal every process the user may signal. Waiting
  // reaps the child before dir_, destroyed after this body, removes the files it serves.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace velmora::update::testing
