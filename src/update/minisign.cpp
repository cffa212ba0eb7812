/*
 * Checks a detached minisign signature against a list of public keys. The text is split and
 * decoded into fixed-size fields, then the keys are tried until one passes both the signature over
 * the message digest and the global signature over the trusted comment. Base64, hashing and curve
 * arithmetic go through the table from net_api, so a module that did not load makes every check
 * fail.
 */
#include "update/minisign.hpp"

#include <cstring>

#include "update/net_api.hpp"

namespace velmora::update {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  const NetApi* api = net_api();
  std::vector<std::uint8_t> out;
  if (!api || !api->decode_base64(text, out)) return std::nullopt;
  return out;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final LF leaves the text empty and ends the loop, so it adds no extra line.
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
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature.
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
  const NetApi* api = net_api();
  if (!api) return false;  // nothing can be verified: refuse
  auto key = decode_base64(key_b64);
  // A key is 42 bytes: 2 of algorithm, 8 of key id and 32 of Ed25519 key, which is why pk starts
  // at offset 10.
  if (!key || key->size() != 42 || (*key)[0] != 'E' || ((*key)[1] != 'd' && (*key)[1] != 'D'))
    return false;
  if (std::memcmp(sig.key_id.data(), key->data() + 2, 8) != 0) return false;
  if (sig.algorithm[1] != 'D') return false;  // legacy signatures are refused
  const unsigned char* pk = key->data() + 10;

  unsigned char digest[64];
  api->blake2b_512(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest);
  if (!api->ed25519_verify(sig.signature.data(), digest, sizeof digest, pk)) return false;

  // The global signature covers the raw signature bytes followed by the comment without its
  // prefix; this ties the comment to this very signature.
  std::vector<unsigned char> global_msg(sig.signature.begin(), sig.signature.end());
  global_msg.insert(global_msg.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  return api->ed25519_verify(sig.global_signature.data(), global_msg.data(), global_msg.size(), pk);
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
