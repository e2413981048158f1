/*
 * Checks which pairs of path and body is_allowed_ollama_request lets through. A table of cases
 * runs through one parameterized test, and a separate test covers the body size limit. The
 * generate cases mostly start from one accepted body and replace a single piece of its text, so
 * that a refusal can be traced to that one change. The expectations are strict on purpose: the
 * path must match exactly, and values that are merely equivalent are not enough.
 */
#include "ollama/allow_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace calverond::ollama {
namespace {

// A body of nullopt means that no body was given, which is not the same as an empty one:
// /api/version is accepted with nullopt and refused with an empty string. The label also becomes
// the test name, so labels must stay distinct after every character other than a letter or digit
// has turned into an underscore.
struct Case {
  const char* label;
  std::string path;
  std::optional<std::string> body;
  bool allowed;
};

// The accepted generate body. The cases below search it for exact pieces of text, so a change to
// its spacing, member order or values must be carried over to them.
const std::string kGenerate =
    R"({"model":"qwen3.5:4b","prompt":"書類の種類は？","stream":false,"format":"json","options":{"temperature":0}})";

// Replaces the first occurrence only. The text must be present: otherwise find gives npos and
// replace throws std::out_of_range. An empty second argument removes a member, and the caller has
// to include the right comma for the rest to stay valid JSON: the one after "stream", but the one
// before "options", which comes last.
std::string generate_with(const std::string& replace, const std::string& with) {
  std::string body = kGenerate;
  body.replace(body.find(replace), replace.size(), with);
  return body;
}

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter instead
// of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class AllowList : public ::testing::TestWithParam<Case> {};

TEST_P(AllowList, DecidesAsExpected) {
  const Case& c = GetParam();
  EXPECT_EQ(is_allowed_ollama_request(c.path, c.body), c.allowed) << c.label;
}

// The temperature must be written as 0: 0.0 and 0e0 are equal in value and still refused. A
// repeated member name refuses the body whichever copy comes last and however deep it sits, and
// names differing only in case count as repeats, even with U+017F (bytes C5 BF), which folds to s.
// The same name in two different objects is no repeat. Looking up a member is stricter than the
// repeat check: "Model" alone does not stand in for "model", while an escaped key that decodes to
// "model" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowList,
    ::testing::Values(
        Case{"version without body", "/api/version", std::nullopt, true},
        Case{"version with empty body", "/api/version", std::string(), false},
        Case{"version with body", "/api/version", std::string("{}"), false},
        Case{"show 4b", "/api/show", std::string(R"({"model":"qwen3.5:4b"})"), true},
        Case{"show 9b", "/api/show", std::string(R"({"model":"qwen3.5:9b"})"), true},
        Case{"show other members ignored", "/api/show", std::string(R"({"verbose":true,"model":"qwen3.5:9b"})"), true},
        Case{"show name with trailing space", "/api/show", std::string(R"({"model":"qwen3.5:4b "})"), false},
        Case{"show other model", "/api/show", std::string(R"({"model":"llama3:8b"})"), false},
        Case{"show upper-case name", "/api/show", std::string(R"({"model":"QWEN3.5:4b"})"), false},
        Case{"show model not a string", "/api/show", std::string(R"({"model":["qwen3.5:4b"]})"), false},
        Case{"show without body", "/api/show", std::nullopt, false},
        Case{"show array body", "/api/show", std::string(R"([{"model":"qwen3.5:4b"}])"), false},
        Case{"show string body", "/api/show", std::string(R"("qwen3.5:4b")"), false},
        Case{"show not JSON", "/api/show", std::string(R"({"model":"qwen3.5:4b")"), false},
        Case{"show trailing data", "/api/show", std::string(R"({"model":"qwen3.5:4b"} {})"), false},
        Case{"show surrounding white space", "/api/show", std::string(" \n{\"model\":\"qwen3.5:4b\"}\n "), true},
        Case{"show byte-order mark", "/api/show", std::string("\xEF\xBB\xBF{\"model\":\"qwen3.5:4b\"}"), false},
        Case{"show escaped key", "/api/show", std::string(R"({"mod\u0065l":"qwen3.5:4b"})"), true},
        Case{"show repeated model", "/api/show", std::string(R"({"model":"qwen3.5:4b","model":"llama3:70b"})"), false},
        Case{"show repeated model, allowed last", "/api/show",
             std::string(R"({"model":"llama3:70b","model":"qwen3.5:4b"})"), false},
        Case{"show model repeated in other case", "/api/show",
             std::string(R"({"model":"qwen3.5:4b","Model":"llama3:70b"})"), false},
        Case{"show only other-case model", "/api/show", std::string(R"({"Model":"qwen3.5:4b"})"), false},
        Case{"generate allowed", "/api/generate", kGenerate, true},
        Case{"generate 9b", "/api/generate", generate_with("4b", "9b"), true},
        Case{"generate temperature 0.0", "/api/generate", generate_with(R"("temperature":0)", R"("temperature":0.0)"),
             false},
        Case{"generate temperature 0e0", "/api/generate", generate_with(R"("temperature":0)", R"("temperature":0e0)"),
             false},
        Case{"generate temperature 1", "/api/generate", generate_with(R"("temperature":0)", R"("temperature":1)"),
             false},
        Case{"generate temperature string", "/api/generate",
             generate_with(R"("temperature":0)", R"("temperature":"0")"), false},
        Case{"generate temperature missing", "/api/generate", generate_with(R"({"temperature":0})", R"({"top_k":1})"),
             false},
        Case{"generate options not an object", "/api/generate", generate_with(R"({"temperature":0})", R"([0])"), false},
        Case{"generate without options", "/api/generate", generate_with(R"(,"options":{"temperature":0})", ""), false},
        Case{"generate stream missing", "/api/generate", generate_with(R"("stream":false,)", ""), false},
        Case{"generate stream true", "/api/generate", generate_with(R"("stream":false)", R"("stream":true)"), false},
        Case{"generate stream as string", "/api/generate", generate_with(R"("stream":false)", R"("stream":"false")"),
             false},
        Case{"generate format other", "/api/generate", generate_with(R"("format":"json")", R"("format":"text")"),
             false},
        Case{"generate format schema", "/api/generate",
             generate_with(R"("format":"json")", R"("format":{"type":"object"})"), false},
        Case{"generate format missing", "/api/generate", generate_with(R"("format":"json",)", ""), false},
        Case{"generate other model", "/api/generate", generate_with("qwen3.5:4b", "qwen3.5:32b"), false},
        Case{"generate stream repeated", "/api/generate",
             generate_with(R"("stream":false)", R"("stream":false,"stream":true)"), false},
        Case{"generate temperature repeated", "/api/generate",
             generate_with(R"("temperature":0)", R"("temperature":0,"temperature":2)"), false},
        Case{"generate temperature repeated in other case", "/api/generate",
             generate_with(R"("temperature":0)", R"("temperature":0,"TEMPERATURE":2)"), false},
        Case{"generate stream repeated with long s", "/api/generate",
             generate_with(R"("stream":false)", "\"stream\":false,\"\xC5\xBFtream\":true"), false},
        Case{"generate repeat deep inside another member", "/api/generate",
             generate_with(R"("prompt":"書類の種類は？")", R"("images":[{"a":1,"a":2}])"), false},
        Case{"generate same name in different objects", "/api/generate",
             generate_with(R"("prompt":"書類の種類は？")", R"("x":{"model":"other"})"), true},
        // The JSON parser stops at a NUL byte; the server would read on.
        Case{"show with NUL and a second object", "/api/show",
             std::string(R"({"model":"qwen3.5:4b"})") + '\0' + R"({"model":"evil"})", false},
        Case{"generate with a trailing NUL", "/api/generate", kGenerate + '\0', false},
        Case{"NUL inside a text", "/api/show", std::string(R"({"model":"qwen3.5:4b","x":")") + '\0' + "\"}", false},
        Case{"unknown path", "/api/chat", kGenerate, false},
        Case{"path with query", "/api/version?x=1", std::nullopt, false},
        Case{"path with trailing slash", "/api/show/", std::string(R"({"model":"qwen3.5:4b"})"), false},
        Case{"empty path", "", std::nullopt, false}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      // GoogleTest takes only letters, digits and underscores in these names, so "show 4b" becomes
      // show_4b. The cast is needed because isalnum is undefined for a negative char.
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A body just under the size limit is parsed; one byte more is refused
// before any parsing (so even a valid object is refused).
TEST(AllowListSize, TheBodyLimitIsFourMillionOneHundredThousandBytes) {
  // The head is 32 bytes and the tail 2, which leaves 4,099,966 filler bytes for a body of exactly
  // 4,100,000. The padding sits in a member that /api/show ignores, so size alone decides.
  const std::string head = R"({"model":"qwen3.5:4b","prompt":")";
  const std::string tail = R"("})";
  std::string body = head + std::string(4'100'000 - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(body.size(), 4'100'000u);
  EXPECT_TRUE(is_allowed_ollama_request("/api/show", body));
  // The extra byte goes inside the prompt text, so the body remains valid JSON with an allowed
  // model and only its length changes.
  body.insert(head.size(), "a");
  ASSERT_EQ(body.size(), 4'100'001u);
  EXPECT_FALSE(is_allowed_ollama_request("/api/show", body));
}

}  // namespace
}  // namespace calverond::ollama
