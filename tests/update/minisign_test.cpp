/*
 * Tests verify_minisign, which takes a signature text, a list of base64 public keys and the
 * message. Signer supplies keys and valid signatures, and the tests then spoil one part at a time,
 * so that a refusal can be traced to that part. The last test exchanges signatures with the
 * minisign command in both directions and is skipped where the command is not installed.
 */
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace velmora::update {
namespace {

using testing::Signer;

const std::string kManifest = "{\"schema_version\": 1}\n";

TEST(Minisign, KeysAreTriedInOrderAndOnlyTrustedOnesVerify) {
  // The k2 signature passes only if verification goes on after the first key. The k3 signature is
  // well formed and fails only because its key is not in the list.
  Signer k1, k2, k3;
  std::vector<std::string> keys{k1.public_key(), k2.public_key()};
  EXPECT_TRUE(verify_minisign(k1.sign(kManifest), keys, kManifest));
  EXPECT_TRUE(verify_minisign(k2.sign(kManifest), keys, kManifest));
  EXPECT_FALSE(verify_minisign(k3.sign(kManifest), keys, kManifest));
  // An empty key slot (a build without keys) never verifies.
  EXPECT_FALSE(verify_minisign(k1.sign(kManifest), {"", ""}, kManifest));
}

TEST(Minisign, TamperingAndMalformedFilesFail) {
  Signer k;
  std::vector<std::string> keys{k.public_key()};
  std::string good = k.sign(kManifest);
  // Splits the text and drops the LF characters. The loop relies on the text ending in LF: without
  // one, find would return npos and lf + 1 would wrap round to 0.
  auto lines = [&] {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < good.size()) {
      size_t lf = good.find('\n', pos);
      out.push_back(good.substr(pos, lf - pos));
      pos = lf + 1;
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);

  // Accepted variants of the file layout.
  std::string crlf = lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n";
  EXPECT_TRUE(verify_minisign(crlf, keys, kManifest));
  EXPECT_TRUE(verify_minisign(good + "extra line\nmore\n", keys, kManifest));
  EXPECT_TRUE(verify_minisign(good.substr(0, good.size() - 1), keys, kManifest));  // no final LF

  // The last byte is the newline; turning it into a space keeps the length, so only the content
  // differs.
  std::string changed_manifest = kManifest;
  changed_manifest[changed_manifest.size() - 1] = ' ';
  std::string unpadded = lines[1];
  while (unpadded.back() == '=')
    unpadded.pop_back();

  // Each row keeps the rest of the text valid. The legacy signature is genuine but of the unhashed
  // kind, and an edited comment is covered only by the global signature. Cutting nine characters
  // leaves "omment:" as the prefix. Cutting four from the last line still leaves valid base64, but
  // for 61 bytes instead of 64.
  struct Case {
    const char* name;
    std::string sig;
    std::string message;
  } cases[] = {
      {"one changed manifest byte", good, changed_manifest},
      {"legacy signature", k.sign(kManifest, {.prehashed = false}), kManifest},
      {"trusted comment edited",
       lines[0] + "\n" + lines[1] + "\ntrusted comment: other\n" + lines[3] + "\n", kManifest},
      {"prefix missing",
       lines[0] + "\n" + lines[1] + "\n" + lines[2].substr(9) + "\n" + lines[3] + "\n", kManifest},
      {"three lines", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n", kManifest},
      {"unpadded base64", lines[0] + "\n" + unpadded + "\n" + lines[2] + "\n" + lines[3] + "\n",
       kManifest},
      {"global signature cut",
       lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3].substr(4) + "\n", kManifest},
      {"empty", "", kManifest},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(verify_minisign(c.sig, keys, c.message)) << c.name;
}

TEST(Minisign, WrongKeyIdFailsEvenWithTheRightKeyBytes) {
  Signer k;
  // Bytes 0 and 1 are the tag and bytes 2 to 9 the key id, so flipping a bit in byte 2 changes the
  // id and leaves the 32 key bytes intact. The signature still fits the key, and only the id
  // comparison can refuse it.
  auto raw = decode_base64(k.public_key());
  ASSERT_TRUE(raw && raw->size() == 42);
  (*raw)[2] ^= 1;
  std::string key(raw->begin(), raw->end());
  EXPECT_FALSE(verify_minisign(k.sign(kManifest), {testing::base64(key)}, kManifest));
}

// Interoperates with the real minisign tool: its keys and its signatures.
TEST(Minisign, VerifiesSignaturesMadeByTheMinisignTool) {
  if (testing::run_shell("command -v minisign >/dev/null") != 0)
    GTEST_SKIP() << "minisign not installed";
  testing::TempDir dir;
  auto p = [&](const char* n) { return (dir.path() / n).string(); };
  testing::write_file(p("m.json"), kManifest);
  // -W makes a key without a password, so the signing calls below need no input; they read from
  // /dev/null and cannot wait at a prompt.
  ASSERT_EQ(testing::run_shell("minisign -G -W -p '" + p("k.pub") + "' -s '" + p("k.key") +
                               "' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(testing::run_shell("minisign -S -s '" + p("k.key") + "' -m '" + p("m.json") + "' -x '" +
                               p("pre.sig") + "' >/dev/null 2>&1 </dev/null"),
            0);
  // -l asks for the legacy form, which signs the message without hashing it first. It has to fail
  // below even though its key is listed.
  ASSERT_EQ(testing::run_shell("minisign -S -l -s '" + p("k.key") + "' -m '" + p("m.json") +
                               "' -x '" + p("legacy.sig") + "' >/dev/null 2>&1 </dev/null"),
            0);
  std::string pub = testing::read_file(p("k.pub"));
  // The key file starts with a comment line, so the key is the text between the first and second
  // LF.
  std::string key_line = pub.substr(pub.find('\n') + 1);
  key_line = key_line.substr(0, key_line.find('\n'));
  ASSERT_EQ(key_line.size(), 56u);
  // The empty slot ahead of the real key has to be passed over, not end the search.
  EXPECT_TRUE(verify_minisign(testing::read_file(p("pre.sig")), {"", key_line}, kManifest));
  EXPECT_FALSE(verify_minisign(testing::read_file(p("legacy.sig")), {key_line}, kManifest));

  // And the tool accepts what the test signer makes, so the other tests mean something.
  Signer k;
  testing::write_file(p("ours.sig"), k.sign(kManifest));
  EXPECT_EQ(testing::run_shell("minisign -V -q -P '" + k.public_key() + "' -m '" + p("m.json") +
                               "' -x '" + p("ours.sig") + "' >/dev/null 2>&1"),
            0);
}

}  // namespace
}  // namespace velmora::update
