// Exact writer output in both layouts, and write -> read -> write stability.

#include "ron/write.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ron/parse.hpp"

namespace velmora::ron {
namespace {

// Builds Value trees by hand, writes them in one or both styles and compares the result with
// literal text. The later tests also feed the written text to parse and write the parsed tree
// again; the second text must equal the first. Fields, items and entries come out in the order
// they were added, so the builder calls and the expected strings must be kept in step. The two
// small helpers dereference the result of write without a check and serve trees that must succeed;
// the tests that expect a failure call write directly. No state is shared between tests.
std::string pretty(const Value& v) {
  return *write(v, Style::Pretty);
}
std::string compact(const Value& v) {
  return *write(v, Style::Compact);
}

// The ordinal goes in as an integer node, so it prints as `0` and not `0.0`. In Pretty style the
// record takes a block of its own inside its parent, one line per field.
Value col_ref(std::string name, std::uint64_t ordinal) {
  return Value::record()
      .field("name", Value::str(std::move(name)))
      .field("ordinal", Value::u64(ordinal));
}

// A session with one tab holding one sort rule, every field present.
Value one_tab_session() {
  // The tree is put together from the inside out: sort and search move into tab, and tab moves
  // into the root. None of the three may be read after its move.
  Value sort = Value::record()
                   .field("col", col_ref("Price", 0))
                   .field("dir", Value::ident("Desc"))
                   .field("enabled", Value::boolean(true));
  // False flags and the empty scope list are kept in the expected text, so a field is not left out
  // for holding a plain value.
  Value search = Value::record()
                     .field("open", Value::boolean(false))
                     .field("mode", Value::ident("Find"))
                     .field("query", Value::str(""))
                     .field("case_sensitive", Value::boolean(false))
                     .field("regex", Value::boolean(false))
                     .field("by_row", Value::boolean(false))
                     .field("scope", Value::list())
                     .field("goto_input", Value::str(""));
  // The quotes in path are part of the string and come out escaped. The collapsed field is a list
  // in a list, to show that each list adds its own level, and size and mtime put a filled and an
  // empty option next to each other.
  Value tab = Value::record()
                  .field("path", Value::str("/data/a \"b\".csv"))
                  .field("sorts", Value::list().item(std::move(sort)))
                  .field("filters", Value::list())
                  .field("group_by", Value::list())
                  .field("collapsed", Value::list().item(Value::list().item(Value::str("x"))))
                  .field("heat", Value::list())
                  .field("hidden_cols", Value::list())
                  .field("col_order", Value::list())
                  .field("wrap_cols", Value::list())
                  .field("col_widths", Value::list())
                  .field("row_lines", Value::u64(0))
                  .field("uniform_height", Value::boolean(false))
                  .field("viewport_top_row", Value::u64(0))
                  .field("search", std::move(search))
                  .field("size", Value::some(Value::u64(512)))
                  .field("mtime", Value::none())
                  .field("col_agg_group", Value::list())
                  .field("col_type", Value::list());
  // The outermost record has no name, so the text opens with a bare parenthesis at column zero.
  return Value::record()
      .field("version", Value::u64(7))
      .field("tabs", Value::list().item(std::move(tab)))
      .field("active", Value::u64(0));
}

// Pretty style indents by four spaces per open container and ends each element with a comma, the
// last one too. The string "x" sits inside the root, tabs, the tab, collapsed and the inner list,
// five levels, hence 20 spaces. Empty lists stay on the line of their field as `[]`.
TEST(WritePretty, SessionLayout) {
  // In a raw string a backslash stands for itself, so `\"` here is the two characters the writer
  // must emit for one quote. Indentation and line breaks are part of the comparison; reformatting
  // this literal changes the test.
  const char* expected = R"((
    version: 7,
    tabs: [
        (
            path: "/data/a \"b\".csv",
            sorts: [
                (
                    col: (
                        name: "Price",
                        ordinal: 0,
                    ),
                    dir: Desc,
                    enabled: true,
                ),
            ],
            filters: [],
            group_by: [],
            collapsed: [
                [
                    "x",
                ],
            ],
            heat: [],
            hidden_cols: [],
            col_order: [],
            wrap_cols: [],
            col_widths: [],
            row_lines: 0,
            uniform_height: false,
            viewport_top_row: 0,
            search: (
                open: false,
                mode: Find,
                query: "",
                case_sensitive: false,
                regex: false,
                by_row: false,
                scope: [],
                goto_input: "",
            ),
            size: Some(512),
            mtime: None,
            col_agg_group: [],
            col_type: [],
        ),
    ],
    active: 0,
))";
  EXPECT_EQ(pretty(one_tab_session()), expected);  // no line break after the last ")"
}

