// The session text: the exact pretty layout, round trips of every record,
// and what the reader accepts and rejects.

#include "session/session_text.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/unicode.hpp"
#include "session_fixture.hpp"

namespace velmora::session {
namespace {

using testing::full_tab;
using testing::ref;

// Written by hand from the layout rules; the writer must reproduce it byte
// for byte (no line break after the final parenthesis).
constexpr std::string_view kFullText = R"ron((
    version: 7,
    tabs: [
        (
            path: "/data/sales \"q1\".csv",
            sorts: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    dir: Desc,
                    enabled: true,
                ),
                (
                    col: (
                        name: "id",
                        ordinal: 1,
                    ),
                    dir: Asc,
                    enabled: false,
                ),
            ],
            filters: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    op: Between,
                    value: Range(10.0, 20.5),
                    enabled: true,
                ),
                (
                    col: (
                        name: "Name",
                        ordinal: 0,
                    ),
                    op: Contains,
                    value: Str("a\tb\'"),
                    enabled: false,
                ),
                (
                    col: (
                        name: "Qty",
                        ordinal: 0,
                    ),
                    op: Gt,
                    value: Num(100000000000000000000.0),
                    enabled: true,
                ),
                (
                    col: (
                        name: "Note",
                        ordinal: 0,
                    ),
                    op: IsNull,
                    value: None,
                    enabled: true,
                ),
            ],
            group_by: [
                (
                    col: (
                        name: "Region",
                        ordinal: 0,
                    ),
                    enabled: true,
                ),
            ],
            collapsed: [
                [
                    "East",
                ],
                [
                    "East",
                    "x",
                ],
            ],
            heat: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    mode: Linear,
                    color: Viridis,
                    min: Some(0.0),
                    max: None,
                    mid: None,
                    custom_min: (33, 102, 172),
                    custom_mid: (247, 247, 247),
                    custom_max: (178, 24, 43),
                    rows: Some((0, 49)),
                ),
            ],
            hidden_cols: [
                (
                    name: "id",
                    ordinal: 0,
                ),
            ],
            col_order: [
                (
                    name: "id",
                    ordinal: 0,
                ),
                (
                    name: "Price",
                    ordinal: 0,
                ),
            ],
            wrap_cols: [
                (
                    col: (
                        name: "Note",
                        ordinal: 0,
                    ),
                    on: true,
                ),
            ],
            col_widths: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    ch: 14.5,
                    source: Fit(
                        at_stat: 23,
                    ),
                ),
                (
                    col: (
                        name: "Note",
                        ordinal: 0,
                    ),
                    ch: 12.0,
                    source: Manual,
                ),
            ],
            row_lines: 255,
            uniform_height: true,
            viewport_top_row: 1234,
            search: (
                open: true,
                mode: Goto,
                query: "a\\b",
                case_sensitive: false,
                regex: true,
                by_row: false,
                scope: [
                    (
                        name: "Name",
                        ordinal: 0,
                    ),
                ],
                goto_input: "12",
            ),
            size: Some(512),
            mtime: None,
            col_agg_group: [
                (
                    col: (
                        name: "Amount",
                        ordinal: 0,
                    ),
                    group: Custom([
                        Sum,
                        Median,
                    ]),
                ),
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    group: Preset(DataQuality),
                ),
            ],
            col_type: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    kind: Number((
                        radix: 44,
                        group: Some(46),
                    )),
                ),
                (
                    col: (
                        name: "Code",
                        ordinal: 0,
                    ),
                    kind: Text,
                ),
            ],
        ),
    ],
    active: 0,
))ron";

// Sets nothing but the tabs, so the rest of the expected text comes from defaults: version 7 and
// active 0.
Session full_session() {
  Session s;
  s.tabs = {full_tab()};
  return s;
}

// `text` with `from` replaced by `to`; `from` must occur exactly once so that
// each case changes what it says it changes.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  // A fatal assertion cannot stand here, because gtest's ASSERT macros need a function that
  // returns void. The failure is recorded instead, and the next line returns the text unedited,
  // since replace() called with npos as its position would throw.
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  // The second search starts one character past the first match, so overlapping matches count too.
  // A duplicate fails the test, but the first match is still replaced and the case runs on.
  // Callers therefore pass enough neighbouring text to be unique: "enabled: true," alone stands in
  // several records.
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "ambiguous: " << from;
  text.replace(at, from.size(), to);
  return text;
}

