// How the SQL plugin reads the "values" of a call from the request text: what
// each JSON value binds as, and what is refused with which text. Requests
// are written out as text so that numbers the document library would never
// write (too large, -0, 17 digits) and malformed bodies reach the plugin as
// a page could send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/plugins/sql_plugin.h"
#include "shell/plugins/sql_values.h"
#include "shell/tests/perm_support.h"
#include "shell/tests/sql_call_reading.h"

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

// Bodies that once crashed the host or bound values the document refuses:
// containers inside a skipped container lost count of the depth.
TEST_F(SqlValuesTest, NestedContainersAmongTheValuesAreRefusedAndLeaveLaterMembersAlone) {
  const std::string kinds = "ERR SQL の値には数値・文字列・真偽値・null だけが使えます";
  const std::string not_array = "ERR SQL の値は配列で渡してください";
  const std::string query = R"("db":"sqlite:calverond.db","query":"SELECT $1 AS a, $2 AS b")";
  struct Case {
    std::string body;
    std::string answer;
  };
  const Case cases[] = {
      {R"({"values":[[[]]],"a":0,)" + query + "}", kinds},
      {R"({"values":[[1,[2]],3],)" + query + "}", kinds},
      {"{" + query + R"(,"values":[1,{"a":[2]}]})", kinds},
      {R"({"values":{"a":[]},"other":{"values":[1,2]},)" + query + "}", not_array},
      {R"({"values":{"a":{"b":[[]]}},"values2":[1],)" + query + "}", not_array},
      // A skipped container before the real values must not hide them.
      {R"({"x":[{"values":[[[1]]]}],"values":[[[]],{"a":[]}],"after":{"values":[1,2]},)" + query + "}", kinds},
      {R"({"o":{"a":[[]],"values":{"b":[]}},"values":[1,2],)" + query + "}", R"([{"a":1,"b":2}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("select", c.body), c.answer) << c.body;
    const bool refused = c.answer.rfind("ERR ", 0) == 0;
    EXPECT_EQ(run("execute", c.body), refused ? c.answer : "[0,0]") << c.body;
  }
  // The plugin still answers afterwards.
  EXPECT_EQ(run("select", "{" + query + R"(,"values":[3,"x"]})"), R"([{"a":3,"b":"x"}])");
}

// The one-pass reader against the document path: the same verdict, the same
// other members and the same values for containers of every shape nested at
// every position of "values", as "values" itself, and in other members
// before and after it.
TEST(SqlCallReading, EveryBodyReadsAsTheDocumentReadsIt) {
  const std::vector<std::string> containers = {"[]",
                                               "{}",
                                               "[[]]",
                                               "[[[]]]",
                                               "[1,[2]]",
                                               "[[1,[2]],3]",
                                               R"({"a":[]})",
                                               R"({"a":[2]})",
                                               R"({"a":{"b":[]}})",
                                               R"({"values":[1,2]})",
                                               R"([{"values":[3]}])",
                                               R"({"a":[],"values":"x"})",
                                               R"([{},[{"a":[[]]}],{}])",
                                               R"({"a":{"values":{"values":[[4]]}}})"};
  const std::vector<std::string> scalars = {"1", R"("t")", "null", "2.5", "true", "-7", "18446744073709551615"};
  const std::string head = R"("db":"sqlite:calverond.db","query":"SELECT $1")";
  auto list = [](const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
  };
  std::vector<std::string> bodies = {
      R"({"values":[[[]]],"a":0})",
      R"({"values":[[1,[2]],3],"a":0})",
      "{" + head + R"(,"values":[1,{"a":[2]}]})",
      R"({"values":{"a":[]},"other":{"values":[1,2]},"db":"sqlite:calverond.db","query":"SELECT $1 AS a, $2 AS b"})",
      "",
      "{}",
      "[]",
      "1",
      R"({"values":null})",
      R"({"values":[1],"values":[[2]],"values":[3]})",
      R"({"values":[[2]],"values":{"a":[]},"values":[4,5]})"};
  for (const auto& c : containers) {
    // At every position among the values.
    for (std::size_t at = 0; at <= scalars.size(); ++at) {
      std::vector<std::string> items(scalars.begin(), scalars.begin() + static_cast<std::ptrdiff_t>(at));
      items.push_back(c);
      items.insert(items.end(), scalars.begin() + static_cast<std::ptrdiff_t>(at), scalars.end());
      bodies.push_back("{" + head + R"(,"values":)" + list(items) + R"(,"after":{"values":[9]},"z":0})");
      bodies.push_back(R"({"values":)" + list(items) + "," + head + "}");
    }
    // As "values" itself, and as a container nested within one of its items.
    bodies.push_back(R"({"values":)" + c + R"(,"other":{"values":[1,2]},)" + head + "}");
    bodies.push_back(R"({"values":[[)" + c + R"(],{"k":)" + c + R"(}],"values2":[1],)" + head + "}");
    // In other members, before and after the values, at every position of theirs.
    bodies.push_back(R"({"o":)" + c + R"(,"values":[1,"x"],"p":)" + c + "," + head + "}");
    for (std::size_t at = 0; at <= 2; ++at) {
      std::vector<std::string> items = {"1", R"({"values":[0]})"};
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), c);
      bodies.push_back(R"({"o":)" + list(items) + R"(,"values":[5],"p":{"k":)" + list(items) + "}," + head + "}");
      bodies.push_back("{" + head + R"(,"values":[5],"o":)" + list(items) + "}");
    }
  }
  // Every body above cut short, and with a raw NUL after it.
  const std::size_t whole = bodies.size();
  for (std::size_t i = 0; i < whole; ++i) {
    const std::string b = bodies[i];
    for (std::size_t n = 0; n < b.size(); n += 7) bodies.push_back(b.substr(0, n));
    bodies.push_back(b + std::string(1, '\0') + R"({"query":"x"})");
  }
  int read = 0;
  for (const auto& b : bodies) {
    const std::string expected = testing::read_by_document(b);
    EXPECT_EQ(testing::read_in_one_pass(b), expected) << b;
    read += expected.rfind("ok ", 0) == 0;
  }
  // The table is not all refusals.
  EXPECT_GT(read, 200);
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
