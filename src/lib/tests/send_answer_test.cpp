// How the dispatcher writes each kind of answer.
#include <gtest/gtest.h>

#include "lib/command.h"
#include "lib/tests/fake_app.h"

namespace calverond::lib {
namespace {

using testing::Captured;
using testing::CapturingResponder;

// received() does not wait, so send_answer must have answered by the time it returns. The result
// is a copy and outlives the local responder.
Captured sent(const Answer& a) {
  CapturingResponder r;
  send_answer(r, a);
  return *r.received();
}

TEST(SendAnswer, EachKindReachesThePageAsItShould) {
  // ordered_json keeps insertion order. A plain nlohmann::json would sort the keys and write
  // "size" before "taken_at".
  nlohmann::ordered_json rec;
  rec["taken_at"] = "2026-12-16";
  rec["size"] = 12u;
  struct Case {
    const char* name;
    Answer answer;
    int status;
    std::string content_type;
    std::string body;
  };
  // The same kind of data takes two forms: byte_array writes 0, 7, 255 as decimal text, while
  // raw_bytes sends the bytes themselves. That row's expected string needs its length of 3 to keep
  // the final NUL.
  const Case cases[] = {
      {"null", Answer::null(), 200, "application/json", "null"},
      {"record keeps its field order", Answer::json(rec), 200, "application/json",
       R"({"taken_at":"2026-12-16","size":12})"},
      {"written JSON text as it is", Answer::json_text(R"(["a\"b",1])"), 200, "application/json", R"(["a\"b",1])"},
      {"bytes as a JSON array", Answer::byte_array({0, 7, 255}), 200, "application/json", "[0,7,255]"},
      {"no bytes", Answer::byte_array({}), 200, "application/json", "[]"},
      {"raw bytes", Answer::raw_bytes({0x89, 'P', 0}), 200, "application/octet-stream", std::string("\x89P\0", 3)},
      {"error text", Answer::error("バックアップを読めません（x）"), 400, "application/json",
       "\"バックアップを読めません（x）\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Captured got = sent(c.answer);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.content_type, c.content_type);
    EXPECT_EQ(got.body, c.body);
  }
}

TEST(SendAnswer, AValueThatCannotBeWrittenAsJsonIsAJsonError) {
  // Storing these bytes succeeds; it is writing them out that fails, because nlohmann's dump
  // rejects invalid UTF-8 by default.
  nlohmann::ordered_json bad = std::string("\xff\xfe");
  Captured got = sent(Answer::json(bad));
  EXPECT_EQ(got.status, 400);
  // Parsing the body also shows that the error itself is a valid JSON string. Just its prefix is
  // checked, leaving the wording after it open.
  const std::string text = nlohmann::json::parse(got.body).get<std::string>();
  EXPECT_EQ(text.rfind("JSON error: ", 0), 0u) << text;
}

}  // namespace
}  // namespace calverond::lib
