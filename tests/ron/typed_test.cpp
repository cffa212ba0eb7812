// The typed layer, exercised through small records shaped like the saved
// view records: names, duplicates, defaults, enum shapes, tuple lengths,
// integer ranges and the three extensions that change reading.

#include "ron/typed.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ron/write.hpp"

namespace velmora::ron {
namespace {

// Exercises the typed readers on small records that are nested into one larger record, Rec. Text
// goes through read_text to read_rec, which opens a record with a table of field names, binds
// fields by their index in that table and hands nested values to the smaller readers. Field
// problems are collected until done() is asked, while other steps are checked at once. A failure
// leaves each reader through err, which repacks the error so that it fits a Result of another
// type.
template <class T>
tl::unexpected<Error> err(const Result<T>& r) {
  return tl::unexpected(r.error());
}

struct ColRef {
  std::string name;
  std::uint64_t ordinal = 0;
};

// The numbers passed to req and opt are positions in this table, so reordering it means changing
// the readers too.
constexpr std::array<std::string_view, 2> kColRefFields = {"name", "ordinal"};

// The name given to record is optional in the text but must match if present: both (name: ...) and
// ColRef(name: ...) are read, and Rec(...) in this place is refused.
Result<ColRef> read_col_ref(const In& in) {
  auto f = in.record("ColRef", kColRefFields);
  if (!f) return err(f);
  ColRef c;
  f->req(0, c.name, read_str);
  f->req(1, c.ordinal, read_u64);
  // The req calls above are not checked one by one. A missing, repeated or badly typed field
  // surfaces here, so c must not be returned before this test.
  if (auto d = f->done(); !d) return err(d);
  return c;
}

// The order must match kSources, because read_source casts the index of the matched name straight
// to this type.
enum class Source { Manual, Fit, Minimum };
constexpr std::array<std::string_view, 3> kSources = {"Manual", "Fit", "Minimum"};
constexpr std::array<std::string_view, 1> kFitFields = {"at_stat"};

struct Width {
  Source source = Source::Manual;
  // Read from the text for Fit alone; for the other two sources it stays 0.
  std::uint32_t at_stat = 0;
};

Result<Width> read_source(const In& in) {
  auto v = in.variant(kSources);
  if (!v) return err(v);
  Width w;
  w.source = static_cast<Source>(v->index());
  if (w.source != Source::Fit) {
    // unit() insists on the bare name, so Manual() with empty parentheses is an error.
    if (auto u = v->unit(); !u) return err(u);
    return w;
  }
  // Fit carries named fields directly in its parentheses, as in Fit(at_stat: 23). Bare Fit and
  // Fit() are both refused, the first for its shape and the second for the missing field.
  auto f = v->fields(kFitFields);
  if (!f) return err(f);
  f->req(0, w.at_stat, read_uint<std::uint32_t>);
  if (auto d = f->done(); !d) return err(d);
  return w;
}

// The case labels in read_operand are positions in this table. None is an ordinary variant here
// and has nothing to do with an empty option.
constexpr std::array<std::string_view, 4> kValueVariants = {"Num", "Str", "Range", "None"};

// The filter operand, rendered back as text for easy comparison.
Result<std::string> read_operand(const In& in) {
  auto v = in.variant(kValueVariants);
  if (!v) return err(v);
  switch (v->index()) {
    case 0: {
      // newtype() demands exactly one inner value, and and_then passes its error on. Num() and
      // Num(1.0, 2.0) therefore fail before read_f64 is called.
      auto x = v->newtype().and_then(read_f64);
      if (!x) return err(x);
      return "Num " + std::to_string(*x);
    }
    case 1: {
      auto x = v->newtype().and_then(read_str);
      if (!x) return err(x);
      return "Str " + *x;
    }
    case 2: {
      // The length is checked here, so the two index accesses below have elements to refer to.
      // Range(1.0) and a range with three values stop at this point.
      auto t = v->tuple(2);
      if (!t) return err(t);
      auto a = (*t)[0].f64(), b = (*t)[1].f64();
      if (!a) return err(a);
      if (!b) return err(b);
      // std::to_string prints six decimals, so Range(1.0, 2.0) becomes "Range 1.000000 2.000000",
      // the text the test below expects.
      return "Range " + std::to_string(*a) + " " + std::to_string(*b);
    }
    default:
      // Index 3, None, is what remains, since variant() has already refused unknown names.
      if (auto u = v->unit(); !u) return err(u);
      return std::string("None");
  }
}

Result<std::array<std::uint8_t, 3>> read_rgb(const In& in) {
  // Needs a tuple of exactly three; the list [1, 2, 3] is refused although it holds the same
  // numbers.
  auto t = in.tuple(3);
  if (!t) return err(t);
  std::array<std::uint8_t, 3> out{};
  for (int i = 0; i < 3; ++i) {
    // The range check belongs to the read: 256 and -1 are errors and do not wrap to 0 and 255.
    auto c = (*t)[i].uint<std::uint8_t>();
    if (!c) return err(c);
    out[i] = *c;
  }
  return out;
}

// The order of the two numbers is not judged here: (7, 3) is read as it stands.
Result<std::pair<std::uint64_t, std::uint64_t>> read_pair(const In& in) {
  auto t = in.tuple(2);
  if (!t) return err(t);
  auto a = (*t)[0].u64(), b = (*t)[1].u64();
  if (!a) return err(a);
  if (!b) return err(b);
  return std::pair(*a, *b);
}

struct NumInterp {
  std::uint8_t radix = 0;
  // Empty both when the field is left out and when the text says None.
  std::optional<std::uint8_t> group;
};
constexpr std::array<std::string_view, 2> kNumInterpFields = {"radix", "group"};
constexpr std::array<std::string_view, 2> kKinds = {"Number", "Text"};

// Two layers of result: the outer one reports failure, and the inner optional is empty for Text
// and filled for Number. Text therefore leaves the same value in Rec::kind as a missing field.
Result<std::optional<NumInterp>> read_kind(const In& in) {
  auto v = in.variant(kKinds);
  if (!v) return err(v);
  if (v->index() == 1) {
    if (auto u = v->unit(); !u) return err(u);
    return std::optional<NumInterp>();
  }
  // The payload is itself a record, hence the double parentheses in Number((radix: 46)). With
  // unwrap_variant_newtypes the inner pair may be dropped, and this code reads both forms
  // unchanged.
  auto body = v->newtype();
  if (!body) return err(body);
  auto f = body->record("SessionNumInterp", kNumInterpFields);
  if (!f) return err(f);
  NumInterp n;
  f->req(0, n.radix, read_uint<std::uint8_t>);
  // Two separate freedoms meet here: opt lets the field be absent, and option_of lets its value be
  // None or Some(...). A bare 46 still needs the implicit_some extension.
  f->opt(1, n.group, option_of(read_uint<std::uint8_t>));
  if (auto d = f->done(); !d) return err(d);
  return std::optional<NumInterp>(n);
}

// A record holding one field of each shape; only `col` and `row_lines` are
// required.
struct Rec {
  ColRef col;
  std::uint8_t row_lines = 0;
  // A starting value of -1 sets a field that was left out apart from one that was read as 0.
  float ch = -1;
  double num = -1;
  Width width;
  std::string operand;
  std::array<std::uint8_t, 3> rgb{};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
  std::optional<double> min;
  std::optional<NumInterp> kind;
  std::vector<std::vector<std::string>> collapsed;
};

// Two names differ from the members they fill: "source" at index 4 goes to width, and "value" at
// index 5 goes to operand.
constexpr std::array<std::string_view, 11> kRecFields = {
    "col", "row_lines", "ch", "num", "source", "value", "rgb", "rows", "min", "kind", "collapsed"};

Result<Rec> read_rec(const In& in) {
  auto f = in.record("Rec", kRecFields);
  if (!f) return err(f);
  Rec r;
  f->req(0, r.col, read_col_ref);
  f->req(1, r.row_lines, read_uint<std::uint8_t>);
  // From here on the fields are optional, and one that is absent leaves the member at its initial
  // value.
  f->opt(2, r.ch, read_f32);
  f->opt(3, r.num, read_f64);
  f->opt(4, r.width, read_source);
  f->opt(5, r.operand, read_operand);
  f->opt(6, r.rgb, read_rgb);
  f->opt(7, r.rows, option_of(read_pair));
  f->opt(8, r.min, option_of(read_f64));
  // read_kind already returns an optional, so it is not wrapped in option_of; wrapping it would
  // make the text need Some(Text) instead of Text.
  f->opt(9, r.kind, read_kind);
  f->opt(10, r.collapsed, list_of(list_of(read_str)));
  if (auto d = f->done(); !d) return err(d);
  return r;
}

// `fields` after a valid `col` and, unless `fields` gives it, `row_lines`.
Result<Rec> rec(std::string_view fields, std::string_view head = "") {
  // A second row_lines would be refused as a duplicate, so the default is dropped when the caller
  // starts with its own. rec("row_lines: 256") yields (col: (name: "a", ordinal: 0), row_lines:
  // 256). The head lands directly before the parenthesis and can carry a record name.
  std::string text = std::string(head) + "(col: (name: \"a\", ordinal: 0), " +
                     (fields.starts_with("row_lines") ? "" : "row_lines: 1, ") +
                     std::string(fields) + ")";
  return read_text(text, read_rec);
}

TEST(Typed, ReadsEveryShape) {
  // Unknown fields are skipped whatever their shape: note inside Fit, and extra, which even
  // appears twice. A repeated known field is an error instead.
  auto r =
      rec("ch: 0.1, num: 12, source: Fit(at_stat: 23, note: 1), value: Range(1.0, 2.0,), "
          "rgb: (1, 2, 3,), rows: Some((7, 3)), min: Some(-inf), kind: Number((radix: 0x2c, "
          "group: Some(46))), collapsed: [[\"x\", \"y\"], []], extra: {1: [Some('c')]}, extra: ()");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->col.name, "a");
  EXPECT_EQ(r->ch, 0.1f);  // read directly as a 32-bit float
  EXPECT_EQ(r->num, 12.0);
  EXPECT_EQ(r->width.source, Source::Fit);
  EXPECT_EQ(r->width.at_stat, 23u);
  EXPECT_EQ(r->operand, "Range 1.000000 2.000000");
  EXPECT_EQ(r->rgb, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(r->rows, (std::pair<std::uint64_t, std::uint64_t>(7, 3)));
  ASSERT_TRUE(r->min && std::isinf(*r->min) && *r->min < 0);
  ASSERT_TRUE(r->kind);
  // 0x2c is 2*16+12 = 44, so a radix may be written in hexadecimal.
  EXPECT_EQ(r->kind->radix, 44);
  EXPECT_EQ(r->kind->group, 46);
  EXPECT_EQ(r->collapsed, (std::vector<std::vector<std::string>>{{"x", "y"}, {}}));
}

TEST(Typed, DefaultsAndFieldOrder) {
  // Fields are matched by name, so the order is free in the outer record and in the nested one,
  // where ordinal precedes name.
  auto r = read_text("(row_lines: 255, kind: Number((radix: 46)), col: (ordinal: 2, name: \"b\"))",
                     read_rec);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->row_lines, 255);
  EXPECT_EQ(r->col.ordinal, 2u);
  EXPECT_EQ(r->width.source, Source::Manual);
  EXPECT_FALSE(r->rows);
  // Here the kind was read and just its group was left out, whereas rows above was never mentioned
  // at all.
  EXPECT_FALSE(r->kind->group);
}

TEST(Typed, Accepts) {
  // Integers are accepted for float fields, in hexadecimal too (num: 0x10). The reverse fails:
  // row_lines: 1.0 is among the rejects below.
  const char* cases[] = {
      "value: None",
      "value: Str(r#\"raw \"s\"\"#)",
      "value: Num(NaN)",
      "value: Num(-NaN)",
      "value: Num(1e20f64)",
      "source: Manual",
      "source: Minimum",
      "kind: Text",
      "kind: Number(SessionNumInterp(radix: 0, group: Some(0)))",
      "rows: None",
      "min: Some(+inf)",
      "ch: 12",
      "ch: -0",
      "num: 0x10",
      "row_lines: 1u8",
      "note: [1, 2, 3]",
      "r#note: b\"x\"",
      "note: Some(Nested(a: [Deep((1, 2))], b: {\"k\": 'v'}))",
  };
  for (const char* c : cases) {
    auto r = rec(c);
    EXPECT_TRUE(r) << c << ": " << r.error().message;
  }
}

TEST(Typed, Rejects) {
  // Each entry spoils one thing in an otherwise valid record. "col" counts as repeated because
  // rec() has already written one. 4294967296 is 2^32, one past the 32-bit range. Some((7)) holds
  // a tuple of one where two are needed, and Some(7) holds no tuple.
  const char* cases[] = {
      // record names and fields
      "col: (name: \"a\", ordinal: 0)",  // a known field twice
      "kind: Text, kind: Text",
      "source: Fit(at_stat: 1, at_stat: 2)",
      "kind: Number((group: None))",  // radix missing
      "kind: Number(())",
      "kind: Number(Other(radix: 1))",
      "kind: Number(radix: 46)",  // unwrapped without the extension
      // enum shapes
      "source: manual",
      "source: \"Manual\"",
      "source: 1",
      "source: Manual()",
      "source: Fit",
      "source: Fit()",
      "source: Fit(at_stat: -1)",
      "source: Fit(at_stat: 1.0)",
      "source: Fit(at_stat: 4294967296)",
      "kind: Number",
      "value: None()",
      "value: Range(1.0)",
      "value: Range()",
      "value: Range(1.0, 2.0, 3.0)",
      "value: Num()",
      "value: Num(1.0, 2.0)",
      "value: Num",
      "value: Str(1)",
      "value: Str('c')",
      "value: Equals(1.0)",
      // tuples
      "rgb: (1, 2)",
      "rgb: (1, 2, 3, 4)",
      "rgb: (256, 0, 0)",
      "rgb: (-1, 0, 0)",
      "rgb: [1, 2, 3]",
      "rows: (7, 3)",  // a bare value needs implicit Some
      "rows: Some((7))",
      "rows: Some(7)",
      // scalars
      "row_lines: 256",
      "row_lines: 1.0",
      "row_lines: true",
      "ch: \"1.0\"",
      "ch: Inf",
      "ch: nan",
      "ch: infinity",
      "min: 1.0",
      "min: Some(\"1\")",
      "collapsed: [\"x\"]",
      "collapsed: [[1]]",
  };
  for (const char* c : cases)
    EXPECT_FALSE(rec(c)) << c;
  // These texts skip rec(), which supplies both required fields and so could not leave one out.
  EXPECT_FALSE(read_text("(col: (name: \"a\", ordinal: 0))", read_rec));  // row_lines missing
  EXPECT_FALSE(read_text("(row_lines: 1)", read_rec));                    // col missing
  EXPECT_FALSE(read_text("[(name: \"a\", ordinal: 0)]", read_rec));       // not a record
}

TEST(Typed, RecordNames) {
  // With no fields given, the text ends in "row_lines: 1, )", so these cases also lean on the
  // trailing comma being allowed.
  EXPECT_TRUE(rec("", "Rec"));
  // The r# prefix is not part of the name, so r#Rec matches Rec. Matching is case-sensitive, which
  // is why "rec" fails below.
  EXPECT_TRUE(rec("", "r#Rec"));
  EXPECT_FALSE(rec("", "ColRef"));
  EXPECT_FALSE(rec("", "rec"));
  // A nested record is checked against its own name, not against that of the record around it.
  EXPECT_TRUE(read_text("(col: ColRef(name: \"a\", ordinal: 0), row_lines: 1)", read_rec));
  EXPECT_FALSE(read_text("(col: Rec(name: \"a\", ordinal: 0), row_lines: 1)", read_rec));
}

TEST(Typed, ExplicitStructNamesRequireEveryRecordName) {
  const std::string ext = "#![enable(explicit_struct_names)]";
  // The extension asks for names on records alone: Fit(...), Range(...) and the plain rgb tuple
  // pass without an added one.
  EXPECT_TRUE(read_text(ext + "Rec(col: ColRef(name: \"a\", ordinal: 0), row_lines: 1, "
                              "source: Fit(at_stat: 1), value: Range(1.0, 2.0), rgb: (1, 2, 3), "
                              "kind: Number(SessionNumInterp(radix: 46)))",
                        read_rec));
  // The name is left out at one depth at a time: the outer record, a field's record, and the
  // record inside a variant.
  EXPECT_FALSE(read_text(ext + "(col: ColRef(name: \"a\", ordinal: 0), row_lines: 1)", read_rec));
  EXPECT_FALSE(read_text(ext + "Rec(col: (name: \"a\", ordinal: 0), row_lines: 1)", read_rec));
  EXPECT_FALSE(read_text(ext + "Rec(col: ColRef(name: \"a\", ordinal: 0), row_lines: 1, "
                               "kind: Number((radix: 46)))",
                         read_rec));
}

TEST(Typed, ImplicitSomeAllowsBareOptionValues) {
  const std::string ext = "#![enable(implicit_some)]";
  // Without the extension these bare values are errors, as "rows: (7, 3)" in the rejects shows.
  // The group inside Number shows that the setting reaches nested records.
  auto r = read_text(ext +
                         "(col: (name: \"a\", ordinal: 0), row_lines: 1, rows: (0, 49), "
                         "min: inf, kind: Number((radix: 44, group: 46)))",
                     read_rec);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->rows, (std::pair<std::uint64_t, std::uint64_t>(0, 49)));
  EXPECT_TRUE(r->min && std::isinf(*r->min));
  EXPECT_EQ(r->kind->group, 46);
  // The explicit forms stay valid with the extension on: None still gives an empty option, and
  // Some(2.5) is unwrapped once.
  r = read_text(ext +
                    "(col: (name: \"a\", ordinal: 0), row_lines: 1, rows: None, "
                    "min: Some(2.5))",
                read_rec);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->rows);
  EXPECT_EQ(r->min, 2.5);
}