// The records of the saved view rules, as list elements at level 0.
TEST(WritePretty, VariantsOptionsAndTuples) {
  // A tuple variant stays on one line even in Pretty style. The whole number 10 is written as
  // `10.0` because the node is a float, which keeps it apart from an integer when the text is read
  // back.
  Value filter =
      Value::record()
          .field("col", col_ref("Price", 0))
          .field("op", Value::ident("Between"))
          .field("value", Value::tuple_variant("Range", {Value::f64(10), Value::f64(20.5)}))
          .field("enabled", Value::boolean(true));
  // The channels pass from int to an unsigned node, so callers must give non-negative numbers.
  auto rgb = [](int r, int g, int b) {
    return Value::tuple({Value::u64(r), Value::u64(g), Value::u64(b)});
  };
  // Options and tuples stay inline. In `Some((0, 49))` the outer parentheses belong to the option
  // and the inner ones to the tuple. The float zero in min prints as `0.0`, the integer zero in
  // rows as `0`.
  Value heat = Value::record()
                   .field("col", col_ref("Price", 0))
                   .field("mode", Value::ident("Linear"))
                   .field("color", Value::ident("Viridis"))
                   .field("min", Value::some(Value::f64(0)))
                   .field("max", Value::none())
                   .field("mid", Value::none())
                   .field("custom_min", rgb(33, 102, 172))
                   .field("custom_mid", rgb(247, 247, 247))
                   .field("custom_max", rgb(178, 24, 43))
                   .field("rows", Value::some(Value::tuple({Value::u64(0), Value::u64(49)})));
  // A struct variant is laid out like a record with its name in front: `Fit(` ends the line and
  // at_stat goes one level deeper, with a trailing comma.
  Value width = Value::record()
                    .field("col", col_ref("Price", 0))
                    .field("ch", Value::f32(14.5f))
                    .field("source", Value::struct_variant("Fit").field("at_stat", Value::u64(23)));
  // The newtype wrapper adds no level of its own. `Custom([` opens on the field's line, the items
  // sit one step deeper than group, and `])` closes both at once.
  Value agg = Value::record()
                  .field("col", col_ref("Amount", 0))
                  .field("group",
                         Value::newtype_variant(
                             "Custom",
                             Value::list().item(Value::ident("Sum")).item(Value::ident("Median"))));
  // A newtype around a record keeps both pairs of parentheses, `Number((` and `))`. The struct
  // variant Fit above has a single pair, and that is how the two shapes differ in the text.
  Value type = Value::record()
                   .field("col", col_ref("Price", 0))
                   .field("kind", Value::newtype_variant(
                                      "Number", Value::record()
                                                    .field("radix", Value::u64(44))
                                                    .field("group", Value::some(Value::u64(46)))));
  // The last three items cover a variant with an empty list, one with a scalar payload and a bare
  // name, each on a single line. An identifier `None` prints the same text as an empty option.
  Value list = Value::list()
                   .item(std::move(filter))
                   .item(std::move(heat))
                   .item(std::move(width))
                   .item(std::move(agg))
                   .item(std::move(type))
                   .item(Value::newtype_variant("Custom", Value::list()))
                   .item(Value::newtype_variant("Str", Value::str("abc")))
                   .item(Value::ident("None"));
  const char* expected = R"([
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
        kind: Number((
            radix: 44,
            group: Some(46),
        )),
    ),
    Custom([]),
    Str("abc"),
    None,
])";
  EXPECT_EQ(pretty(list), expected);
}

