// A sep= line that declares a byte outside ASCII: the byte is the delimiter
// in the file's own encoding, so the decoded text splits on its character
// and every cell arrives as whole UTF-8.

#include "engine/wide_delimiter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;
using Rows = std::vector<std::vector<std::string>>;

Rows header_and_rows(const testing::ReadAll& all) {
  Rows rows = testing::rows_of(all);
  if (!all.batches.empty()) rows.insert(rows.begin(), all.batches[0].names());
  return rows;
}

TEST(WideDelimiter, FilesSplitOnTheDeclaredCharacterOfTheirEncoding) {
  TempDir dir;
  const std::string latin = "nom§garçon§prix\nFrançois§ça va§1\n\"a § b\"§\"x\"\"§\"§2\n";
  const Rows latin_rows = {
      {"nom", "garçon", "prix"}, {"François", "ça va", "1"}, {"a § b", "x\"§", "2"}};
  const std::string euro = "a€b€c\nçé€€1\n";
  auto crlf = [](std::string t) {
    for (std::size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 2))
      t.replace(i, 1, "\r\n");
    return t;
  };
  struct Case {
    const char* what;
    std::string bytes;
    char declared;
    Rows rows;
  };
  const Case cases[] = {
      {"§ in windows-1252", testing::encode_as("sep=§\n" + latin, "windows-1252"), '\xA7',
       latin_rows},
      {"§ in windows-1252, CR LF", testing::encode_as("SEP=§\r\n" + crlf(latin), "windows-1252"),
       '\xA7', latin_rows},
      {"§ in windows-1252, lone CR line ends",
       testing::encode_as("sep=§\rnom§n\r\"ç§\"§1\rça§2\r", "windows-1252"),
       '\xA7',
       {{"nom", "n"}, {"ç§", "1"}, {"ça", "2"}}},
      {"€ (0x80) in windows-1252",
       testing::encode_as("sep=€\n" + euro, "windows-1252"),
       '\x80',
       {{"a", "b", "c"}, {"çé", "", "1"}}},
      {"a windows-1252 line above UTF-8 text", "sep=\xA7\n" + latin, '\xA7', latin_rows},
      {"a windows-1252 line in a marked UTF-8 file", "\xEF\xBB\xBFsep=\xA7\n" + latin, '\xA7',
       latin_rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = testing::open_ok(dir.write("wide.csv", c.bytes));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->declared_delimiter(), c.declared);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    EXPECT_EQ(src->effective_delimiter(), c.declared);
    EXPECT_EQ(header_and_rows(all), c.rows);
  }
}

// Many batches and reads: the character is found in every piece the
// decoder hands on, and a quoted field keeps it wherever the read ends.
TEST(WideDelimiter, LargeFileKeepsItsColumnsInEveryBatch) {
  TempDir dir;
  std::string text = "sep=§\nville§façade§n\n";
  constexpr int kRows = 40000;
  for (int i = 0; i < kRows; ++i)
    text += "Besançon§\"reçu § " + std::to_string(i) + "\"§" + std::to_string(i) + "\n";
  auto src = testing::open_ok(dir.write("big.csv", testing::encode_as(text, "windows-1252")));
  ASSERT_TRUE(src);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  ASSERT_GT(all.batches.size(), 1u);
  EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"ville", "façade", "n"}));
  const Rows rows = testing::rows_of(all);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  for (std::size_t i = 0; i < rows.size(); i += 997) {
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], "Besançon");
    EXPECT_EQ(rows[i][1], "reçu § " + std::to_string(i));
    EXPECT_EQ(rows[i][2], std::to_string(i));
  }
}

TEST(WideDelimiter, DeclaredByteIsReadInTheFileEncoding) {
  struct Case {
    char byte;
    const char* encoding;
    std::string want;
  };
  const Case cases[] = {
      {'\xA7', "windows-1252", "§"},
      {'\x80', "windows-1252", "€"},
      {'\xE4', "KOI8-R", "Д"},
      {'\xA7', "Shift_JIS", "ｧ"},  // a half-width katakana, one byte there
      {'\xA7', "UTF-8", "§"},      // no character alone: its windows-1252 one
      {'\x82', "Shift_JIS", "‚"},  // a lead byte: likewise
      {'\xA7', "no such encoding", "§"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(declared_character(c.byte, c.encoding), c.want);
  }
}

// Text handed on in pieces: the quote state carries over, the character
// becomes the stand-in byte only where a delimiter byte would split.
TEST(WideDelimiter, RewritesOnlyWhereTheReaderSplits) {
  const std::string text = "a§\"b§c\"§d\n\"x\"\"§\"§y\nq\"§r\n\"z\"§w\r\"§\"§v\n";
  const std::string want =
      "a\x1F\"b§c\"\x1F"
      "d\n\"x\"\"§\"\x1Fy\nq\"\x1Fr\n\"z\"\x1Fw\r\"§\"\x1Fv\n";
  // Every cut between characters.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    WideDelimiter w('\xA7', "§");
    std::string buf = text;
    std::size_t n = w.rewrite(buf.data(), 0, cut);
    buf.erase(n, cut - n);  // the rewritten head, then the rest as it arrives
    n = w.rewrite(buf.data(), n, buf.size());
    buf.resize(n);
    EXPECT_EQ(buf, want);
  }
}

}  // namespace
}  // namespace velmora::engine
