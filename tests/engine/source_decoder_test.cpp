// Streaming decoding to UTF-8 and the mapping of detector answers to WHATWG
// encoding names.

#include <string>
#include <thread>
#include <vector>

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

// The detector is kept per thread and reset between guesses: what it judged
// before must not change a guess, in any order.
TEST(GuessEncoding, EarlierGuessesOnTheThreadDoNotChangeTheAnswer) {
  const std::vector<std::string> samples = {
      "\x96\xBC\x91\x4F\x2C\x92\x6C\x92\x69\x0A\x93\x8C\x8B\x9E\x2C\x90\xE7\x89\x7E\x0A\x91\xE5"
      "\x8D\xE3\x2C\x93\xF1\x90\xE7\x89\x7E\x0A",  // Shift_JIS
      "\xCC\xBE\xC1\xB0\x2C\xC3\xCD\xC3\xCA\x0A\xC5\xEC\xB5\xFE\x2C\xC0\xE9\xB1\xDF\x0A\xC2\xE7"
      "\xBA\xE5\x2C\xC6\xF3\xC0\xE9\xB1\xDF\x0A",  // EUC-JP
      "\xE8\xEC\xFF\x2C\xE3\xEE\xF0\xEE\xE4\x0A\xC8\xE2\xE0\xED\x2C\xCC\xEE\xF1\xEA\xE2\xE0\x0A"
      "\xCF\xB8\xF2\xF0\x2C\xCA\xE0\xE7\xE0\xED\xFC\x0A",  // windows-1251
      "\xC9\xCD\xD1\x2C\xC7\xCF\xD2\xCF\xC4\x0A\xE9\xD7\xC1\xCE\x2C\xED\xCF\xD3\xCB\xD7\xC1\x0A"
      "\xF0\xA3\xD4\xD2\x2C\xEB\xC1\xDA\xC1\xCE\xD8\x0A",  // KOI8-R
      "caf\xE9,prix\nth\xE9,3\x80\ncr\xE8me,4\x80\n",      // windows-1252
      "plain,ascii\n1,2\n",
      "",
  };
  // Each on a thread of its own: a detector that never judged anything.
  std::vector<std::string> fresh(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    std::thread([&, i] { fresh[i] = guess_encoding(samples[i]); }).join();
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t n = 0; n < samples.size(); ++n) {
      const std::size_t i = pass == 0 ? n : samples.size() - 1 - n;
      EXPECT_EQ(guess_encoding(samples[i]), fresh[i]) << i;
    }
  }
  EXPECT_EQ(fresh[0], "Shift_JIS");
}

}  // namespace
}  // namespace velmora::engine
