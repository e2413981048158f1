// How the SQL plugin reads the "values" of a call from the request text: what
// each JSON value binds as, and what is refused with which text. Requests
// are written out as text so that numbers the document library would never
// write (too large, -0, 17 digits) and malformed bodies reach the plugin as
// a page could send them.
#include <gtest/gtest.h>

#include <string>

#include "shell/plugins/sql_plugin.h"
#include "shell/plugins/sql_values.h"
#include "shell/tests/perm_support.h"

namespace calverond::shell {
namespace {

using nlohmann::json;
using testing::call_plugin;
using testing::FakeApp;
using testing::TempDir;

constexpr const char* kDb = "sqlite:calverond.db";

Payload text_payload(std::string text) {
  Payload p;
  p.kind = Payload::Kind::Json;
  p.json = std::move(text);
  return p;
}

class SqlValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = call_plugin(plugin, app, "load", text_payload(R"({"db":"sqlite:calverond.db"})"));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
  }
  // The answer's text on success, "ERR " and the refusal's text otherwise.
  std::string run(const std::string& command, const std::string& body) {
    auto r = call_plugin(plugin, app, command, text_payload(body));
    return r.ok() ? r.answer.body : "ERR " + r.error();
  }
  // A select of what $1 bound, with SQLite's name for its kind.
  std::string bound(const std::string& values) {
    return run("select",
               R"({"db":"sqlite:calverond.db","query":"SELECT $1 AS v, typeof($1) AS t","values":[)" + values + "]}");
  }

  TempDir tmp;
  FakeApp app{tmp.path() / "appdata"};
  SqlPlugin plugin;
};

