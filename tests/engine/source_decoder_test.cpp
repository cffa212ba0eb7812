// Streaming decoding to UTF-8 and the mapping of detector answers to WHATWG
// encoding names.

#include <string>

#include <gtest/gtest.h>

#include "engine/charset.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

std::string decode_in_pieces(const std::string& encoding, std::string_view bytes, std::size_t step,
                             bool flush = true) {
  auto dec = TextDecoder::open(encoding);
  EXPECT_TRUE(dec.has_value()) << encoding;
  frame::PodVector<char> out;
  for (std::size_t i = 0; i < bytes.size(); i += step)
    decode_chunk(*dec, bytes.substr(i, step), out, false);
  if (flush) decode_chunk(*dec, {}, out, true);
  return std::string(out.data(), out.size());
}

TEST(DecodeChunk, CharactersSplitBetweenCallsAreCompleted) {
  const std::string full = "a,ж,€,𝄞,日本語,Straße\n";
  const std::string japanese = "a,ж,日本語,カタカナ,ｶﾀｶﾅ\n";  // what Shift_JIS and EUC-JP can hold
  struct Case {
    const char* enc;
    const std::string& text;
  };
  for (const Case& c : {Case{"UTF-16LE", full}, Case{"UTF-16BE", full}, Case{"Shift_JIS", japanese},
                        Case{"EUC-JP", japanese}, Case{"gb18030", full}, Case{"UTF-8", full}}) {
    const char* enc = c.enc;
    const std::string& text = c.text;
    const std::string bytes = testing::encode_as(text, enc);
    for (std::size_t step : {1u, 2u, 3u, 5u}) {
      EXPECT_EQ(decode_in_pieces(enc, bytes, step), text) << enc << " step " << step;
    }
  }
}

TEST(DecodeChunk, MalformedAndTruncatedInputBecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  // A lone low surrogate in UTF-16LE, then a final byte that starts a unit.
  EXPECT_EQ(decode_in_pieces("UTF-16LE",
                             std::string("a\0\x00\xDC"
                                         "b\0"
                                         "c",
                                         7),
                             1),
            "a" + fffd + "b" + fffd);
  // Without the flush the held-back byte produces nothing yet.
  EXPECT_EQ(decode_in_pieces("UTF-16LE", std::string("b\0c", 3), 1, false), "b");
  // ISO-8859-3 leaves 0xA5 unassigned; it must read as U+FFFD, not U+001A.
  EXPECT_EQ(decode_in_pieces("ISO-8859-3",
                             "\xA5"
                             "a",
                             1),
            fffd + "a");
  EXPECT_EQ(decode_in_pieces("Shift_JIS", "a\x81", 1), "a" + fffd);
  EXPECT_EQ(decode_in_pieces("UTF-8", "ok\xC3(\xF0\x9F", 1), "ok" + fffd + "(" + fffd);
}

TEST(DecodeChunk, UnknownEncodingIsAnError) {
  EXPECT_FALSE(TextDecoder::open("no-such-encoding-xyz").has_value());
}

TEST(WhatwgName, DetectorAnswersMapToDecoderNames) {
  struct Case {
    const char* detector;
    const char* whatwg;
  };
  const Case cases[] = {
      {"ISO-8859-1", "windows-1252"},
      {"ASCII", "windows-1252"},
      {"", "windows-1252"},
      {"WINDOWS-1252", "windows-1252"},
      {"WINDOWS-1251", "windows-1251"},
      {"ISO-8859-9", "windows-1254"},
      {"TIS-620", "windows-874"},
      {"SHIFT_JIS", "Shift_JIS"},
      {"EUC-JP", "EUC-JP"},
      {"BIG5", "Big5"},
      {"GB18030", "gb18030"},
      {"ISO-8859-2", "ISO-8859-2"},
      {"KOI8-R", "KOI8-R"},
      {"MAC-CYRILLIC", "x-mac-cyrillic"},
      {"IBM866", "IBM866"},
      {"UTF-8", "UTF-8"},
      {"NONSENSE-42", "windows-1252"},
  };
  for (const Case& c : cases) {
    const std::string name = whatwg_encoding_name(c.detector);
    EXPECT_EQ(name, c.whatwg) << c.detector;
    EXPECT_TRUE(TextDecoder::open(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace velmora::engine