TEST(Typed, UnwrapVariantNewtypesAcceptsBothForms) {
  const std::string ext = "#![enable(unwrap_variant_newtypes)]";
  // The extension adds the short form and does not replace the long one.
  for (const char* kind : {"Number(radix: 46, group: None)", "Number((radix: 46, group: None))"}) {
    auto r = read_text(ext + "(col: (name: \"a\", ordinal: 0), row_lines: 1, kind: " + kind + ")",
                       read_rec);
    ASSERT_TRUE(r) << kind << ": " << r.error().message;
    EXPECT_EQ(r->kind->radix, 46);
  }
  // Dropping the inner parentheses does not relax the record's rules: radix is still required.
  EXPECT_FALSE(read_text(ext + "(col: (name: \"a\", ordinal: 0), row_lines: 1, kind: "
                               "Number(group: None))",
                         read_rec));
}

TEST(Typed, FloatFieldsKeepSignAndWidth) {
  auto r = rec("num: -NaN, ch: 16777217");
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::isnan(r->num) && std::signbit(r->num));
  // 16777217 is 2^24+1, which a float cannot hold. It lies midway between 16777216 and 16777218,
  // and the tie goes to the even neighbour, 16777216.
  EXPECT_EQ(r->ch, 16777216.0f);
  // 0.1 read through a double and narrowed would still be 0.1f, but a value
  // halfway between two floats after the double rounding is not.
  r = rec("ch: 1.00000005960464477539062500000001");
  ASSERT_TRUE(r);
  // The text is slightly above 1 + 2^-24, the midpoint between 1 and the next float, so the
  // correct result is that next float. Rounded to double first, it would land exactly on the
  // midpoint, and the second rounding would then give 1.
  EXPECT_EQ(r->ch, std::nextafter(1.0f, 2.0f));
}

