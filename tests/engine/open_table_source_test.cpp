// Opening a table file: extension rule, first-line directive, byte-order
// marks, the UTF-8 decision on the 64 KiB sample, refusal of files that are
// not regular files, and the encoding probe.

#include <chrono>
#include <string>

#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/unicode.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;
using Kind = SourceEncoding::Kind;

// Compared in full with the error message, so rewording it in the checker breaks six rows of the
// table below.
constexpr std::string_view kNoExtension = "unsupported file: no extension to determine the format";

TEST(ExtensionRule, DecidesOnTheLastDotOfAPlainFileName) {
  // `path` is passed on exactly as written, and `error` holds the whole expected message rather
  // than a fragment.
  struct Case {
    const char* path;
    std::optional<std::string_view> error;  // nullopt: accepted
  };
  // A dot that starts the name does not begin an extension, so ".csv" has none, while in "..csv"
  // the last dot has another dot before it and leaves the extension ".csv". "name." does have a
  // dot to decide on, so it reports "." instead of a missing extension. Messages show the
  // extension in lower case: "notes.TXT" gives ".txt".
  const Case cases[] = {
      {"data.CSV", std::nullopt},
      {"/tmp/DATA.Tsv", std::nullopt},
      {"dir/x.csv/", std::nullopt},  // a trailing separator names the same file
      {"data.csv.gz", "unsupported file format: .gz"},
      {"notes.TXT", "unsupported file format: .txt"},
      {"name.", "unsupported file format: ."},
      {"README", kNoExtension},
      {".csv", kNoExtension},
      {"dir/..", kNoExtension},
      {"/", kNoExtension},
      {"", kNoExtension},
      {"bad.\xff\xfe", kNoExtension},  // not UTF-8
      {"..csv", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = check_table_extension(c.path);
    if (!c.error) {
      EXPECT_TRUE(r.has_value()) << c.path << ": " << (r ? "" : r.error().message);
    } else {
      // Must be an ASSERT: the two lines after it read `r.error()`, which exists only when the
      // check has failed.
      ASSERT_FALSE(r.has_value()) << c.path;
      EXPECT_EQ(r.error().message, *c.error) << c.path;
      EXPECT_EQ(r.error().kind, ErrorKind::Compute);
    }
  }
}

// The directive is "sep=" in any of the tested cases plus exactly one delimiter byte, closed by
// LF, CRLF or the end of the input.
TEST(SepDirective, OnlyAFiveByteSepLineDeclaresADelimiter) {
  struct Case {
    std::string line;
    bool declared;
    char delimiter;
  };
  // The delimiter is a raw byte, so \xa7 is accepted although it is not valid UTF-8 by itself. A
  // line-end byte does not count as one: "sep=\n" and "sep=\r\n" are plain data. A lone CR does
  // not close the line either, which is why "sep=;\r" is refused.
  const Case cases[] = {
      {"sep=;\r\n", true, ';'}, {"SEP=;\r\n", true, ';'}, {"Sep=;\n", true, ';'},
      {"sep=\t\n", true, '\t'}, {"sep=|", true, '|'},     {std::string("sep=\xa7\n"), true, '\xa7'},
      {"sep=;;\n", false, ','}, {"sep =;\n", false, ','}, {"sep=\n", false, ','},
      {"sep=\r\n", false, ','}, {"sep=,,\n", false, ','}, {"sep=;\r", false, ','},
      {"a,b\n", false, ','},    {"", false, ','},
  };
  for (const Case& c : cases) {
    SepDirective d = take_sep_directive(c.line);
    EXPECT_EQ(d.has_declared_delimiter, c.declared) << c.line;
    // Without a declaration the delimiter field still holds a comma, so the flag is what tells a
    // declared comma from the default.
    EXPECT_EQ(d.delimiter, c.delimiter) << c.line;
    // The accepted inputs hold nothing beyond the directive, so the remaining data is empty. A
    // refused line has to come back whole, because it is the table's first row.
    EXPECT_EQ(d.data, c.declared ? std::string() : c.line) << c.line;
  }
}

TEST(OpenTableSource, RefusesFilesThatAreNotRegularWithoutBlocking) {
  TempDir dir;
  // Every path in this test ends in .csv, so the extension cannot be the reason for a refusal.
  auto fifo = dir.path() / "pipe.csv";
  // Nobody opens the pipe for writing, and a plain blocking open for reading waits until somebody
  // does. A regression here therefore shows up as a hang, not as a failed expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto r = open_table_source(fifo, {});  // would block in open() or read() forever
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_NE(r.error().message.find("named pipe"), std::string::npos) << r.error().message;

  std::filesystem::create_directory(dir.path() / "folder.csv");
  r = open_table_source(dir.path() / "folder.csv", {});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find("directory"), std::string::npos) << r.error().message;

  // The link's own name looks like a table, so the refusal has to come from the type of the file
  // it points to.
  auto zero = dir.path() / "zero.csv";  // endless input
  std::filesystem::create_symlink("/dev/zero", zero);
  r = open_table_source(zero, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find("device"), std::string::npos) << r.error().message;

  // The missing file shares the Io kind with the pipe above, so the system's error text is what
  // tells the two apart.
  r = open_table_source(dir.path() / "missing.csv", {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_NE(r.error().message.find("No such file"), std::string::npos) << r.error().message;
}

TEST(OpenTableSource, EmptyFileIsUtf8AtEndWithNothingBuffered) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("empty.csv", ""));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->source_encoding().label(), "UTF-8");
  // The end is already known once the file has been opened, before any batch is asked for.
  EXPECT_TRUE(testing::state_of(*src).at_end);
  EXPECT_EQ(testing::buffered_text(*src), "");
  // Two layers are checked: the outer value says that reading did not fail, the empty inner one
  // says that there are no more rows.
  auto b = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(b->has_value());
}

