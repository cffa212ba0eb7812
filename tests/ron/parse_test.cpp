// The grammar: what the reader tolerates, what it rejects, and the tree it
// builds. Record-level rules (names, duplicates, missing fields) are in
// typed_test.cpp.

#include "ron/parse.hpp"

#include <string>

#include <gtest/gtest.h>

#include "ron/write.hpp"

namespace velmora::ron {
namespace {

// The compact rendering of what was read: a readable fingerprint of the tree.
std::string tree(std::string_view text) {
  auto doc = parse(text);
  // A failed parse becomes ordinary text, so a table test that expected a tree shows the parser's
  // message in its mismatch.
  if (!doc) return "error: " + doc.error().message;
  return *write(doc->root, Style::Compact);
}

TEST(Parse, ToleratesWhitespaceCommentsAndTrailingCommas) {
  // The expected text follows the writer's own style, not the input's. Raw strings come back
  // quoted and escaped, so a raw backslash and n become \\n, and an escaped emoji comes back as
  // itself. r#type loses its prefix because the name is plain, while r#a.b keeps it for the dot.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"(a:1,b:[1,2],)", "(a:1,b:[1,2])"},
      {" \t\r\n(a: 1 , b : [ 1 , 2 , ] , ) \n\n", "(a:1,b:[1,2])"},
      {"// leading\n(a: 1) // trailing comment without newline", "(a:1)"},
      {"(a: /* inline */ 1, /* nested /* block */ still */ b: 2)", "(a:1,b:2)"},
      {"(a:1)/**/", "(a:1)"},
      {"\v\f(a:1)\u0085\u200e\u200f\u2028\u2029", "(a:1)"},
      {"(\n    a: \"multi\nline\",\n)", "(a:\"multi\\nline\")"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"()", "()"},
      {"{\"k\": 1, 2: [3],}", "{\"k\":1,2:[3]}"},
      {"Name(a: 1)", "Name(a:1)"},
      {"Name (1, 2,)", "Name(1,2)"},
      {"Name()", "Name()"},
      {"Unit", "Unit"},
      {"(r#type: 1, r#a.b: 2)", "(type:1,r#a.b:2)"},
      {"Some(1,)", "Some(1)"},
      {"Some ( None )", "Some(None)"},
      {"(Some((1, 2)), None)", "(Some((1,2)),None)"},
      {"r\"raw \\n\"", "\"raw \\\\n\""},
      {"r#\"has \"quote\"\"#", "\"has \\\"quote\\\"\""},
      {"r##\"a \"# b\"##", "\"a \\\"# b\""},
      {"'x'", "'x'"},
      {"'\\''", "'\\''"},
      {"'\\u{1F600}'", "'😀'"},
      {"b\"a\\xff\\n\"", "b\"a\\xff\\n\""},
      {"br#\"raw\"#", "b\"raw\""},
      {"[true, false]", "[true,false]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(Parse, NumberForms) {
  // Integers come back in decimal: 0x2c is 2*16+12 = 44 and 0o17 is 8+7 = 15. The lone 39-digit
  // number is 2^128-1, the largest accepted. An integer -0 loses its sign, while the float -0.0
  // keeps it. Floats too large or too small for a double turn into infinity or zero instead of
  // failing.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"[0x2c, 0o17, 0b101, 1_000, +7, -7, 0xFF_ff]", "[44,15,5,1000,7,-7,65535]"},
      {"[5u8, 255u8, 7i32, -128i8, 18446744073709551615u64]",
       "[5,255,7,-128,18446744073709551615]"},
      {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},
      {"[-0, -0u8]", "[0,0]"},
      {"[1.5, 1., .5, 1e3, 1E-2, 2.5e+1, 1_0.2_5, 3f64, 1.5f32, -0.0]",
       "[1.5,1.0,0.5,1000.0,0.01,25.0,10.25,3.0,1.5,-0.0]"},
      {"[inf, +inf, -inf, NaN, +NaN, -NaN, inff32, NaNf64]", "[inf,inf,-inf,NaN,NaN,-NaN,inf,NaN]"},
      {"[1e400, -1e400, 1e-400]", "[inf,-inf,0.0]"},
      // Exponents beyond any integer type still decide the direction.
      {"[0770e0000009223372036854775807, 1e-99999999999999999999, 0.001e+99999999999999999999]",
       "[inf,0.0,inf]"},
      // Wrong spellings of the special values are identifiers, not floats.
      {"[Inf, nan, infinity]", "[Inf,nan,infinity]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(Parse, ExtensionAttributes) {
  // The two attributes add up, and spaces, a trailing comma and a comment between them and the
  // value are allowed.
  auto doc = parse(
      "#![enable(implicit_some)]\n#! [ enable ( unwrap_variant_newtypes , "
      "explicit_struct_names, ) ]\n // c\n (a: 1)");
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_TRUE(doc->ext.implicit_some);
  EXPECT_TRUE(doc->ext.unwrap_variant_newtypes);
  EXPECT_TRUE(doc->ext.explicit_struct_names);
  EXPECT_FALSE(doc->ext.unwrap_newtypes);
  // The result replaces the earlier document, and its flags start afresh: implicit_some is off
  // again.
  doc = parse("#![enable(unwrap_newtypes)] 1");
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->ext.unwrap_newtypes);
  EXPECT_FALSE(doc->ext.implicit_some);
}

TEST(Parse, Rejects) {
  const char* cases[] = {
      "",
      "   // only a comment",
      "\xEF\xBB\xBF(a: 1)",  // a byte order mark is not whitespace
      "(a: 1) x",
      "(a: 1))",
      "(a: 1) (b: 2)",
      "(a: 1 /* unterminated",
      "(a: 1) /* /* nested */",
      "(a 1)",
      "(a: 1 b: 2)",
      "(a: 1, 2)",
      "[1 2]",
      "[1,,2]",
      "[1",
      "{1 2}",
      "{\"k\": 1",
      "(a: )",
      "\"unterminated",
      "\"bad \\b escape\"",
      "\"bad \\f escape\"",
      "\"bad \\/ escape\"",
      "\"\\x80\"",
      "\"\\x4\"",
      "\"\\u{}\"",
      "\"\\u{1234567}\"",
      "\"\\u{d800}\"",
      "\"\\u{110000}\"",
      "\"\\u1234\"",
      "r#\"unterminated\"",
      "''",
      "'ab'",
      "None()",
      "Some",
      "Some(1, 2)",
      "Some()",
      "0x",
      "0xg",
      "0x_1",
      "1.5u8",
      "256u8",
      "-1u32",
      "128i8",
      "12abc",
      "1e",
      "1.5.5",
      "-",
      "+",
      "#![enable(no_such_extension)] 1",
      "#![enable()] 1",
      "#![disable(implicit_some)] 1",
      "#![enable(implicit_some)",
      "1 #![enable(implicit_some)]",
      "340282366920938463463374607431768211456",
      "\xff",
      "\"\xc3\"",
      "@",
  };
  for (const char* text : cases)
    EXPECT_FALSE(parse(text)) << text;
}

// Wraps the number 1 in the given number of brackets: nested(2, "[", "]") gives [[1]].
std::string nested(int depth, const char* open, const char* close) {
  std::string s;
  for (int i = 0; i < depth; ++i)
    s += open;
  s += "1";
  for (int i = 0; i < depth; ++i)
    s += close;
  return s;
}

TEST(Parse, NestingLimitCountsEveryBracket) {
  EXPECT_TRUE(parse("(skip: " + nested(10, "[", "]") + ")"));
  // The limit is inclusive: exactly kMaxDepth levels parse, and one more is refused.
  EXPECT_TRUE(parse(nested(kMaxDepth, "[", "]")));
  EXPECT_FALSE(parse(nested(kMaxDepth + 1, "[", "]")));
  // The deep value sits in a field that no reader asks for, and the parser refuses it all the
  // same. Lists, Some, maps and named tuples are tried separately because each must count towards
  // the limit.
  EXPECT_FALSE(parse("(skip: " + nested(300, "[", "]") + ")"));
  EXPECT_FALSE(parse("(skip: " + nested(300, "Some(", ")") + ")"));
  EXPECT_FALSE(parse("(skip: " + nested(300, "{1:", "}") + ")"));
  EXPECT_FALSE(parse("(skip: " + nested(300, "V(", ")") + ")"));
}

TEST(Parse, ErrorsCarryLineAndColumn) {
  auto doc = parse("(\n    a: 1,\n    b: \"é\" x,\n)");
  ASSERT_FALSE(doc);
  // rfind with start 0 tests for a prefix. Columns count characters, not bytes: the x stands at
  // column 12, and counting the two bytes of é would give 13.
  EXPECT_EQ(doc.error().message.rfind("line 3, column 12:", 0), 0u) << doc.error().message;
  doc = parse("(a: \"\\q\")");
  ASSERT_FALSE(doc);
  // The position is that of the backslash, the sixth character, not the start of the string at
  // column 5.
  EXPECT_EQ(doc.error().message.rfind("line 1, column 6:", 0), 0u) << doc.error().message;
}

TEST(Parse, TreeKeepsKindsPositionsAndOrder) {
  auto doc = parse("(\n  b: 1,\n  a: 2.0,\n  b: 'c',\n)");
  ASSERT_TRUE(doc);
  const Value& r = doc->root;
  ASSERT_EQ(r.kind(), Kind::Struct);
  ASSERT_EQ(r.fields().size(), 3u);  // duplicates are kept for the typed layer to judge
  EXPECT_EQ(r.fields()[0].name, "b");
  EXPECT_EQ(r.fields()[0].value.kind(), Kind::Int);
  EXPECT_EQ(r.fields()[1].value.kind(), Kind::Float);
  EXPECT_EQ(r.fields()[2].value.kind(), Kind::Char);
  // The position belongs to the value and not to the field name: in "  a: 2.0" the name is at
  // column 3 and the number at column 6.
  EXPECT_EQ(r.fields()[1].value.pos().line, 3u);
  EXPECT_EQ(r.fields()[1].value.pos().column, 6u);
}

}  // namespace
}  // namespace velmora::ron
