/*
 * Pins down the canonical text byte for byte, since a signature made over one spelling fails for
 * any other. Two parameterised suites cover accepted inputs with their exact output and inputs
 * that must be refused. Separate tests look at very deep nesting, the limits between the number
 * layouts, and lookup among duplicate names.
 */
#include "law_data/canonical_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace calverond::law_data {
namespace {

// One accepted input; `name` becomes part of the test's name and so must be unique and made of
// letters, digits and underscores.
struct CanonCase {
  const char* name;
  std::string input;
  std::string expected;
};

class CanonicalForm : public ::testing::TestWithParam<CanonCase> {};

// The assertion on ok() has to come first, because the result is dereferenced after it.
TEST_P(CanonicalForm, WritesTheOneSignedText) {
  auto out = canonical_json(GetParam().input);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, GetParam().expected);
}

// The number cases show that the written form matters: 100 stays an integer, while 1E+2 becomes
// 100.0 and -0 becomes -0.0. The two integers just outside the 64-bit range turn into doubles, and
// 1e-400 underflows to 0.0 instead of being refused.
INSTANTIATE_TEST_SUITE_P(
    Values, CanonicalForm,
    ::testing::Values(
        CanonCase{"nested_sorted", R"({"b":1,"a":[{"d":"\u0001","c":null}]})",
                  R"({"a":[{"c":null,"d":"\u0001"}],"b":1})"},
        CanonCase{"white_space_dropped", " \t\r\n{ \"z\" : [ true , false ] ,\n \"y\" : { } , \"x\":[ ] } \n",
                  R"({"x":[],"y":{},"z":[true,false]})"},
        CanonCase{"later_duplicate_wins", R"({"a":1,"b":2,"a":{"k":3},"a":"last"})", R"({"a":"last","b":2})"},
        CanonCase{"duplicate_inside_nested", R"([{"x":1,"x":2},{"x":3}])", R"([{"x":2},{"x":3}])"},
        // Byte order of UTF-8 is code-point order: U+FF21 sorts before an
        // astral character although UTF-16 code units would say otherwise.
        CanonCase{"names_in_byte_order",
                  "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2,\"b\":3,\"B\":4,\"\":5,\"ab\":6,\"a\":7}",
                  "{\"\":5,\"B\":4,\"a\":7,\"ab\":6,\"b\":3,\"\xEF\xBC\xA1\":2,\"\xF0\x9F\x98\x80\":1}"},
        CanonCase{"short_escapes", R"("\b\t\n\f\r\"\\")", R"("\b\t\n\f\r\"\\")"},
        CanonCase{"other_controls_as_u00", R"("\u0000\u0001\u000b\u001f\u001F")",
                  R"("\u0000\u0001\u000b\u001f\u001f")"},
        CanonCase{"slash_del_and_non_ascii_unescaped",
                  R"("\/\u007f\u65e5\u00e9/)"
                  "\x7f"
                  R"(")",
                  "\"/\x7f\xE6\x97\xA5\xC3\xA9/\x7f\""},
        CanonCase{"surrogate_pair_decoded", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        CanonCase{"integers_keep_their_digits", "[0,100,-1,18446744073709551615,-9223372036854775808]",
                  "[0,100,-1,18446744073709551615,-9223372036854775808]"},
        CanonCase{"out_of_range_integers_are_doubles", "[18446744073709551616,-9223372036854775809]",
                  "[1.8446744073709552e19,-9.223372036854776e18]"},
        CanonCase{
            "doubles",
            "[1e3,1.0,-0,-0.0,0.0,1e16,1.5e-7,12.34,0.001234,1.234e33,1E+2,0.0001,0.00001,1e15,123456789012345678.0]",
            "[1000.0,1.0,-0.0,-0.0,0.0,1e16,1.5e-7,12.34,0.001234,1.234e33,100.0,0.0001,0.00001,1000000000000000.0,1."
            "2345678901234568e17]"},
        CanonCase{"shortest_round_trip", "[0.1,0.30000000000000004,5e-324,1.7976931348623157e308,1e-400]",
                  "[0.1,0.30000000000000004,5e-324,1.7976931348623157e308,0.0]"},
        CanonCase{"scalars_at_top", "  \"x\"  ", "\"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes std::string and not a C string, so that an input can contain a NUL byte.
class RefusedText : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedText, IsNoJson) { EXPECT_FALSE(JsonDocument::parse(GetParam()).ok()) << GetParam(); }

// Among the malformed bytes are a truncated sequence (C3), an overlong slash (C0 AF) and an
// encoded surrogate (ED A0 80). The last text is built with its length, 5, because the NUL inside
// it would otherwise end it early.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedText,
                         ::testing::Values("", "   ", "\xEF\xBB\xBF{}", "{} x", "{}{}", "01", "-", "1.", ".5", "+1",
                                           "1e", "1e+", "NaN", "Infinity", "1e400", "-1e400", "[1,]", "{\"a\":1,}",
                                           "{\"a\" 1}", "{a:1}", "'a'", "tru", "nul", "[", "{\"a\":", "\"\t\"",
                                           "\"a\nb\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\\ud800\"",
                                           "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\x41\"", "\"\\u12G4\"", "[1 2]",
                                           std::string("\"a\0b\"", 5)));