TEST(OpenTableSource, ByteOrderMarksChooseTheDecodingAndAreDropped) {
  TempDir dir;
  // Covers characters of two, three and four bytes in UTF-8; 𝄞 is a surrogate pair in UTF-16.
  const std::string text = "naïve,€uro,𝄞\nä,ö,ü\n";
  struct Case {
    std::string bytes;
    Kind kind;
    std::string label;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + text, Kind::Utf8Bom, "UTF-8 BOM"},
      {"\xFF\xFE" + testing::encode_as(text, "UTF-16LE"), Kind::Utf16Le, "UTF-16 LE"},
      {"\xFE\xFF" + testing::encode_as(text, "UTF-16BE"), Kind::Utf16Be, "UTF-16 BE"},
  };
  for (const Case& c : cases) {
    auto src = testing::open_ok(dir.write("bom.csv", c.bytes));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->source_encoding().kind, c.kind);
    EXPECT_EQ(src->source_encoding().label(), c.label);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_EQ(all.batches.size(), 1u) << c.label;
    const frame::Table& t = all.batches[0];
    // A mark that was left in the text would become part of the first column name, so this
    // comparison also proves that it was dropped.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"naïve", "€uro", "𝄞"})) << c.label;
    EXPECT_EQ(testing::cell(t, 0, 2), "ü") << c.label;
  }
}

// UTF-16 of either byte order reads as the same table, with its mark or
// without: the NUL in every second byte tells it before any UTF-8 check
// (which such text passes) or guess. Larger than the sample, so the head
// and the rest are decoded alike.
TEST(OpenTableSource, Utf16ReadsTheSameTableWithAndWithoutAMark) {
  TempDir dir;
  // Each round adds two rows: 39 characters, or 78 bytes in UTF-16. With the 12-character header
  // that makes 117,012 units or 234,024 bytes, well past the 64 KiB sample.
  std::string text = "name,city,n\n";
  for (int i = 0; i < 3000; ++i)
    text += "Renée,Zürich,1\n\"José, Sr.\",København,2\n";
  ASSERT_GT(text.size() * 2, 65536u * 2);
  struct Case {
    const char* what;
    std::string bytes;
    Kind kind;
    std::string label;
  };
  const Case cases[] = {
      {"LE, mark", "\xFF\xFE" + testing::encode_as(text, "UTF-16LE"), Kind::Utf16Le, "UTF-16 LE"},
      {"BE, mark", "\xFE\xFF" + testing::encode_as(text, "UTF-16BE"), Kind::Utf16Be, "UTF-16 BE"},
      {"LE, no mark", testing::encode_as(text, "UTF-16LE"), Kind::Utf16Le, "UTF-16 LE"},
      {"BE, no mark", testing::encode_as(text, "UTF-16BE"), Kind::Utf16Be, "UTF-16 BE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = testing::open_ok(dir.write("u16.csv", c.bytes));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->source_encoding().kind, c.kind);
    EXPECT_EQ(src->source_encoding().label(), c.label);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_FALSE(all.batches.empty());
    EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"name", "city", "n"}));
    // 3000 rounds of two rows, header not counted. A line end lost where the sample meets the rest
    // of the file would change this number.
    ASSERT_EQ(all.rows(), 6000u);
    // The last row lies far beyond the sample, so it shows that the rest of the file is decoded in
    // the same byte order as the head. Its quoted comma must stay inside one cell.
    const frame::Table& last = all.batches.back();
    EXPECT_EQ(testing::cell(last, last.height() - 1, 0), "José, Sr.");
    EXPECT_EQ(testing::cell(last, last.height() - 1, 1), "København");
    // The digits must come out clean as well: a stray NUL or half a unit next to them would keep
    // the column from being read as integers.
    EXPECT_EQ(last.column(2).type(), frame::DataType::Int64);
  }
}