// Compact style has no spaces, no line breaks and no comma after the last field. Floats still keep
// their fraction, so 1.0f gives `1.0` and not `1`.
TEST(WriteCompact, PrefsDefaultRecord) {
  Value prefs = Value::record()
                    .field("theme", Value::ident("Dark"))
                    .field("density", Value::ident("Compact"))
                    .field("recent", Value::list())
                    .field("check_for_updates", Value::boolean(true))
                    .field("auto_wrap", Value::boolean(true))
                    .field("compact_numbers", Value::boolean(false))
                    .field("hide_ragged_row_notice", Value::boolean(false))
                    .field("recent_agg_sets", Value::list())
                    .field("interface_scale", Value::f32(1.0f))
                    .field("cell_font_scale", Value::f32(1.0f));
  // The adjacent literals are joined into one string, so the expected text is a single line.
  EXPECT_EQ(compact(prefs),
            "(theme:Dark,density:Compact,recent:[],check_for_updates:true,auto_wrap:true,"
            "compact_numbers:false,hide_ragged_row_notice:false,recent_agg_sets:[],"
            "interface_scale:1.0,cell_font_scale:1.0)");
}

TEST(WriteCompact, NestedRecordListsTuplesAndMaps) {
  // Map keys are values, so the integer 3 stands before the colon as a plain number. The width
  // 0.1f must print as `0.1`, the shortest text that gives the same 32-bit float; widened to
  // double first, it would show as 0.10000000149011612.
  Value v =
      Value::record()
          .field("recent", Value::list().item(Value::str("a\\b")).item(Value::str("c")))
          .field("sets",
                 Value::list().item(Value::list().item(Value::ident("Sum"))).item(Value::list()))
          .field("pair", Value::some(Value::tuple({Value::u64(1), Value::i64(-2)})))
          .field("col_widths", Value::map()
                                   .entry(Value::u64(3), Value::f32(12.5f))
                                   .entry(Value::u64(7), Value::f32(0.1f)))
          .field("fit", Value::struct_variant("Fit").field("at_stat", Value::u64(1)))
          .field("parent_width", Value::none());
  // The value a\b is three characters long. The writer doubles its backslash, and the C++ literal
  // doubles each of those again, hence four in a row here.
  EXPECT_EQ(compact(v),
            "(recent:[\"a\\\\b\",\"c\"],sets:[[Sum],[]],pair:Some((1,-2)),"
            "col_widths:{3:12.5,7:0.1},fit:Fit(at_stat:1),parent_width:None)");
}

TEST(WritePretty, MapsAndEmptyContainers) {
  // Maps follow the same line and comma rules as lists, with braces. String keys keep their
  // quotes, unlike the field names of a record. The innermost entry is reached through a map, a
  // list and a map, three levels or 12 spaces, and an empty map closes on the same line.
  Value v = Value::map()
                .entry(Value::str("a"), Value::map())
                .entry(Value::str("b"),
                       Value::list().item(Value::map().entry(Value::u64(1), Value::unit())));
  EXPECT_EQ(pretty(v), R"({
    "a": {},
    "b": [
        {
            1: (),
        },
    ],
})");
}

TEST(Write, InvalidUtf8StringFailsTheWholeText) {
  // The byte 0xff cannot occur in UTF-8. The dot after it also ends the hex escape; a hex digit
  // such as c in that place would be read as part of it.
  Value v = Value::record().field("path", Value::str("/tmp/\xff.csv"));
  // The bad string is only one field of the record, yet the result as a whole must be false in
  // both styles, with no partial text handed out.
  EXPECT_FALSE(write(v, Style::Pretty));
  EXPECT_FALSE(write(v, Style::Compact));
}