// At 300000 levels, a reader or writer that called itself for each level would be likely to
// exhaust the call stack.
TEST(CanonicalJson, DeepNestingNeitherOverflowsTheStackNorLosesLevels) {
  const size_t depth = 300000;
  std::string arrays(depth, '[');
  arrays += std::string(depth, ']');
  auto a = canonical_json(arrays);
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(*a, arrays);

  std::string objects;
  // The blanks are there to be dropped, so the output differs from the input and is checked by
  // size and beginning.
  for (size_t i = 0; i < depth; ++i) objects += "{ \"k\" : ";
  objects += "1";
  objects += std::string(depth, '}');
  auto o = canonical_json(objects);
  ASSERT_TRUE(o.ok()) << o.error();
  // Every level leaves five characters in front, {"k":, and one closing brace, and the innermost
  // value adds one more: 300000 * 6 + 1 = 1800001.
  EXPECT_EQ(o->size(), depth * 6 + 1);
  EXPECT_EQ(o->substr(0, 12), "{\"k\":{\"k\":{\"");

  // Brackets that are never closed must give an error at the end of the text, even with the whole
  // stack still open.
  EXPECT_FALSE(canonical_json(std::string(depth, '[')).ok());
}

// In these cases n is the decimal exponent for which 10^(n-1) <= |x| < 10^n. Positional layout
// holds for n from -4 to 16, so the values sit on both sides of each limit: 9999999999999998.0 has
// 16 digits before the point, while 1e16 would need 17.
TEST(CanonicalJson, DoubleLayoutAtTheBoundaries) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},           {9999999999999998.0, "9999999999999998.0"},  // n = 16: still positional
      {1e16, "1e16"},                                                      // n = 17
      {0.0001, "0.0001"},                                                  // n = -3
      {0.00012, "0.00012"},   {0.00001, "0.00001"},                        // n = -4: the last positional one
      {0.000012, "0.000012"}, {0.0000012, "1.2e-6"},                       // n = -5
      {-2.5, "-2.5"},         {1.5e300, "1.5e300"},
      {-1e-7, "-1e-7"},       {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_double(c.value), c.text) << c.text;
}

// Lookup has to find the same member that the canonical text contains; otherwise a check on
// "format" could read a value that is not part of the signed text.
TEST(JsonDocument, MemberLookupSeesTheLaterDuplicate) {
  auto doc = JsonDocument::parse(R"({"p":{"format":"old"},"p":{"format":"new"},"s":1})");
  ASSERT_TRUE(doc.ok());
  const JsonNode& root = doc->node(doc->root());
  const JsonNode* p = doc->member(root, "p");
  ASSERT_NE(p, nullptr);
  const JsonNode* f = doc->member(*p, "format");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->text, "new");
  EXPECT_EQ(doc->member(root, "q"), nullptr);
  EXPECT_EQ(doc->member(*doc->member(root, "s"), "x"), nullptr);  // not an object
}

}  // namespace
}  // namespace calverond::law_data