// Tables in scripts whose letters pair with no NUL byte in UTF-16 (only the
// line ends, delimiters, quotes and digits do), in both byte orders, with a
// mark and without: each reads as UTF-16 and every cell arrives whole.
TEST(OpenTableSource, Utf16TablesInAnyScriptAreReadWithOrWithoutAMark) {
  TempDir dir;
  using Rows = std::vector<std::vector<std::string>>;
  struct Text {
    const char* what;
    std::string text;
    Rows rows;  // header first
  };
  // The delimiters differ too: comma, semicolon and tab. No options are given, so each has to be
  // found in the decoded text.
  const Text texts[] = {
      {"Latin",
       "name,city\nRenée,Zürich\n\"José, Sr.\",København\n",
       {{"name", "city"}, {"Renée", "Zürich"}, {"José, Sr.", "København"}}},
      {"Cyrillic",
       "имя,город\nИван1,Москва\nОльга,\"Санкт-Петербург\"\n",
       {{"имя", "город"}, {"Иван1", "Москва"}, {"Ольга", "Санкт-Петербург"}}},
      {"Greek",
       "όνομα;πόλη\nΓιώργος;Αθήνα\nΕλένη;Θεσσαλονίκη\n",
       {{"όνομα", "πόλη"}, {"Γιώργος", "Αθήνα"}, {"Ελένη", "Θεσσαλονίκη"}}},
      {"CJK",
       "名前\t都市\n山田太郎\t東京都\n李小龍\t香港\n",
       {{"名前", "都市"}, {"山田太郎", "東京都"}, {"李小龍", "香港"}}},
  };
  // `mark` can be a plain C string because neither mark contains a NUL byte; the empty string
  // stands for a file without one.
  struct Form {
    const char* what;
    const char* encoding;
    const char* mark;
    Kind kind;
  };
  const Form forms[] = {
      {"LE, mark", "UTF-16LE", "\xFF\xFE", Kind::Utf16Le},
      {"BE, mark", "UTF-16BE", "\xFE\xFF", Kind::Utf16Be},
      {"LE, no mark", "UTF-16LE", "", Kind::Utf16Le},
      {"BE, no mark", "UTF-16BE", "", Kind::Utf16Be},
  };
  for (const Text& t : texts) {
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(t.what) + ", " + f.what);
      auto src = testing::open_ok(
          dir.write("u16.csv", std::string(f.mark) + testing::encode_as(t.text, f.encoding)));
      ASSERT_TRUE(src);
      EXPECT_EQ(src->source_encoding().kind, f.kind);
      auto all = testing::read_all(*src);
      ASSERT_FALSE(all.error) << all.error->message;
      ASSERT_EQ(all.batches.size(), 1u);
      Rows got = testing::rows_of(all);
      // `got` starts with data rows alone, so the names go in front to match the header-first
      // layout of `rows`.
      got.insert(got.begin(), all.batches[0].names());
      EXPECT_EQ(got, t.rows);
    }
  }
}

