// What every platform plugin takes for its JSON object: one JSON text and
// nothing after it. The document library's reader stops at a raw NUL byte,
// so a body that goes on past one must be refused by the plugins themselves.
#include <gtest/gtest.h>

#include <string>

#include "common/path_text.h"
#include "shell/authority.h"
#include "shell/permissions.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell/plugins/sql_plugin.h"
#include "shell/tests/perm_support.h"

namespace calverond::shell {
namespace {

using testing::call_plugin;
using testing::FakeApp;
using testing::TempDir;

Payload text_payload(std::string text) {
  Payload p;
  p.kind = Payload::Kind::Json;
  p.json = std::move(text);
  return p;
}

TEST(PluginArgs, EveryPluginRefusesARawNulAfterItsJsonText) {
  TempDir tmp;
  FakeApp app{tmp.path() / "appdata"};
  SqlPlugin sql;
  FsPlugin fsp{PathVariables([](std::string_view) { return std::nullopt; })};
  PathPlugin path{PathVariables([](std::string_view) { return std::nullopt; })};
  DialogPlugin dialog;
  CommandAuthority authority{config::build_permission_catalogue(), config::build_main_capability()};
  const std::string db = R"({"db":"sqlite:calverond.db")";
  ASSERT_TRUE(call_plugin(sql, app, "load", text_payload(db + "}")).ok());
  ASSERT_TRUE(call_plugin(sql, app, "execute", text_payload(db + R"~(,"query":"CREATE TABLE t(x)"})~")).ok());

  // A JSON string: a Windows path holds backslashes.
  const std::string a_txt = nlohmann::json(utf8_of_path(tmp.path() / "a.txt")).dump();
  struct Case {
    Plugin& plugin;
    std::string command;
    std::string body;  // read as it stands; refused with anything after a NUL
  };
  const Case cases[] = {
      {sql, "select", db + R"(,"query":"SELECT 1"})"},
      {sql, "execute", db + R"~(,"query":"INSERT INTO t(x) VALUES (1)"})~"},
      {sql, "load", db + "}"},
      {sql, "close", R"({"db":"sqlite:other.db"})"},
      {fsp, "exists", R"({"path":)" + a_txt + "}"},
      {fsp, "read_text_file", R"({"path":)" + a_txt + "}"},
      {path, "join", R"({"paths":["a","b"]})"},
      {path, "basename", R"({"path":"/a/b.txt"})"},
      {dialog, "message", R"({"message":"m"})"},
  };
  const std::string tails[] = {std::string(1, '\0') + R"({"query":"x"})", std::string(1, '\0'),
                               std::string(1, '\0') + "garbage", " " + std::string(1, '\0')};
  for (const auto& c : cases) {
    auto scopes = [&] {
      auto g = authority.decide("plugin:" + std::string(c.plugin.name()) + "|" + c.command, "main", true);
      return g.ok() ? g->scopes : std::vector<const CommandScope*>{};
    };
    const std::string refusal = "invalid args `payload` for command `" + c.command + "`: expected a JSON object";
    auto plain = call_plugin(c.plugin, app, c.command, text_payload(c.body), scopes());
    EXPECT_TRUE(plain.handled);
    EXPECT_NE(plain.error(), refusal) << c.command << " " << c.body;
    for (const auto& tail : tails) {
      auto r = call_plugin(c.plugin, app, c.command, text_payload(c.body + tail), scopes());
      ASSERT_TRUE(r.handled);
      EXPECT_EQ(r.answer.status, 400) << c.command;
      EXPECT_EQ(r.error(), refusal) << c.command << " " << c.body;
    }
  }
  // A NUL before the text, or inside a string as a raw byte, is no JSON either.
  for (const std::string& body :
       {std::string(1, '\0') + db + "}", R"({"db":"sqlite:calv)" + std::string(1, '\0') + R"(erond.db"})"})
    EXPECT_EQ(call_plugin(sql, app, "load", text_payload(body)).error(),
              "invalid args `payload` for command `load`: expected a JSON object");
  // Only the insert without a NUL ran.
  auto rows = call_plugin(sql, app, "select", text_payload(db + R"~(,"query":"SELECT count(*) AS n FROM t"})~"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(rows.answer.body, R"([{"n":1}])");
}

}  // namespace
}  // namespace calverond::shell