// Every kind, at its edges: write, read back, write again, same text.
TEST(Write, EveryKindSurvivesARoundTrip) {
  // NaN never compares equal to itself, which is one reason the round trip is judged on text and
  // not on values.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The integers are the ends of both 64-bit ranges; the largest unsigned one does not fit a
  // signed node. Among the floats, 5e-324 is the smallest positive double and 1e23 has no exact
  // binary form. The strings with a zero byte are given an explicit length, as a plain literal
  // would end there. In the five bytes the space after `\xff` keeps the letter b out of the hex
  // escape.
  Value v =
      Value::record()
          .field("unit", Value::unit())
          .field("bools", Value::tuple({Value::boolean(true), Value::boolean(false)}))
          .field("ints", Value::list()
                             .item(Value::u64(0))
                             .item(Value::u64(std::numeric_limits<std::uint64_t>::max()))
                             .item(Value::i64(std::numeric_limits<std::int64_t>::min()))
                             .item(Value::i64(-1)))
          .field("floats", Value::list()
                               .item(Value::f64(-0.0))
                               .item(Value::f64(nan))
                               .item(Value::f64(-nan))
                               .item(Value::f64(-std::numeric_limits<double>::infinity()))
                               .item(Value::f64(5e-324))
                               .item(Value::f64(1e23))
                               .item(Value::f32(0.1f)))
          .field("chars", Value::list()
                              .item(Value::character(U'\''))
                              .item(Value::character(U'\n'))
                              .item(Value::character(U'\u0301')))
          .field("strs", Value::list()
                             .item(Value::str(""))
                             .item(Value::str("tab\t\"q\" \\ 'a' \u2028 é 😀"))
                             .item(Value::str(std::string("nul\0", 4))))
          .field("bytes", Value::bytes(std::string("\x00\xff b\"", 5)))
          .field("empty", Value::tuple({Value::list(), Value::map()}))
          .field("variants",
                 Value::list()
                     .item(Value::ident("Unit"))
                     .item(Value::newtype_variant("New", Value::u64(1)))
                     .item(Value::tuple_variant("Tup", {Value::u64(1), Value::str("x")}))
                     .item(Value::struct_variant("Str").field("a", Value::some(Value::none()))))
          .field("named", Value::record("Named").field("x", Value::unit()));
  for (Style style : {Style::Pretty, Style::Compact}) {
    std::string first = *write(v, style);
    auto doc = parse(first);
    // The check must stop the test here, since doc->root is read next. The written text is printed
    // with the parser's message to show what was rejected.
    ASSERT_TRUE(doc) << doc.error().message << "\n" << first;
    EXPECT_EQ(*write(doc->root, style), first);
  }
}

// Names that are not plain identifiers, or that spell a literal where a
// value stands, come back as the same names, not as other values or errors.
TEST(Write, NamesReadBackUnchanged) {
  // Each row holds the input and the exact Compact text expected for it. A name keeps `r#` when
  // its characters need it, as in `r#a.b` or `r#1st`. A name that spells a literal keeps it only
  // where a value stands: `true` is bare as a field name but `r#true` in a list.
  const struct {
    const char* text;
    const char* compact;
  } cases[] = {
      {"(r#a.b: 1)", "(r#a.b:1)"},
      {"(true: 1, r#None: 2)", "(true:1,None:2)"},
      {"r#my-type(x: 1)", "r#my-type(x:1)"},
      {"[r#true, r#false, r#inf, r#NaNf32, r#1st]", "[r#true,r#false,r#inf,r#NaNf32,r#1st]"},
      // A unit variant `None` and a newtype `Some` keep the bare form the
      // typed reader maps back to them; other `Some` shapes cannot.
      {"[r#None, r#Some(1), r#Some(1, 2), r#Some(a: 1), r#Some()]",
       "[None,Some(1),r#Some(1,2),r#Some(a:1),r#Some()]"},
      {"r#v+1(r#x-y: r#a.b)", "r#v+1(r#x-y:r#a.b)"},
  };
  for (const auto& c : cases) {
    auto doc = parse(c.text);
    ASSERT_TRUE(doc) << c.text << ": " << doc.error().message;
    for (Style style : {Style::Pretty, Style::Compact}) {
      auto text = write(doc->root, style);
      ASSERT_TRUE(text) << c.text;
      if (style == Style::Compact) {
        // Stability alone would not catch a lost prefix: if `r#true` were written as `true`, it
        // would be read back as a boolean and written as `true` again. The fixed text does catch
        // it. Pretty output has no expected text and is checked by the second parse and write
        // below.
        EXPECT_EQ(*text, c.compact);
      }
      auto again = parse(*text);
      ASSERT_TRUE(again) << *text << ": " << again.error().message;
      EXPECT_EQ(*write(again->root, style), *text);
    }
  }
}

TEST(Write, NamesWithoutAnIdentifierFormFail) {
  // These names fail even with the raw prefix, which has no way to carry a space, a colon or a
  // letter outside ASCII. Names such as `a.b` in the test above do have such a form.
  for (const char* name : {"", "a b", "a:b", "é"}) {
    EXPECT_FALSE(write(Value::record().field(name, Value::unit()), Style::Compact)) << name;
    // For an empty name the first character is the terminator, so it is tried as a field name only
    // and the identifier check is skipped.
    if (*name) {
      EXPECT_FALSE(write(Value::ident(name), Style::Compact)) << name;
    }
  }
}

}  // namespace
}  // namespace velmora::ron