// A file that begins with its sep= line is never UTF-16, even when the
// declared delimiter is NUL and one-character fields put a NUL in nearly
// every second byte.
TEST(OpenTableSource, SepLineFileIsNeverUtf16) {
  TempDir dir;
  // A header a to l and 39 rows of one repeated digit, twelve fields each. Fields sit on even
  // offsets and separators on odd ones, so 11 of every 12 odd bytes are NUL, much like
  // little-endian UTF-16.
  std::string body;
  for (int r = 0; r < 40; ++r) {
    for (char c = 'a'; c < 'a' + 12; ++c) {
      body += static_cast<char>(r == 0 ? c : '0' + r % 10);
      body += c == 'a' + 11 ? '\n' : '\0';
    }
  }
  for (const char* line : {"sep=", "SEP="}) {
    SCOPED_TRACE(line);
    // The NUL is added as a counted string, since a literal converted from a C string would end
    // there.
    auto src = testing::open_ok(
        dir.write("nul.csv", std::string(line) + std::string(1, '\0') + "\n" + body));
    ASSERT_TRUE(src);
    // NUL is a valid UTF-8 byte, so once UTF-16 is ruled out the file counts as ordinary UTF-8.
    EXPECT_EQ(src->source_encoding().kind, Kind::Utf8);
    EXPECT_EQ(src->declared_delimiter(), '\0');
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_EQ(all.rows(), 39u);
    EXPECT_EQ(all.batches[0].width(), 12u);
    // The last row has r = 39, and 39 % 10 gives the digit 9; index 11 is the twelfth column.
    EXPECT_EQ(testing::cell(all.batches.back(), all.batches.back().height() - 1, 11), "9");
  }
}

TEST(BareUtf16, EveryOrNearlyEverySecondByteNul) {
  auto le = [](std::string_view ascii) { return testing::encode_as(ascii, "UTF-16LE"); };
  auto be = [](std::string_view ascii) { return testing::encode_as(ascii, "UTF-16BE"); };
  // One unit in twenty a CJK character: 95 % of the high bytes are NUL.
  std::string mostly_latin;
  for (int i = 0; i < 50; ++i)
    mostly_latin += "abcdefghijklmnopqrs東";
  // Two units in four have no NUL byte, and the text has no line end, delimiter, quote or digit,
  // unlike the CJK table below that is accepted.
  std::string half_cjk;
  for (int i = 0; i < 50; ++i)
    half_cjk += "ab東京";
  struct Case {
    const char* what;
    std::string bytes;
    BareUtf16 want;
  };
  // Cutting "a,b\n😀" to 10 bytes leaves four units and the high half of the pair, which is allowed
  // at the end; a low half without its partner is not. In "\0002" the octal escape stops after
  // three digits, giving a NUL and then '2'. In the last row the leading x puts the comma at byte
  // 6 and the NUL at byte 7, so the pair looks just like a little-endian comma.
  const Case cases[] = {
      {"LE", le("a,b\n1,2\n"), BareUtf16::LittleEndian},
      {"BE", be("a,b\n1,2\n"), BareUtf16::BigEndian},
      {"one unit", le("a"), BareUtf16::LittleEndian},
      {"nearly every second byte", le(mostly_latin), BareUtf16::LittleEndian},
      {"nearly every second byte, BE", be(mostly_latin), BareUtf16::BigEndian},
      {"half the units without NUL", le(half_cjk), BareUtf16::No},
      {"UTF-8 text", "a,b\n1,Zürich\n", BareUtf16::No},
      {"a NUL-delimited UTF-8 table", std::string("a\0b\n1\0002\n", 8), BareUtf16::No},
      {"NUL bytes only", std::string(64, '\0'), BareUtf16::No},
      {"a single byte", "a", BareUtf16::No},
      {"empty", "", BareUtf16::No},
      {"Cyrillic LE", le("имя,город\nИван1,Москва\n"), BareUtf16::LittleEndian},
      {"Cyrillic BE", be("имя,город\nИван1,Москва\n"), BareUtf16::BigEndian},
      {"Greek LE", le("όνομα;πόλη\nΓιώργος;Αθήνα\n"), BareUtf16::LittleEndian},
      {"CJK BE", be("名前\t都市\n山田\t東京\n"), BareUtf16::BigEndian},
      {"astral characters LE", le("😀,𝄞\n1,2\n"), BareUtf16::LittleEndian},
      {"a surrogate pair cut by the window's end", le("a,b\n😀").substr(0, 10),
       BareUtf16::LittleEndian},
      {"a lone low surrogate", le("a,b\n") + std::string("\x00\xDC", 2) + le("c\n"), BareUtf16::No},
      {"a control unit", le("a,b\n") + std::string("\x01\x00", 2) + le("c\n"), BareUtf16::No},
      {"begins with the bytes sep=",
       "sep=" + std::string(1, '\0') + "\na" + std::string(1, '\0') + "b\n", BareUtf16::No},
      {"begins with the bytes SEP=", "SEP=" + le(",a,b,c,d,e\n"), BareUtf16::No},
      {"a UTF-8 table with one NUL after a comma",
       "x" + std::string("a,b\n1,", 6) + std::string(1, '\0') + std::string(4000, 'z') + "\n",
       BareUtf16::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bare_utf16_order(c.bytes), c.want);
  }
  // Only the first 64 KiB count.
  EXPECT_EQ(bare_utf16_order(std::string(65536, 'y') + le(std::string(40000, 'x'))), BareUtf16::No);
  // 32,768 units of two bytes fill the 65,536-byte window exactly, so none of the y bytes that
  // follow may influence the answer.
  EXPECT_EQ(bare_utf16_order(le(std::string(32768, 'x')) + std::string(200000, 'y')),
            BareUtf16::LittleEndian);
}

