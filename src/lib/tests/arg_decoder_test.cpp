// The decoder's own edge cases, without a host: the same rules are exercised
// end to end through the test host by the web host tests.
#include <gtest/gtest.h>

#include "lib/command.h"
#include "lib/tests/fake_app.h"
#include "ocr_command/ocr_state.h"

namespace calverond::lib {
namespace {

// The order matters to the tests: values are read back by position, and id, being first, is the
// key named when the payload as a whole is refused.
constexpr ArgSpec kArgs[] = {{"id", ArgKind::Text},         {"width", ArgKind::Count},
                             {"pixels", ArgKind::ByteList}, {"body", ArgKind::OptionalText},
                             {"cells", ArgKind::TextList},  {"allowLossy", ArgKind::Flag}};
// The body is null because these tests only decode and never run the command.
const CommandSpec kSpec{"probe", kArgs, nullptr};

// Shared by most tests below. The application is static so that it outlives the returned Args,
// which can give access to it.
Result<Args> decode(const std::string& json) {
  static testing::FakeApp app;
  shell::Payload p;
  p.json = json;
  return decode_args(kSpec, p, app);
}

TEST(ArgDecoder, DecodesEveryKind) {
  auto a = decode(R"({"id":"x\u00e9","width":18446744073709551615,"pixels":[0, 255 ,7],"body":null,
                      "cells":["a",""],"allowLossy":true,"extra":{"ignored":[1,2]}})");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->text(0), "xé");
  EXPECT_EQ(a->count(1), 18446744073709551615ull);
  EXPECT_EQ(a->bytes(2), (std::vector<std::uint8_t>{0, 255, 7}));
  // An explicit null counts as no text, just as a missing body does.
  EXPECT_FALSE(a->optional_text(3));
  EXPECT_EQ(a->texts(4), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(a->flag(5));
}

TEST(ArgDecoder, RefusalsNameTheFirstBadKey) {
  // Closes an object that has given id and width. It leaves out body, which is optional, so that
  // the bad value in front is the only reason for a refusal.
  const std::string ok_tail = R"(,"pixels":[],"cells":[],"allowLossy":false})";
  struct Case {
    std::string json;
    std::string key;
    std::string detail_part;
  };
  // Number limits are tried just past the edge: 18446744073709551616 is 2^64, one more than a
  // count can hold, and 256 is one more than a byte. The key allow_lossy shows that names must
  // match exactly. A list as the payload has no members, so it reads as a missing id. For the
  // unclosed object the detail is empty, which matches any text, so only the opening of the
  // message is checked there.
  const Case cases[] = {
      {R"({"id":5,"width":1)" + ok_tail, "id", "expected a string"},
      {R"({"id":"a","width":-1)" + ok_tail, "width", "integer `-1`"},
      {R"({"id":"a","width":1.5)" + ok_tail, "width", "floating point"},
      {R"({"id":"a","width":18446744073709551616)" + ok_tail, "width", "expected u64"},
      {R"({"id":"a","width":1,"pixels":[1,256],"cells":[],"allowLossy":false})", "pixels", "integer `256`"},
      // A leading zero is no JSON number: the payload as a whole is refused.
      {R"({"id":"a","width":1,"pixels":[1,01],"cells":[],"allowLossy":false})", "id", "expected `,` or `]`"},
      {R"({"id":"a","width":1,"pixels":"abc","cells":[],"allowLossy":false})", "pixels", "expected a sequence"},
      {R"({"id":"a","width":1,"pixels":[],"body":{},"cells":[],"allowLossy":false})", "body", "map"},
      {R"({"id":"a","width":1,"pixels":[],"body":3,"cells":[],"allowLossy":false})", "body", "integer"},
      {R"({"id":"a","width":1,"pixels":[],"cells":["a",1],"allowLossy":false})", "cells", "expected a string"},
      {R"({"id":"a","width":1,"pixels":[],"cells":[],"allowLossy":"true"})", "allowLossy", "expected a boolean"},
      {R"({"id":"a","width":1,"pixels":[],"cells":[],"allow_lossy":true})", "allowLossy",
       "command probe missing required key allowLossy"},
      {R"({"width":1})", "id", "command probe missing required key id"},
      {R"([1,2])", "id", "command probe missing required key id"},
      {R"({"id":null,"width":1})", "id", "null"},
      {R"({"id":"a")", "id", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto a = decode(c.json);
    // An assertion and not an expectation, since error() below needs a refusal; the first case
    // that decodes ends the test.
    ASSERT_FALSE(a);
    // rfind with position 0 matches only at the start, so the key and the command must open the
    // message.
    EXPECT_EQ(a.error().rfind("invalid args `" + c.key + "` for command `probe`: ", 0), 0u) << a.error();
    EXPECT_NE(a.error().find(c.detail_part), std::string::npos) << a.error();
  }
}

// The whole payload is read as JSON before any argument is taken from it:
// malformed text anywhere, in members no argument names included, refuses
// the call with the reader's description and position.
TEST(ArgDecoder, MalformedPayloadsAreRefusedWhole) {
  // Completes a payload whose last member so far is width.
  const std::string tail = R"(,"pixels":[],"cells":[],"allowLossy":false})";
  struct Case {
    std::string json;
    std::string detail;  // after "invalid args `id` for command `probe`: "
  };
  const Case cases[] = {
      {R"({"id":"a","width":01)" + tail, "expected `,` or `}` at line 1 column 20"},
      {R"({"text":"a","allowLossy":false,"x":tru})", "expected ident at line 1 column 39"},
      {R"({"id":"a","x":nul})", "expected ident at line 1 column 18"},
      {R"({"id":"a","x":[1,]})", "expected value at line 1 column 18"},
      {R"({"id":"a","x":{"b":1,}})", "key must be a string at line 1 column 22"},
      {R"({"id":"a","x":{"b" 1}})", "expected `:` at line 1 column 20"},
      {R"({"id":"a","x":1.})", "invalid number at line 1 column 17"},
      {R"({"id":"a","x":-})", "invalid number at line 1 column 16"},
      {R"({"id":"a","x":1e+})", "invalid number at line 1 column 18"},
      {R"({"id":"a","x":+1})", "expected value at line 1 column 15"},
      {R"({"id":"a","x":"\q"})", "invalid escape at line 1 column 17"},
      {R"({"id":"a","x":"\u12G4"})", "invalid escape at line 1 column 18"},
      {R"({"id":"a","x":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 16"},
      {R"({"id":"a","x":"\ud800x"})", "lone leading surrogate in hex escape at line 1 column 16"},
      {"{\"id\":\"a\",\"x\":\"\t\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 16"},
      {"{\"id\":\"a\",\"x\":\"\xff\"}", "invalid unicode code point at line 1 column 16"},
      {"{\"id\":\"a\",\n\"x\":[1 2]}", "expected `,` or `]` at line 2 column 8"},
      {R"({"id":"a"} x)", "trailing characters at line 1 column 12"},
      {R"({"id":"a"}})", "trailing characters at line 1 column 11"},
      {R"({"id":"a","x":[[1])", "EOF while parsing a list at line 1 column 18"},
      {R"({"id":"a","x":{"b":)", "EOF while parsing a value at line 1 column 19"},
      {R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
      {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      // A NUL byte ends nothing: it is a byte the grammar does not allow.
      {std::string(R"({"id":"a"})") + '\0' + "garbage", "trailing characters at line 1 column 11"},
      {std::string(R"({"id":"a","x":")") + '\0' + R"("})",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto a = decode(c.json);
    ASSERT_FALSE(a);
    // The full message is compared. It names id, the first argument, even when the broken text
    // sits in another member, because no argument has been looked at yet.
    EXPECT_EQ(a.error(), "invalid args `id` for command `probe`: " + c.detail);
  }
  // Well-formed values of every kind in an ignored member pass.
  auto ok = decode(R"({"id":"a","x":[-0,1.5e-3,2E+10,true,false,null,"\ud83d\ude00\n\/",{"":{}}],"width":0)" + tail);
  EXPECT_TRUE(ok) << ok.error();
}

// Nesting has no depth limit in JSON; it must cost nothing but time. A
// refusal names a list or an object by its kind, never by writing it out.
TEST(ArgDecoder, DeepNestingIsDecodedWithoutRecursion) {
  // Deep enough that a decoder calling itself once per level would risk running out of stack.
  const std::size_t depth = 100000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  // Starts without a comma, unlike the tails above, because here the nested member comes first and
  // brings its own.
  const std::string tail = R"("id":"a","width":1,"pixels":[],"allowLossy":false})";
  // The first cell is itself a deep list. The payload is valid JSON, so the refusal comes from the
  // argument's type and names cells.
  auto cells = decode(R"({"cells":[)" + deep + "]," + tail);
  ASSERT_FALSE(cells);
  EXPECT_EQ(cells.error(), "invalid args `cells` for command `probe`: invalid type: sequence, expected a string");
  // The bad element is now the second one, an object that holds the nesting.
  auto map = decode(R"({"cells":["a",{"b":)" + deep + "}]," + tail);
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error(), "invalid args `cells` for command `probe`: invalid type: map, expected a string");
  // In a member no argument names, the same nesting must be read past and accepted.
  auto ignored = decode(R"({"x":)" + deep + R"(,"cells":[],)" + tail);
  EXPECT_TRUE(ignored) << ignored.error();
  // Never closed, so this is malformed JSON and the refusal names id, not cells.
  auto unclosed = decode(R"({"cells":)" + std::string(depth, '['));
  ASSERT_FALSE(unclosed);
  // The text {"cells": takes 9 columns and each bracket one more, so the input ends at column
  // 100009.
  EXPECT_EQ(unclosed.error(), "invalid args `id` for command `probe`: EOF while parsing a list at line 1 column " +
                                  std::to_string(9 + depth));
}

// Texts are decoded by our own code; nlohmann's reader is the reference.
TEST(ArgDecoder, TextsDecodeAsAnIndependentReaderReadsThem) {
  const std::string tokens[] = {
      R"("")",
      R"("plain")",
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u0000\u001f\u00e9\u3000\uffff")",
      R"("\ud83d\ude00 and \uD834\uDD1E")",
      "\"山田太郎 \xF0\x9F\x98\x80 現場\"",
      R"("a\\"b")",
      R"("\\\\")",
      R"("tail\n")",
  };
  for (const auto& token : tokens) {
    SCOPED_TRACE(token);
    // The token serves as the id and as the only cell, so single texts and list elements are both
    // compared.
    auto a = decode(R"({"id":)" + token + R"(,"width":0,"pixels":[],"cells":[)" + token + R"(],"allowLossy":true})");
    // This token has to leave the loop here, because the reference parse below throws on malformed
    // text.
    if (token == R"("a\\"b")") {
      EXPECT_FALSE(a);  // the string ends after the escaped backslash; b" is no JSON
      continue;
    }
    ASSERT_TRUE(a) << a.error();
    const std::string expected = nlohmann::json::parse(token).get<std::string>();
    EXPECT_EQ(a->text(0), expected);
    EXPECT_EQ(a->texts(4), std::vector<std::string>{expected});
  }
}

TEST(ArgDecoder, BytesPayloadAndMissingState) {
  testing::FakeApp app;
  shell::Payload bytes;
  bytes.kind = shell::Payload::Kind::Bytes;
  // No headers are passed along with the raw body, so there is nowhere to take id from.
  auto a = decode_args(kSpec, bytes, app);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(),
            "invalid args `id` for command `probe`: command probe expected a value for key id but the IPC call used a "
            "bytes payload");
  // A type local to this test, so no application can have registered it.
  struct Unregistered {};
  static constexpr ArgSpec kStateArgs[] = {state_arg<Unregistered>()};
  const CommandSpec spec{"needs_state", kStateArgs, nullptr};
  // The payload kind plays no part here: a state comes from the application's registry, not from
  // the call.
  auto s = decode_args(spec, bytes, app);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(),
            "state not managed for field `state` on command `needs_state`. You must call `.manage()` before using "
            "this command");
}

TEST(ArgDecoder, LargePixelArrayDecodesExactly) {
  std::string json = R"({"id":"p","width":1,"pixels":[)";
  std::vector<std::uint8_t> expect;
  // Values wrap after 255, so element 256 is 0 again and a lost or doubled element shifts all that
  // follow.
  for (int i = 0; i < 300000; ++i) {
    // Every seventh separator has blanks around it, which mixes both spellings in one list.
    if (i) json += i % 7 ? "," : " , ";
    json += std::to_string(i % 256);
    expect.push_back(static_cast<std::uint8_t>(i % 256));
  }
  json += R"(],"cells":[],"allowLossy":false})";
  auto a = decode(json);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->bytes(2), expect);
}

// A raw body becomes its argument without a copy: the bytes the call
// carried are the very bytes the command receives.
TEST(ArgDecoder, ARawBodyIsMovedIntoItsArgument) {
  testing::FakeApp app({}, std::make_shared<ocr::OcrState>());
  const CommandSpec* spec = find_command("ocr_recognize");
  ASSERT_NE(spec, nullptr);
  shell::Payload payload;
  payload.kind = shell::Payload::Kind::Bytes;
  // One byte for each pixel of a 2480 by 16 image, 39680 in all.
  payload.bytes.assign(2480 * 16, 200);
  // Taken before decoding: a moved vector keeps its buffer, so an equal address afterwards proves
  // that nothing was copied.
  const std::uint8_t* carried = payload.bytes.data();
  // The body holds only the pixels; the other arguments come as name and text pairs, with the
  // numbers written out in decimal.
  auto a = decode_args(*spec, payload, app, {{"id", "p"}, {"width", "2480"}, {"height", "16"}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->bytes(3).data(), carried);
  EXPECT_EQ(a->bytes(3).size(), 2480u * 16);
  // The caller's payload is used up by decoding and cannot be decoded a second time.
  EXPECT_TRUE(payload.bytes.empty());
}

// The misses differ from a real name by case, by a trailing blank and by one missing letter.
TEST(CommandTable, NamesMatchExactly) {
  EXPECT_NE(find_command("quit_app"), nullptr);
  EXPECT_EQ(find_command("QUIT_APP"), nullptr);
  EXPECT_EQ(find_command("quit_app "), nullptr);
  EXPECT_EQ(find_command("quit_ap"), nullptr);
  EXPECT_LE(command_table().size(), 20u);
}

}  // namespace
}  // namespace calverond::lib