// Builds a double from its exact bit pattern, used for a NaN whose sign bit is set. memcpy is the
// defined way to do it; reading the integer through a double pointer would break the aliasing
// rules.
double bits_f64(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Each direction is checked against the fixed text and not only against the other. A mistake
// shared by writer and reader would survive a plain round trip, but it cannot match kFullText as
// well.
TEST(SessionText, FullTabIsWrittenByteForByteAndReadsBack) {
  EXPECT_EQ(write_session_text(full_session()), kFullText);
  auto back = read_session_text(kFullText);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, full_session());
}

// An empty list stays on one line as [], while a list with elements puts each of them on its own
// line. An unset optional is written as None and is not left out.
TEST(SessionText, EmptySessionAndEmptyTab) {
  EXPECT_EQ(write_session_text(Session{}), "(\n    version: 7,\n    tabs: [],\n    active: 0,\n)");
  Session s;
  s.tabs = {SessionTab{}};
  std::string text = write_session_text(s);
  // Each fragment is searched for anywhere in the text, so this loop does not check order or
  // nesting; the byte-for-byte test does. Reading back and comparing below covers the fields that
  // have no fragment here.
  for (std::string_view field :
       {"sorts: [],", "filters: [],", "group_by: [],", "collapsed: [],", "heat: [],",
        "hidden_cols: [],", "col_order: [],", "wrap_cols: [],", "col_widths: [],", "scope: [],",
        "query: \"\",", "goto_input: \"\",", "size: None,", "mtime: None,", "col_agg_group: [],",
        "col_type: [],"})
    EXPECT_NE(text.find(field), std::string::npos) << field;
  auto back = read_session_text(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

// Scalars at their edges: floats in positional notation, the non-finite
// words, texts with escapes and characters that must be escaped, widths
// written as 32-bit floats.
TEST(SessionText, ScalarsRoundTripExactly) {
  // Local to this test. The tables further down use another Case, declared at namespace scope.
  struct Case {
    double value;
    std::string_view text;
  };
  // Whole numbers keep a ".0", and no exponent is ever expected. The double nearest 1e23 is really
  // 99999999999999991611392; the expected text is the shortest run of digits that reads back as
  // the same double, padded with zeros. The last row sets the sign, all exponent bits and the top
  // fraction bit, which makes a negative NaN.
  const Case cases[] = {
      {12, "Num(12.0)"},
      {0.1, "Num(0.1)"},
      {1e-7, "Num(0.0000001)"},
      {1e23, "Num(100000000000000000000000.0)"},
      {-0.0, "Num(-0.0)"},
      {std::numeric_limits<double>::infinity(), "Num(inf)"},
      {-std::numeric_limits<double>::infinity(), "Num(-inf)"},
      {std::numeric_limits<double>::quiet_NaN(), "Num(NaN)"},
      {bits_f64(0xFFF8000000000000ull), "Num(-NaN)"},
  };
  for (const Case& c : cases) {
    Session s;
    SessionTab t;
    t.filters = {{ref("x"), SessionFilterOp::Eq, {c.value}, true}};
    s.tabs = {t};
    std::string text = write_session_text(s);
    // The closing parenthesis is part of the expected text, so surplus digits are caught: 0.1
    // written as 0.10000000000000001 would read back equal but fail here.
    EXPECT_NE(text.find(c.text), std::string::npos) << c.text << "\n" << text;
    auto back = read_session_text(text);
    ASSERT_TRUE(back) << back.error().message;
    // The NaN rows need a session equality under which a NaN matches a NaN. With plain double
    // comparison they would fail even after a perfect round trip.
    EXPECT_EQ(*back, s) << c.text;
  }

  Session s;
  SessionTab t;
  t.path = "/tmp/ü/日本 \"x\"\\y'";
  t.search.query = "line\nbreak \"q\" \xC2\xA0 e\xCC\x81";  // NBSP and a combining accent
  t.collapsed = {{""}, {"a", "b\r\t\0c"}};
  // Both widths are chosen so that 32-bit and 64-bit formatting differ. Widened to double, 0.1f
  // would print as 0.10000000149011612. The float nearest the second width is 1342177280000000000,
  // and eight digits are enough to name it, which gives the 1342177300000000000.0 expected below.
  t.col_widths = {{ref(""), 0.1f, SessionWidthSource::Minimum, 0},
                  {ref("w"), 1342177300000000000.0f, SessionWidthSource::Manual, 0}};
  s.tabs = {t};
  std::string text = write_session_text(s);
  // The two invisible or combining characters must come out as code point escapes: bytes C2 A0 are
  // U+00A0 and bytes CC 81 are U+0301. The plain "e" before the accent stays as it is, so the
  // accent is escaped on its own.
  EXPECT_NE(text.find(R"(query: "line\nbreak \"q\" \u{a0} e\u{301}",)"), std::string::npos) << text;
  EXPECT_NE(text.find("ch: 0.1,"), std::string::npos);
  EXPECT_NE(text.find("ch: 1342177300000000000.0,"), std::string::npos);
  auto back = read_session_text(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

// A path that is not valid UTF-8 has no text form. It used to abandon the
// whole save, so one such tab kept every other tab from being saved for as
// long as it was open; now only that tab is left out, and `active` still
// names the same saved tab.
TEST(SessionText, TabWithInvalidUtf8IsLeftOutAlone) {
  Session s;
  SessionTab bad;
  // E9 would open a three-byte UTF-8 sequence, but a full stop follows it where a continuation
  // byte has to be, so the path is invalid.
  bad.path = "/data/caf\xE9.csv";  // Latin-1
  SessionTab a;
  a.path = "/data/a.csv";
  SessionTab b;
  b.path = "/data/b.csv";
  // The bad tab stands between two good ones, so that leaving it out shifts the index of a tab
  // after it while the tab before it keeps its place.
  s.tabs = {a, bad, b};
  s.active = 2;
  auto back = read_session_text(write_session_text(s));
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_EQ(back->tabs.size(), 2u);
  EXPECT_EQ(back->tabs[0].path, "/data/a.csv");
  EXPECT_EQ(back->tabs[1].path, "/data/b.csv");
  // `active` was 2, naming b. One tab before b was left out, so the saved index must drop by one;
  // writing 2 unchanged would point past the two saved tabs.
  EXPECT_EQ(back->active, 1u);

  s.active = 1;  // the left-out tab was active: the first saved one is
  back = read_session_text(write_session_text(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->active, 0u);
}

// Texts a file gave (column names, cell values, queries) need not be valid
// UTF-8; each is written as a byte string and reads back byte for byte, so
// the tab keeps its place and its view. The written text stays UTF-8.
TEST(SessionText, TextsThatAreNotUtf8ReadBackExactly) {
  struct Case {
    const char* what;
    std::string text;
  };
  // E7 opens a three-byte sequence and C3 a two-byte one, but neither is followed by a
  // continuation byte; A7 is a continuation byte with no lead. When adding rows, remember that a
  // hex escape in a C++ literal swallows every hex digit after it, so "\xE7" may be followed
  // directly by "o" but not by "a" to "f".
  const Case cases[] = {
      {"a Latin-1 letter", "gar\xE7on"},
      {"a lead byte cut from its character", "gar\xC3"},
      {"a lone continuation byte", "\xA7"},
      {"bytes no UTF-8 has, quote and backslash", "\xFF\xFE\"q\\"},
  };
  for (const Case& c : cases) {
    // All rows fail at the same lines of the loop body, so the label is attached to each failure
    // to tell which text was in use.
    SCOPED_TRACE(c.what);
    // The path is left alone on purpose: a tab whose path is not UTF-8 is dropped from the save,
    // and the tab count below would then be 0. The bad text goes into the other places that hold
    // names, values or queries.
    SessionTab t = full_tab();
    t.sorts[0].col = ref(c.text);
    // Filter 1 is the Contains filter, so its operand stays a string and only the bytes in it
    // change. Its column below gets ordinal 1 to show that the number survives next to a name in
    // byte form.
    t.filters[1].value = {c.text};
    t.filters[1].col = ref(c.text, 1);
    t.collapsed = {{c.text, "x"}};
    t.hidden_cols = {ref(c.text)};
    t.col_widths[0].col = ref(c.text);
    t.search.query = c.text;
    t.search.goto_input = c.text;
    t.search.scope = {ref(c.text)};
    Session s;
    s.tabs = {t};
    const std::string text = write_session_text(s);
    // One raw E7 byte copied into the output would make the whole text invalid, so the byte
    // strings have to carry such bytes as escapes.
    EXPECT_TRUE(is_valid_utf8(text));
    auto back = read_session_text(text);
    ASSERT_TRUE(back) << back.error().message;
    // Must be fatal, since the next line indexes the first tab.
    ASSERT_EQ(back->tabs.size(), 1u);
    EXPECT_EQ(back->tabs[0], t);
  }
}

// One replacement of `from` by `to`. The constructor takes views, so literals, the constants below
// and texts built at run time all fit, and it copies them, so an Edit does not depend on how long
// its source lives.
struct Edit {
  Edit(std::string_view f, std::string_view t) : from(f), to(t) {}
  std::string from;
  std::string to;
};

// Each row edits the full text once; the whole text must then read (accept)
// or fail (reject).
struct Case {
  // Printed when the row's outcome differs from `accepted`; it has no effect on the check.
  std::string_view what;
  // Several edits are needed where one form touches two places, such as an extension header at the
  // top together with the field that relies on it.
  std::vector<Edit> edits;
  bool accepted;
};

// Every row starts from a fresh copy of kFullText, so rows cannot affect one another, and EXPECT
// lets the rest run after a failure. Only acceptance is judged here; what the reader makes of the
// values is checked in ReadValuesOfOmittedAndAlternativeForms.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string text(kFullText);
    // Edits apply in order, each to the result of the one before. An earlier edit must therefore
    // neither remove nor repeat the text that a later one looks for.
    for (const Edit& e : c.edits)
      text = replaced(text, e.from, e.to);
    auto r = read_session_text(text);
    // The error is asked for only when the read failed, and it shows why a row that should be
    // accepted was not.
    EXPECT_EQ(r.has_value(), c.accepted) << c.what << (r ? "" : ": " + r.error().message);
  }
}

// Reaches back to the "tabs" line because an opening parenthesis alone occurs many times, and
// replaced() needs a single match.
constexpr std::string_view kTabOpen = "    tabs: [\n        (\n";
// Ends with the parenthesis that closes the session, so a row can put text behind the whole
// record. The field before it makes the match unique.
constexpr std::string_view kLastField = "active: 0,\n)";

// A record may carry its name or none, but a wrong name fails. Unknown fields are skipped whatever
// they hold, while a known field that is repeated fails, and so does a missing one unless it is
// optional, like size and mtime. In the "col_typo" row the unknown name alone would be skipped;
// the rejection comes from col_type being absent.
TEST(SessionText, FileLevelAcceptance) {
  // Integers are held to the width of their field: 4294967296 is 2^32, one more than version can
  // hold, and 256 is one too many for row_lines. Hexadecimal and a type suffix are only other
  // spellings, so 0x7u32 is 7. An `active` of 99 with a single tab is accepted, so a successful
  // read does not prove that the index is in range. Extensions count only when the header enables
  // them, and an unknown one fails the text.
  check_cases({
      {"record names where records stand",
       {{"(\n    version", "Session(\n    version"},
        {kTabOpen, "    tabs: [\n        SessionTab(\n"}},
       true},
      {"another record's name on a tab",
       {{kTabOpen, "    tabs: [\n        SessionSort(\n"}},
       false},
      {"a wrong name on the session", {{"(\n    version", "Prefs(\n    version"}}, false},
      {"trailing line break and comments",
       {{kLastField, "active: 0,\n) // saved\n/* end */\n"}},
       true},
      {"text after the record", {{kLastField, "active: 0,\n) x"}}, false},
      {"a second record", {{kLastField, "active: 0,\n)()"}}, false},
      {"comments between tokens", {{"version: 7,", "version /* v */ : 7, // seven"}}, true},
      {"nested block comments", {{"version: 7,", "/* a /* b */ c */ version: 7,"}}, true},
      {"unterminated block comment", {{kLastField, "active: 0,\n) /* open"}}, false},
      {"a byte order mark", {{"(\n    version", "\xEF\xBB\xBF(\n    version"}}, false},
      {"version as hexadecimal with a suffix", {{"version: 7,", "version: 0x7u32,"}}, true},
      {"version beyond 32 bits", {{"version: 7,", "version: 4294967296,"}}, false},
      {"active outside the tabs", {{"active: 0,", "active: 99,"}}, true},
      {"active missing", {{"    active: 0,\n", ""}}, false},
      {"an unknown session field",
       {{"version: 7,", "version: 7, written_by: (1, [\"x\"], {1: 'c'}),"}},
       true},
      {"version twice", {{"version: 7,", "version: 7, version: 7,"}}, false},
      {"size and mtime missing", {{"size: Some(512),", ""}, {"mtime: None,", ""}}, true},
      {"col_type missing", {{"            col_type: [\n", "            col_typo: [\n"}}, false},
      {"an extra tab field with a list of numbers",
       {{"row_lines: 255,", "row_lines: 255, note: [1, 2, 3],"}},
       true},
      {"a tab field twice", {{"row_lines: 255,", "row_lines: 255, row_lines: 1,"}}, false},
      {"row_lines 256", {{"row_lines: 255,", "row_lines: 256,"}}, false},
      {"row_lines negative", {{"row_lines: 255,", "row_lines: -1,"}}, false},
      {"row_lines as a float", {{"row_lines: 255,", "row_lines: 1.0,"}}, false},
      {"uniform_height as a number", {{"uniform_height: true,", "uniform_height: 1,"}}, false},
      {"implicit Some when enabled",
       {{"(\n    version", "#![enable(implicit_some)]\n(\n    version"},
        {"size: Some(512),", "size: 512,"}},
       true},
      {"bare value without the extension", {{"size: Some(512),", "size: 512,"}}, false},
      {"an unknown extension",
       {{"(\n    version", "#![enable(big_numbers)]\n(\n    version"}},
       false},
      {"explicit names required but missing",
       {{"(\n    version", "#![enable(explicit_struct_names)]\nSession(\n    version"}},
       false},
      {"a raw string path",
       {{R"(path: "/data/sales \"q1\".csv",)", R"##(path: r#"/data/sales "q1".csv"#,)##"}},
       true},
      {"an unknown escape", {{R"(path: "/data/sales \"q1\".csv",)", R"(path: "\b",)"}}, false},
      {"deep nesting in an unknown field",
       {{"row_lines: 255,",
         "row_lines: 255, deep: " + std::string(300, '[') + std::string(300, ']') + ","}},
       false},
  });
}

// The reader checks the shape of a rule, not its sense. A reversed range and an operator with an
// operand of another kind are accepted, while a wrong number of operands, a missing `enabled`,
// `on` or `ordinal`, or a variant name in the wrong case is rejected.
TEST(SessionText, RuleRecordAcceptance) {
  // Many edits carry neighbouring lines with their exact indentation to stay unique, so a change
  // to the layout of kFullText has to be repeated in them. "+2_0.5f64" spells 20.5 with a plus
  // sign, a digit separator and a type suffix. None as a filter value names a kind of operand and
  // is not an empty optional, which is why Some(1.0) is refused there.
  check_cases({
      {"Range with one number", {{"Range(10.0, 20.5)", "Range(1.0)"}}, false},
      {"Range empty", {{"Range(10.0, 20.5)", "Range()"}}, false},
      {"Range with three numbers", {{"Range(10.0, 20.5)", "Range(1.0, 2.0, 3.0)"}}, false},
      {"Range with a trailing comma", {{"Range(10.0, 20.5)", "Range(1.0, 2.0,)"}}, true},
      {"Range reversed", {{"Range(10.0, 20.5)", "Range(5.0, 1.0)"}}, true},
      {"Num with an exponent and an integer",
       {{"Num(100000000000000000000.0)", "Num(1e20)"},
        {"Range(10.0, 20.5)", "Range(10, +2_0.5f64)"}},
       true},
      {"Num without parentheses", {{"Num(100000000000000000000.0)", "Num"}}, false},
      {"Num(inf) and Num(-NaN)",
       {{"Num(100000000000000000000.0)", "Num(-NaN)"}, {"Range(10.0, 20.5)", "Range(-inf, +inf)"}},
       true},
      {"misspelt infinity", {{"Num(100000000000000000000.0)", "Num(Inf)"}}, false},
      {"operator and operand of unfitting kinds",
       {{"op: Gt,", "op: Contains,"}, {"op: IsNull,", "op: Lt,"}},
       true},
      {"value None()", {{"value: None,", "value: None()"}}, false},
      {"value Some", {{"value: None,", "value: Some(1.0),"}}, false},
      {"dir lower case", {{"dir: Desc,", "dir: asc,"}}, false},
      {"dir as a string", {{"dir: Desc,", "dir: \"Desc\","}}, false},
      {"op unknown", {{"op: Gt,", "op: equals,"}}, false},
      {"a sort without enabled",
       {{"dir: Asc,\n                    enabled: false,", "dir: Asc,"}},
       false},
      {"a wrap without on", {{"on: true,", ""}}, false},
      {"fields in another order",
       {{"dir: Desc,\n                    enabled: true,",
         "enabled: true,\n                    dir: Desc,"}},
       true},
      {"an unknown field in a group",
       {{"name: \"Region\",", "name: \"Region\", note: \"x\","}},
       true},
      {"col twice in a group",
       {{"                    enabled: true,\n                ),\n            ],\n            "
         "collapsed",
         "                    col: (name: \"R\", ordinal: 0),\n                    enabled: true,\n"
         "                ),\n            ],\n            collapsed"}},
       false},
      {"a named filter",
       {{"            filters: [\n                (",
         "            filters: [\n                SessionFilter("}},
       true},
      {"a sort's name on a filter",
       {{"            filters: [\n                (",
         "            filters: [\n                SessionSort("}},
       false},
      {"a ColRef without ordinal",
       {{"name: \"Region\",\n                        ordinal: 0,", "name: \"Region\","}},
       false},
      {"a named ColRef",
       {{"col: (\n                        name: \"Region\"",
         "col: ColRef(\n                        name: \"Region\""}},
       true},
      {"an ordinal that is negative",
       {{"name: \"Region\",\n                        ordinal: 0,",
         "name: \"Region\", ordinal: -1,"}},
       false},
      {"collapsed path holding a number",
       {{"\"East\",\n                    \"x\",", "\"East\", 5,"}},
       false},
  });
}

// In a heat, only min, max, mid and rows may be missing; mode and the custom colours must be
// present even when the colour scale does not use them, as with Viridis here.
TEST(SessionText, HeatAndWidthAcceptance) {
  // A colour is exactly three numbers from 0 to 255 in parentheses; brackets make a list and fail.
  // Some((7)) fails because rows needs two numbers and extra parentheses do not supply one. Fit
  // always carries at_stat, so both "Fit" and "Fit()" fail, whereas Manual carries nothing and
  // must stand without parentheses. Reversed rows and infinite or NaN bounds are accepted.
  check_cases({
      {"heat without custom_min", {{"custom_min: (33, 102, 172),", ""}}, false},
      {"heat without mode", {{"mode: Linear,", ""}}, false},
      {"heat without the optional fields",
       {{"min: Some(0.0),", ""},
        {"max: None,", ""},
        {"mid: None,", ""},
        {"rows: Some((0, 49)),", ""}},
       true},
      {"a colour of two", {{"(33, 102, 172)", "(1, 2)"}}, false},
      {"a colour of four", {{"(33, 102, 172)", "(1, 2, 3, 4)"}}, false},
      {"a colour over 255", {{"(33, 102, 172)", "(256, 0, 0)"}}, false},
      {"a colour in brackets", {{"(33, 102, 172)", "[1, 2, 3]"}}, false},
      {"a colour with a trailing comma", {{"(33, 102, 172)", "(1, 2, 3,)"}}, true},
      {"rows reversed", {{"rows: Some((0, 49)),", "rows: Some((7, 3)),"}}, true},
      {"rows of one", {{"rows: Some((0, 49)),", "rows: Some((7)),"}}, false},
      {"rows of three", {{"rows: Some((0, 49)),", "rows: Some((1, 2, 3)),"}}, false},
      {"rows without Some", {{"rows: Some((0, 49)),", "rows: (7, 3),"}}, false},
      {"rows without Some, implicit Some enabled",
       {{"(\n    version", "#![enable(implicit_some)]\n(\n    version"},
        {"rows: Some((0, 49)),", "rows: (7, 3),"}},
       true},
      {"non-finite bounds",
       {{"min: Some(0.0),", "min: Some(inf),"}, {"mid: None,", "mid: Some(NaN),"}},
       true},
      {"Custom colours with Diverging",
       {{"mode: Linear,", "mode: Diverging,"}, {"color: Viridis,", "color: Custom,"}},
       true},
      {"mode lower case", {{"mode: Linear,", "mode: linear,"}}, false},
      {"color as a string", {{"color: Viridis,", "color: \"Viridis\","}}, false},
      {"color unknown", {{"color: Viridis,", "color: Blue,"}}, false},
      {"a width without ch", {{"ch: 12.0,", ""}}, false},
      {"a width with an integer ch", {{"ch: 12.0,", "ch: 12,"}}, true},
      {"Fit without parentheses",
       {{"source: Fit(\n                        at_stat: 23,\n                    ),",
         "source: Fit,"}},
       false},
      {"Fit empty",
       {{"source: Fit(\n                        at_stat: 23,\n                    ),",
         "source: Fit(),"}},
       false},
      {"Manual()", {{"source: Manual,", "source: Manual(),"}}, false},
      {"Fit with an unknown field", {{"at_stat: 23,", "at_stat: 23, note: 1,"}}, true},
      {"Fit with at_stat twice", {{"at_stat: 23,", "at_stat: 23, at_stat: 2,"}}, false},
      {"at_stat negative", {{"at_stat: 23,", "at_stat: -1,"}}, false},
      {"at_stat beyond 32 bits", {{"at_stat: 23,", "at_stat: 4294967296,"}}, false},
      {"source unknown", {{"source: Manual,", "source: Auto,"}}, false},
      {"a named heat",
       {{"            heat: [\n                (",
         "            heat: [\n                SessionHeat("}},
       true},
      {"a width's name on a heat",
       {{"            heat: [\n                (",
         "            heat: [\n                SessionColWidth("}},
       false},
  });
}

// Aggregate functions and presets are bare words that must match exactly, so quotes, another case
// or an enum prefix all fail. The custom list itself is not restricted: it may be empty or name
// the same function twice.
TEST(SessionText, AggregateAndTypeAcceptance) {
  // In "Number((" the outer parentheses belong to the variant and the inner ones to its record.
  // Leaving out the inner pair is valid only with unwrap_variant_newtypes enabled. "Number(())"
  // has both pairs but lacks radix, which is required; group is optional. radix stops at 255, and
  // a group of 0 is accepted.
  check_cases({
      {"an empty custom list",
       {{"Custom([\n                        Sum,\n                        Median,\n                "
         "    ])",
         "Custom([])"}},
       true},
      {"a custom list repeating Sum", {{"Median,", "Sum,"}}, true},
      {"the panel label as a preset", {{"Preset(DataQuality)", "Preset(Number)"}}, false},
      {"a preset in lower case", {{"Preset(DataQuality)", "Preset(general)"}}, false},
      {"a preset as a string", {{"Preset(DataQuality)", "Preset(\"General\")"}}, false},
      {"a bare preset", {{"Preset(DataQuality)", "Preset"}}, false},
      {"a function as a string", {{"Median,", "\"Avg\","}}, false},
      {"the enum name before a function", {{"Median,", "AggFn::Median,"}}, false},
      {"an unknown group variant", {{"Preset(DataQuality)", "Group(DataQuality)"}}, false},
      {"no digit grouping", {{"group: Some(46),", ""}}, true},
      {"no radix", {{"radix: 44,", ""}}, false},
      {"radix 256", {{"radix: 44,", "radix: 256,"}}, false},
      {"radix in hexadecimal and zero grouping",
       {{"radix: 44,", "radix: 0x2c,"}, {"group: Some(46),", "group: Some(0),"}},
       true},
      {"a named type override and record",
       {{"            col_type: [\n                (",
         "            col_type: [\n                SessionColType("},
        {"kind: Number((", "kind: Number(SessionNumInterp("}},
       true},
      {"an aggregate's name on a type override",
       {{"            col_type: [\n                (",
         "            col_type: [\n                SessionColAggGroup("}},
       false},
      {"Number without its record",
       {{"kind: Number((\n                        radix: 44,\n                        group: "
         "Some(46),\n                    )),",
         "kind: Number,"}},
       false},
      {"Number with an empty record",
       {{"kind: Number((\n                        radix: 44,\n                        group: "
         "Some(46),\n                    )),",
         "kind: Number(()),"}},
       false},
      {"Text with parentheses", {{"kind: Text,", "kind: Text(),"}}, false},
      {"an unwrapped record without the extension",
       {{"kind: Number((\n                        radix: 44,\n                        group: "
         "Some(46),\n                    )),",
         "kind: Number(radix: 46, group: None),"}},
       false},
      {"an unwrapped record with the extension",
       {{"(\n    version", "#![enable(unwrap_variant_newtypes)]\n(\n    version"},
        {"kind: Number((\n                        radix: 44,\n                        group: "
         "Some(46),\n                    )),",
         "kind: Number(radix: 46, group: None),"}},
       true},
  });
}

// Fields are matched by name, so their order is free, but each of the known fields tried here may
// appear only once, and goto_input may not be left out even when it has no use in the current
// mode.
TEST(SessionText, SearchAcceptance) {
  // The complete search record, so that one edit can replace it with its fields reversed. It must
  // equal that part of kFullText character for character, or replaced() reports it as not found.
  // The four backslashes make two in this ordinary literal, which matches the two in the raw text
  // and stands for one in the query.
  constexpr std::string_view kSearch =
      "search: (\n                open: true,\n                mode: Goto,\n"
      "                query: \"a\\\\b\",\n                case_sensitive: false,\n"
      "                regex: true,\n                by_row: false,\n"
      "                scope: [\n                    (\n                        name: \"Name\",\n"
      "                        ordinal: 0,\n                    ),\n                ],\n"
      "                goto_input: \"12\",\n            ),";
  check_cases({
      {"fields in reverse order",
       {{std::string(kSearch),
         "search: (goto_input: \"12\", scope: [(name: \"Name\", ordinal: 0)], by_row: false, "
         "regex: true,"
         " case_sensitive: false, query: \"a\\\\b\", mode: Goto, open: true),"}},
       true},
      {"mode lower case", {{"mode: Goto,", "mode: goto,"}}, false},
      {"mode as a string", {{"mode: Goto,", "mode: \"Goto\","}}, false},
      {"mode with parentheses", {{"mode: Goto,", "mode: Goto(),"}}, false},
      {"without goto_input", {{"goto_input: \"12\",", ""}}, false},
      {"open twice", {{"open: true,", "open: true, open: false,"}}, false},
      {"an extra field", {{"open: true,", "open: true, recent: [1, 2],"}}, true},
      {"the record's name", {{"search: (", "search: SessionSearch("}}, true},
      {"another record's name", {{"search: (", "search: SessionTab("}}, false},
      {"scope holding an index",
       {{"scope: [\n                    (\n                        name: \"Name\",\n               "
         "         ordinal: 0,\n                    ),\n                ],",
         "scope: [3],"}},
       false},
  });
}

// The tables above only show that a shortened text is accepted; here the values that take the
// place of the missing fields are compared too.
TEST(SessionText, ReadValuesOfOmittedAndAlternativeForms) {
  std::string text = replaced(std::string(kFullText), "size: Some(512),", "");
  text = replaced(text, "source: Manual,", "");
  // 0x2c is 2 * 16 + 12 = 44, so the expected radix below is the same as in the fixture.
  text = replaced(text, "radix: 44,", "radix: 0x2c,");
  text = replaced(text, "group: Some(46),", "");
  text = replaced(text, "min: Some(0.0),", "");
  text = replaced(text, "rows: Some((0, 49)),", "");
  auto s = read_session_text(text);
  ASSERT_TRUE(s) << s.error().message;
  // `t` refers into `s`, which the next read replaces, so it must not be used after that. at()
  // throws when an element is missing, where operator[] would be undefined.
  const SessionTab& t = s->tabs.at(0);
  EXPECT_EQ(t.size, std::nullopt);
  // The second width lost its source and reads as Manual. Its ch has no such fallback: a width
  // without it is rejected.
  EXPECT_EQ(t.col_widths.at(1).source, SessionWidthSource::Manual);
  // A missing group reads as no grouping at all, not as the 46 the fixture uses.
  EXPECT_EQ(t.col_type.at(0).kind, SessionColTypeOverride(SessionNumInterp{44, std::nullopt}));
  EXPECT_EQ(t.heat.at(0).min, std::nullopt);
  EXPECT_EQ(t.heat.at(0).rows, std::nullopt);

  // Unfitting pairs and reversed ranges come back unchanged.
  text = replaced(std::string(kFullText), "op: Gt,", "op: Contains,");
  text = replaced(text, "Range(10.0, 20.5)", "Range(5.0, 1.0)");
  s = read_session_text(text);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tabs[0].filters[2].op, SessionFilterOp::Contains);
  // The number stays a number although Contains now stands beside it; the reader neither converts
  // the operand to a string nor drops the filter.
  EXPECT_EQ(s->tabs[0].filters[2].value, SessionFilterValue{1e20});
  EXPECT_EQ(s->tabs[0].filters[0].value, (SessionFilterValue{SessionRange{5.0, 1.0}}));

  // A -NaN operand keeps its sign.
  text = replaced(std::string(kFullText), "Num(100000000000000000000.0)", "Num(-NaN)");
  s = read_session_text(text);
  ASSERT_TRUE(s);
  // std::get throws if the operand was read as another kind, so a wrong kind also fails the test.
  double v = std::get<double>(s->tabs[0].filters[2].value.v);
  EXPECT_TRUE(std::isnan(v));
  // A NaN compares unequal to everything and carries no order, so its sign can be seen only
  // through signbit.
  EXPECT_TRUE(std::signbit(v));
}

// Counterpart to the row with 300 brackets in FileLevelAcceptance. Ten levels pass and 300 fail,
// so the depth limit lies between the two and also applies to values that are only skipped. The
// unknown field is put before row_lines, so the reader must find the exact end of the skipped
// value to go on with a known field.
TEST(SessionText, ModerateNestingInAnUnknownFieldIsSkipped) {
  std::string deep = std::string(10, '[') + std::string(10, ']');
  EXPECT_TRUE(read_session_text(
      replaced(std::string(kFullText), "row_lines: 255,", "x: " + deep + ", row_lines: 255,")));
}

}  // namespace
}  // namespace velmora::session