TEST(OpenTableSource, MarkOnlyFileIsAnEmptyUtf8BomSource) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("bom.csv", "\xEF\xBB\xBF"));
  ASSERT_TRUE(src);
  // The mark decides the kind even with no text after it; a file of zero bytes reports plain UTF-8
  // instead.
  EXPECT_EQ(src->source_encoding().kind, Kind::Utf8Bom);
  EXPECT_EQ(testing::buffered_text(*src), "");
  auto b = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(b->has_value());
}

TEST(OpenTableSource, SepDirectiveIsRecognisedAfterAUtf8Mark) {
  TempDir dir;
  // The escape \xBF ends before the S because S is not a hex digit. The mark has to be removed
  // first, since the directive is recognised only at the very start of the text.
  auto src = testing::open_ok(dir.write("m.csv", "\xEF\xBB\xBFSEP=;\r\na;b\r\n1;2\r\n"));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->declared_delimiter(), ';');
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error);
  ASSERT_EQ(all.batches.size(), 1u);
  // The directive line must be gone from the data, otherwise it would supply the header in place
  // of a;b.
  EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"a", "b"}));
}

// UTF-16 text whose characters (astral ones take four bytes) fall across the
// file's read boundaries at every parity: the decoder must carry them over.
TEST(OpenTableSource, Utf16CharactersSplitAcrossReadsArriveWhole) {
  TempDir dir;
  std::string text = "id,word\n";
  // The growing row number changes the row length from 14 to 22 bytes, so read boundaries meet the
  // characters at shifting positions.
  for (int i = 0; i < 30000; ++i)
    text += std::to_string(i) + ",ж𝄞é\n";
  for (const char* enc : {"UTF-16LE", "UTF-16BE"}) {
    // Wrapped in a string_view so that the text is compared and not the two pointers.
    const std::string mark = std::string_view(enc) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
    LoadOptions small;
    small.first_chunk_bytes = 7001;  // odd targets make reads end inside code units
    small.chunk_bytes = 65521;
    auto src = testing::open_ok(dir.write("u16.csv", mark + testing::encode_as(text, enc)), small);
    ASSERT_TRUE(src);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    // Makes sure that the small chunk sizes really split the file, without which no character
    // would cross a boundary.
    EXPECT_GT(all.batches.size(), 3u);
    ASSERT_EQ(all.rows(), 30000u) << enc;
    // Counts across batches, so a failure names the row in the whole file and not just within its
    // batch.
    std::size_t row = 0;
    for (const auto& b : all.batches)
      for (std::size_t r = 0; r < b.height(); ++r, ++row)
        ASSERT_EQ(testing::cell(b, r, 1), "ж𝄞é") << enc << " row " << row;
  }
}