TEST_F(SqlValuesTest, EachJsonValueBindsAsBefore) {
  struct Case {
    const char* value;  // as written in the request
    const char* row;    // the select's answer
  };
  const Case cases[] = {
      {"null", R"([{"v":null,"t":"null"}])"},
      {"true", R"([{"v":1,"t":"integer"}])"},
      {"false", R"([{"v":0,"t":"integer"}])"},
      {"0", R"([{"v":0,"t":"integer"}])"},
      {"-0", R"([{"v":0,"t":"integer"}])"},
      {"-9223372036854775808", R"([{"v":-9223372036854775808,"t":"integer"}])"},
      {"9223372036854775807", R"([{"v":9223372036854775807,"t":"integer"}])"},
      // Beyond a signed 64-bit integer: the nearest real.
      {"9223372036854775808", R"([{"v":9.223372036854776e+18,"t":"real"}])"},
      {"18446744073709551615", R"([{"v":1.8446744073709552e+19,"t":"real"}])"},
      {"18446744073709551616", R"([{"v":1.8446744073709552e+19,"t":"real"}])"},
      {"-9223372036854775809", R"([{"v":-9.223372036854776e+18,"t":"real"}])"},
      {"-0.0", R"([{"v":-0.0,"t":"real"}])"},
      {"1.0", R"([{"v":1.0,"t":"real"}])"},
      {"1e2", R"([{"v":100.0,"t":"real"}])"},
      {"0.30000000000000004", R"([{"v":0.30000000000000004,"t":"real"}])"},
      {"1.7976931348623157e308", R"([{"v":1.7976931348623157e+308,"t":"real"}])"},
      {"5e-324", R"([{"v":5e-324,"t":"real"}])"},
      {"1e-400", R"([{"v":0.0,"t":"real"}])"},
      {R"("")", R"([{"v":"","t":"text"}])"},
      {R"("現場\u3000安全 \"書類\" \\ \n")", R"([{"v":"現場　安全 \"書類\" \\ \n","t":"text"}])"},
      {R"("\ud83d\ude00 😀")", R"([{"v":"😀 😀","t":"text"}])"},
      {R"("a\u0000b")", R"([{"v":"a\u0000b","t":"text"}])"},
      {R"("0123456789abcdef0123456789")", R"([{"v":"0123456789abcdef0123456789","t":"text"}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(bound(c.value), c.row) << c.value;
}

TEST_F(SqlValuesTest, MalformedValuesAreRefusedWithTheSameTexts) {
  const std::string unreadable = "ERR invalid args `payload` for command `select`: expected a JSON object";
  const std::string kinds = "ERR SQL の値には数値・文字列・真偽値・null だけが使えます";
  const std::string not_array = "ERR SQL の値は配列で渡してください";
  const std::string none = "ERR SQL のパラメータと値の数が合いません（文中は $1 まで、値は 0 個）";
  const std::string head = R"({"db":"sqlite:calverond.db","query":"SELECT $1 AS v")";
  struct Case {
    std::string body;
    std::string answer;
  };
  const Case cases[] = {
      // Numbers JSON has no room for, bad escapes and bad bytes fail the whole body.
      {head + R"(,"values":[1e999]})", unreadable},
      {head + R"(,"values":[-1e999]})", unreadable},
      {head + R"(,"values":[NaN]})", unreadable},
      {head + R"(,"values":[Infinity]})", unreadable},
      {head + R"(,"values":[01]})", unreadable},
      {head + R"(,"values":["\ud800"]})", unreadable},
      {head + R"(,"values":["\x"]})", unreadable},
      {head + ",\"values\":[\"\xff\"]}", unreadable},
      {head + ",\"values\":[\"a\tb\"]}", unreadable},
      {head + R"(,"values":[1,]})", unreadable},
      {head + R"(,"values":[1})", unreadable},
      {head + R"(,"values":[1]} [])", unreadable},
      {"[" + head + R"(,"values":[1]}])", unreadable},
      {head + R"(,"values":[1]} // note)", unreadable},
      // Containers among the values, at any depth, and a values that is no array.
      {head + R"(,"values":[[1]]})", kinds},
      {head + R"(,"values":[1,{"a":[2]}]})", kinds},
      {head + R"(,"values":[[[[["deep"]]]]]})", kinds},
      {head + R"(,"values":[{}]})", kinds},
      {head + R"(,"values":"1"})", not_array},
      {head + R"(,"values":1})", not_array},
      {head + R"(,"values":true})", not_array},
      {head + R"(,"values":{"values":[1]}})", not_array},
      {head + R"(,"values":{}})", not_array},
      // Null or no values at all count as none.
      {head + R"(,"values":null})", none},
      {head + "}", none},
      {head + R"(,"values":[]})", none},
      // The last of two "values" members holds, as for any member.
      {head + R"(,"values":[1],"values":[2]})", R"([{"v":2}])"},
      {head + R"(,"values":[[1]],"values":[3]})", R"([{"v":3}])"},
      {head + R"(,"values":[4],"values":"x"})", not_array},
      {head + R"(,"values":[5],"values":null})", none},
      // A "values" member of another member is not the call's.
      {head + R"(,"other":{"values":"x","v":[[1]]},"values":[6]})", R"([{"v":6}])"},
      {head + R"(,"values":[7],"other":[{"values":[[1]]}]})", R"([{"v":7}])"},
      // Checks keep their order: the arguments, the handle, the text, then the values.
      {R"({"query":"SELECT $1","values":[[1]]})",
       "ERR invalid args `db` for command `select`: command select missing required key db"},
      {R"({"db":"sqlite:calverond.db","query":1,"values":"x"})",
       "ERR invalid args `query` for command `select`: invalid type: expected a string"},
      {R"({"db":"sqlite:other.db","query":"SELECT $1","values":"x"})",
       "ERR データベースが読み込まれていません: sqlite:other.db"},
      {R"({"db":"sqlite:calverond.db","query":"SELECT $1\u0000","values":"x"})",
       "ERR SQL の文に使えない文字（NUL）が含まれています"},
      {head + R"(,"values":[[1],2,3]})", kinds},
      {head + R"(,"values":[1,2]})", "ERR SQL のパラメータと値の数が合いません（文中は $1 まで、値は 2 個）"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("select", c.body), c.answer) << c.body;
  // execute reads its values the same way.
  EXPECT_EQ(run("execute", head + R"(,"values":[[1]]})"), kinds);
  EXPECT_EQ(run("execute", R"({"db":"sqlite:calverond.db","query":"SELECT $2, $1","values":[1,"x"]})"), "[0,0]");
  // An empty body is an empty object.
  EXPECT_EQ(run("select", ""), "ERR invalid args `db` for command `select`: command select missing required key db");
}

TEST(SqlValues, ConvertedFromADocumentTheyKeepEveryKindAndRefusal) {
  const json doc = json::parse(R"([null, true, -5, 18446744073709551615, 2.5, "テキスト", 7])");
  const SqlValues values = SqlValues::from_json(doc);
  ASSERT_TRUE(values.is_array());
  ASSERT_TRUE(values.scalars_only());
  ASSERT_EQ(values.size(), 7u);
  EXPECT_EQ(values[0].kind, SqlValue::Kind::Null);
  EXPECT_EQ(values[1].kind, SqlValue::Kind::Integer);
  EXPECT_EQ(values[1].integer, 1);
  EXPECT_EQ(values[2].integer, -5);
  EXPECT_EQ(values[3].kind, SqlValue::Kind::Real);
  EXPECT_EQ(values[3].real, 18446744073709551615.0);
  EXPECT_EQ(values[4].real, 2.5);
  EXPECT_EQ(values.text(values[5]), "テキスト");
  EXPECT_EQ(values[6].integer, 7);
  EXPECT_FALSE(SqlValues::from_json(json("x")).is_array());
  EXPECT_FALSE(SqlValues::from_json(json::parse("[1, [2]]")).scalars_only());
}

}  // namespace
}  // namespace calverond::shell
