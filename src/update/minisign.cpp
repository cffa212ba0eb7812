#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace velmora::update {
namespace {

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no safe way on without a working crypto library
  });
}

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(len);
  return out;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view text) {
  std::vector<std::string_view> lines;
  while (lines.size() < 4 && !text.empty()) {
    auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  if (lines.size() < 2) return std::nullopt;
  auto sig = decode_base64(lines[1]);
  if (!sig || sig->size() != 74 || lines.size() < 4) return std::nullopt;
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return std::nullopt;
  if (!lines[2].starts_with(kTrustedPrefix)) return std::nullopt;
  if ((*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D')) return std::nullopt;

  MinisignSignature out;
  std::memcpy(out.algorithm.data(), sig->data(), 2);
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

bool verify_with_key(const MinisignSignature& sig, std::string_view key_b64,
                     std::string_view message) {
  ensure_sodium();
  auto key = decode_base64(key_b64);
  if (!key || key->size() != 42 || (*key)[0] != 'E' || ((*key)[1] != 'd' && (*key)[1] != 'D'))
    return false;
  if (std::memcmp(sig.key_id.data(), key->data() + 2, 8) != 0) return false;
  if (sig.algorithm[1] != 'D') return false;  // legacy signatures are refused
  const unsigned char* pk = key->data() + 10;

  unsigned char digest[crypto_generichash_BYTES_MAX];
  static_assert(crypto_generichash_BYTES_MAX == 64);
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), nullptr, 0);
  if (crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, pk) != 0)
    return false;

  std::vector<unsigned char> global_msg(sig.signature.begin(), sig.signature.end());
  global_msg.insert(global_msg.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  return crypto_sign_verify_detached(sig.global_signature.data(), global_msg.data(),
                                     global_msg.size(), pk) == 0;
}

bool verify_minisign(std::string_view signature_text, const std::vector<std::string>& keys,
                     std::string_view message) {
  auto sig = parse_minisign_signature(signature_text);
  if (!sig) return false;
  for (const auto& key : keys)
    if (verify_with_key(*sig, key, message)) return true;
  return false;
}

}  // namespace velmora::update