// A two- or three-byte character straddling byte 65536 of the sample: the
// sample is cut inside it, which must not make the file "not UTF-8".
TEST(OpenTableSource, CharacterCutByTheSampleEndStaysUtf8) {
  TempDir dir;
  for (std::string_view ch : {std::string_view("é"), std::string_view("€")}) {
    // `inside` is the number of the character's bytes that fall within the sample: 1 for é, 1 and
    // 2 for €.
    for (std::size_t inside = 1; inside < ch.size(); ++inside) {
      // For € with `inside` = 2 this is 65534: bytes 65534 and 65535 are in the sample, and the
      // third, at 65536, is outside.
      const std::size_t start = 65536 - inside;  // the character starts here
      std::string head = "name\n";
      while (head.size() < start)
        head += std::string(63, 'x') + "\n";
      // The loop adds 64 bytes at a time and overshoots, so the text is trimmed to the exact
      // offset. The last byte then becomes a line end, which gives the character a row of its own.
      head.resize(start);
      head.back() = '\n';
      std::string file = head + std::string(ch) + "\nend\n";
      // Guards the layout itself: if the character were off by a byte, the test could pass without
      // cutting anything.
      ASSERT_EQ(file.substr(start, ch.size()), ch);
      auto src = testing::open_ok(dir.write("cut.csv", file));
      ASSERT_TRUE(src);
      EXPECT_EQ(src->source_encoding().kind, Kind::Utf8) << ch << " cut after " << inside;
      auto all = testing::read_all(*src);
      ASSERT_FALSE(all.error) << all.error->message;
      const auto& last = all.batches.back();
      // The final row is "end", so the character is in the one before it.
      EXPECT_EQ(testing::cell(last, last.height() - 2, 0), ch);
    }
  }
}

TEST(OpenTableSource, IncompleteCharacterAtTheEndOfASmallFileIsNotUtf8) {
  TempDir dir;
  // \xC3 opens a two-byte character and the file stops there. Unlike a character cut by the
  // sample's end, no later byte can complete it, so the text is not UTF-8.
  auto src = testing::open_ok(dir.write("t.csv", "a\nx\xC3"));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->source_encoding().kind, Kind::Detected);
  // The decoded text is valid UTF-8 whatever the guess.
  EXPECT_TRUE(is_valid_utf8(testing::buffered_text(*src)));
}

TEST(OpenTableSource, LegacyBytesInTheSampleAreDecodedFromTheGuess) {
  TempDir dir;
  std::string text = "stadt,straße\n";
  // About 8 KB in all, so the legacy bytes lie within the 64 KiB sample and are seen while the
  // file is being opened.
  for (int i = 0; i < 200; ++i)
    text += "Zürich,Große Straße\nMünchen,Äußere Gasse\n";
  auto src = testing::open_ok(dir.write("latin.csv", testing::encode_as(text, "ISO-8859-1")));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->source_encoding().kind, Kind::Detected);
  // ISO-8859-1 and windows-1252 agree on every letter used here; they differ only in bytes 0x80 to
  // 0x9F.
  EXPECT_EQ(src->source_encoding().label(), "windows-1252");
  EXPECT_FALSE(testing::state_of(*src).probe_receiver);  // a decoding source needs no probe
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"stadt", "straße"}));
  EXPECT_EQ(testing::cell(all.batches[0], 1, 1), "Äußere Gasse");
}

TEST(OpenTableSource, ShiftJisSampleIsDetected) {
  TempDir dir;
  // Some second bytes in Shift_JIS lie in the ASCII range, so the text has to be decoded before it
  // is split into cells.
  std::string text = "都市,説明\n";
  for (int i = 0; i < 100; ++i)
    text += "東京,日本の首都です。人口はとても多いです。\n大阪,関西地方の中心的な都市です。\n";
  auto src = testing::open_ok(dir.write("sjis.csv", testing::encode_as(text, "Shift_JIS")));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->source_encoding().label(), "Shift_JIS");
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"都市", "説明"}));
  EXPECT_EQ(testing::cell(all.batches[0], 1, 0), "大阪");
}