TEST(Typed, ErrorsPointAtTheOffendingValue) {
  auto r = read_text("(\n  col: (name: \"a\", ordinal: 0),\n  row_lines: 256,\n)", read_rec);
  ASSERT_FALSE(r);
  // In "  row_lines: 256," the name starts at column 3 and the number at column 14, so the error
  // points at the value and not at the field.
  EXPECT_EQ(r.error().message.rfind("line 3, column 14:", 0), 0u) << r.error().message;
  r = read_text("(\n  row_lines: 1,\n)", read_rec);
  ASSERT_FALSE(r);
  // There is no offending value to point at, so the test looks for the field's name anywhere in
  // the message.
  EXPECT_NE(r.error().message.find("missing field `col`"), std::string::npos);
}

TEST(Typed, WritingHelpersMirrorTheReaders) {
  enum class Dir { Asc, Desc };
  // enum_ident and enum_of both use this table, so its order has to follow that of Dir: Desc is 1
  // and selects the second name.
  constexpr std::array<std::string_view, 2> kDirs = {"Asc", "Desc"};
  std::vector<Dir> dirs = {Dir::Desc, Dir::Asc};
  std::optional<std::uint64_t> size = 512;
  // Fields are written in the order they are added. An empty option is written as None rather than
  // left out, as mtime shows.
  Value v = Value::record()
                .field("dirs", list_from(dirs, [&](Dir d) { return enum_ident(d, kDirs); }))
                .field("size", option_from(size, Value::u64))
                .field("mtime", option_from(std::optional<std::uint64_t>(), Value::u64));
  auto text = write(v, Style::Compact);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "(dirs:[Desc,Asc],size:Some(512),mtime:None)");
  auto back = read_text(*text, list_of(enum_of<Dir>(kDirs)));
  EXPECT_FALSE(back);  // a record is not a list
  // The list is read by itself through the same name table, which closes the circle from enum to
  // text and back.
  auto dirs_back = read_text("[Desc, Asc,]", list_of(enum_of<Dir>(kDirs)));
  ASSERT_TRUE(dirs_back);
  EXPECT_EQ(*dirs_back, dirs);
}

}  // namespace
}  // namespace velmora::ron