// Runs the worker on the calling thread and returns what it sent. With nothing received the result
// is an empty answer too, so `status` is what separates "no encoding found" from "no answer".
ProbeAnswer run_probe(const std::filesystem::path& p, bool cancelled, RecvStatus* status) {
  auto [tx, rx] = make_unbounded_channel<ProbeAnswer>();
  auto cancel = std::make_shared<std::atomic<bool>>(cancelled);
  // The sender is moved in and ends with the call, so by the time of `try_recv` the channel holds
  // an answer or is closed, and no waiting is needed.
  encoding_probe_worker(std::move(tx), p, cancel);
  auto got = rx.try_recv();
  *status = got.status;
  return got.value ? *got.value : ProbeAnswer{};
}

TEST(EncodingProbe, JudgesTheFirstMebibyte) {
  TempDir dir;
  RecvStatus status;

  // Cyrillic UTF-8 whose 1 MiB window ends inside a character: still UTF-8.
  std::string cyr;
  while (cyr.size() < 1048576 + 100)
    cyr += "ж";
  // After the shift each ж starts on an odd offset, so the one at byte 1048575 has its first byte
  // inside the window and its second outside.
  cyr.insert(0, "x");  // odd offset: byte 1048576 is a continuation byte
  EXPECT_EQ(run_probe(dir.write("cyr.csv", cyr), false, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Value);

  // The 70,000 plain letters push the first legacy byte beyond the 64 KiB sample, a place that the
  // wider window of the probe still covers.
  std::string latin(70000, 'a');
  latin += "\n" + testing::encode_as("Grüße aus München, schöne Straße\n", "ISO-8859-1");
  EXPECT_EQ(run_probe(dir.write("l.csv", latin), false, &status), "windows-1252");

  EXPECT_EQ(run_probe(dir.path() / "gone.csv", false, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Value);  // an empty answer, not silence

  // Cancelled before its first read: nothing is sent, the channel just closes.
  run_probe(dir.write("c.csv", latin), true, &status);
  EXPECT_EQ(status, RecvStatus::Closed);
}

// Releasing a source stops its probe and joins it: nothing of the probe
// (here its copy of the cancel flag) outlives the source.
TEST(EncodingProbe, ReleasingTheSourceJoinsTheProbe) {
  TempDir dir;
  // 4 MiB is far more than the sample, so opening leaves unread data and a probe is started for
  // it.
  std::string big = "a,b\n";
  while (big.size() < 4 * 1048576)
    big += "1,2\n";
  // Thread timing varies, so each round may release the source at a different point of the probe's
  // work.
  for (int i = 0; i < 5; ++i) {
    auto src = testing::open_ok(dir.write("big.csv", big));
    ASSERT_TRUE(src);
    ASSERT_TRUE(testing::state_of(*src).probe_thread.joinable());
    // A weak pointer does not keep the flag alive. It expires once the last owner is gone, and the
    // worker's own copy is one of them, so a thread still running would show here.
    std::weak_ptr<std::atomic<bool>> flag = testing::state_of(*src).probe_cancel;
    src.reset();
    EXPECT_TRUE(flag.expired());
  }
}

TEST(ProbeThread, StopJoinsACooperatingBodyAndDetachesAStuckOneWithinItsBound) {
  // Both flags are shared and captured by value, so the body owns what it touches however long it
  // runs.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  ProbeThread p = ProbeThread::start(
      [cancel, ended] {
        while (!cancel->load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended->store(true);
      },
      cancel);
  // True means joined. Nothing else sets the flag, so the body can only leave its loop because
  // `stop` raised it.
  EXPECT_TRUE(p.stop());
  // Stored as the body's last act, so seeing it set right after `stop` confirms that the thread
  // had finished.
  EXPECT_TRUE(ended->load());
  EXPECT_FALSE(p.joinable());

  // Shared for a stronger reason here: the detached thread may still be reading it after the test
  // function has returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  // This body does not look at the flag handed to `start`, so raising that has no effect. After
  // the 20 ms bound `stop` gives up, detaches the thread and returns false.
  ProbeThread stuck = ProbeThread::start(
      [release] {
        while (!release->load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      std::make_shared<std::atomic<bool>>(false), std::chrono::milliseconds(20));
  EXPECT_FALSE(stuck.stop());
  // A detached thread no longer belongs to the object, so destroying `stuck` has nothing left to
  // wait for.
  EXPECT_FALSE(stuck.joinable());
  release->store(true);  // the detached thread ends on its own
}

}  // namespace
}  // namespace velmora::engine
