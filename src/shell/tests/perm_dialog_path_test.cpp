// Dialog picks from the test host's queue widening the file-system scope;
// the path module's folders and helpers; the app module.
#include <gtest/gtest.h>

#include <fstream>

#include "common/path_text.h"
#include "shell/authority.h"
#include "shell/permissions.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell/tests/perm_support.h"

namespace calverond::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::bytes_payload;
using testing::call_plugin;
using testing::FakeApp;
using testing::json_payload;
using testing::TempDir;

// Both plugins are called with the same FakeApp, so a path picked through dialog() widens the
// scope that fs_call() meets next. That shared app is the only link between the two helpers. Each
// test gets a new fixture, so no pick or queued answer carries over.
class DialogTest : public ::testing::Test {
 protected:
  // Paths and the interface's texts are both UTF-8 here, on every system.
  static fs::path u8(std::string_view utf8) { return path_from_utf8(utf8); }
  static std::string text(const fs::path& p) { return utf8_of_path(p); }

  testing::CallResult dialog(const std::string& command, const json& args) {
    return call_plugin(dialogs, app, command, json_payload(args));
  }
  // The authority is asked under the full name, such as "plugin:fs|read_dir", while the plugin
  // gets the bare command. The scopes granted to that one command go along with the call.
  testing::CallResult fs_call(const std::string& command, const json& args) {
    auto g = authority.decide("plugin:fs|" + command, "main", true);
    return call_plugin(fsp, app, command, json_payload(args), g->scopes);
  }
  // Each element answers one dialog, in order: a string for a single path, an array for several,
  // null for a cancel, a boolean for a message dialog. A failed ASSERT here leaves only this
  // helper, not the test that called it.
  void queue(const json& answers) {
    ASSERT_TRUE(app.queued_dialogs().push_json(json{{"answers", answers}}.dump()).ok());
  }

  // Members are built in this order and destroyed in reverse, so the folder exists before app
  // takes its path and outlives it.
  TempDir tmp;
  FakeApp app{tmp.path() / "appdata"};
  DialogPlugin dialogs;
  // No folder variable resolves here, so a scope entry built on one has no folder to admit. The
  // tests can then credit an opened path to the pick before it.
  FsPlugin fsp{PathVariables([](std::string_view) { return std::nullopt; })};
  CommandAuthority authority{config::build_permission_catalogue(), config::build_main_capability()};
};

TEST_F(DialogTest, RecursiveFolderPickOpensEverythingBelowIt) {
  const fs::path project = tmp.path() / u8("現場A");
  fs::create_directories(project / u8("受領/2025"));
  // The refusal before the pick is the baseline: the same folder lies below the one listed
  // successfully afterwards.
  EXPECT_FALSE(fs_call("read_dir", {{"path", text(project / u8("受領"))}}).ok());
  queue({text(project)});
  auto picked = dialog("open", {{"options", {{"directory", true}, {"recursive", true}, {"title", "フォルダ"}}}});
  ASSERT_TRUE(picked.ok()) << picked.error();
  // Without `multiple`, the answer is one plain string, not an array with one element.
  EXPECT_EQ(picked.json(), text(project));
  EXPECT_TRUE(fs_call("read_dir", {{"path", text(project)}}).ok());
  // Two levels below the pick, so this passes only if `recursive` reaches past the direct
  // children.
  EXPECT_TRUE(fs_call("read_dir", {{"path", text(project / u8("受領/2025"))}}).ok());
  EXPECT_TRUE(fs_call("write_text_file", {{"path", text(project / u8("受領/2025/memo.txt"))}, {"data", "x"}}).ok());
  EXPECT_TRUE(fs::exists(project / u8("受領/2025/memo.txt")));
  // The scope grows downwards only: the parent of the picked folder stays closed.
  EXPECT_FALSE(fs_call("read_dir", {{"path", text(tmp.path())}}).ok());
}

TEST_F(DialogTest, FilePicksAndSaveAdmitOnlyThoseFiles) {
  const fs::path a = tmp.path() / "in/a.pdf", b = tmp.path() / "in/b.pdf", out = tmp.path() / u8("out/名簿.xlsx");
  fs::create_directories(a.parent_path());
  fs::create_directories(out.parent_path());
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  // Three answers for three calls: the array goes to the first open, the string to save, the null
  // to the second open. The last save then finds the queue empty, so changing the order of the
  // calls breaks the test.
  queue({json::array({text(a), text(b)}), text(out), nullptr});
  auto files =
      dialog("open", {{"options", {{"multiple", true}, {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}}});
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(files.json(), json::array({text(a), text(b)}));
  EXPECT_TRUE(fs_call("read_file", {{"path", text(a)}}).ok());
  // Picking a file admits that file and not the folder around it, so its siblings can't be listed.
  EXPECT_FALSE(fs_call("read_dir", {{"path", text(a.parent_path())}}).ok());

  auto saved = dialog("save", {{"options", {{"defaultPath", "名簿.xlsx"}}}});
  ASSERT_TRUE(saved.ok());
  // The queued answer decides the result; `defaultPath` is only a suggestion and does not appear
  // in it.
  EXPECT_EQ(saved.json(), text(out));
  // Only the parent folder exists at this point, so a save pick has to admit a path that has no
  // file yet.
  EXPECT_TRUE(fs_call("write_text_file", {{"path", text(out)}, {"data", "x"}}).ok());
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs_call("write_text_file", {{"path", text(out.parent_path() / "other.xlsx")}, {"data", "x"}}).ok());

  EXPECT_EQ(dialog("open", {{"options", json::object()}}).json(), nullptr);  // queued cancel
  EXPECT_EQ(dialog("save", {{"options", json::object()}}).json(), nullptr);  // empty queue cancels
}

TEST_F(DialogTest, MalformedQueuesAndPicksAreRefused) {
  // In turn: no text, not an object, `answers` not an array, an element of the wrong type, and a
  // list whose second path is a number.
  for (const char* body : {"", "[]", "{\"answers\": 1}", "{\"answers\": [1]}", "{\"answers\": [[\"a\", 2]]}"}) {
    EXPECT_FALSE(app.queued_dialogs().push_json(body).ok()) << body;
  }
  // A refused body leaves nothing behind, not even the valid "a" from the last one.
  EXPECT_EQ(app.queued_dialogs().pending(), 0u);
  // The queue accepts any string, so this push succeeds; it is the open call that refuses a path
  // that isn't absolute.
  queue({"relative/path.pdf"});
  auto r = dialog("open", {{"options", json::object()}});
  EXPECT_FALSE(r.ok());
  EXPECT_NE(dialog("open", {{"options", {{"multiple", "yes"}}}}).error().find("invalid args `multiple`"),
            std::string::npos);
  queue({true});
  EXPECT_EQ(dialog("confirm", {{"message", "消しますか"}}).json(), true);
  EXPECT_EQ(dialog("ask", {{"message", "続けますか"}}).json(), false);  // nothing queued: declined
}

TEST(PathText, HelpersOnSlashSeparatedPaths) {
  struct Case {
    const char* fn;
    // join and resolve take the whole list. The other functions read only in[0], so their rows
    // need at least one entry, even if it is an empty string.
    std::vector<std::string> in;
    const char* out;
  };
  // In "/a/./b/../c/" the "." drops out, ".." cancels b, and the trailing slash stays: "/a/c/". In
  // "../a/.." only a is cancelled, as the leading ".." has nothing before it. join treats "/b" as
  // one more piece, whereas resolve starts again at "/abs" and drops the "x" before it. extname
  // counts from the last dot, but a leading dot as in ".bashrc" starts no extension.
  const Case cases[] = {
      {"normalize", {"/a/./b/../c/"}, "/a/c/"},
      {"normalize", {""}, "."},
      {"normalize", {"../a/.."}, ".."},
      {"normalize", {"/.."}, "/"},
      {"join", {"/home/u", "書類", "a.pdf"}, "/home/u/書類/a.pdf"},
      {"join", {"a/", "", "/b"}, "a/b"},
      {"join", {}, "."},
      {"resolve", {"x", "/abs", "y/"}, "/abs/y"},
      {"resolve", {"x"}, "/cwd/x"},
      {"basename", {"/a/b.pdf/"}, "b.pdf"},
      {"basename", {"/"}, ""},
      {"dirname", {"/a/b/c"}, "/a/b"},
      {"dirname", {"a"}, "."},
      {"dirname", {"/a"}, "/"},
      {"extname", {"/a/b.tar.gz"}, ".gz"},
      {"extname", {"/a/.bashrc"}, ""},
      {"extname", {"a."}, "."},
  };
  for (const auto& c : cases) {
    const std::string fn = c.fn;
    // A row's fn has to match one of the names below, otherwise got stays empty.
    std::string got;
    if (fn == "normalize") got = path_text::normalize(c.in[0]);
    if (fn == "join") got = path_text::join(c.in);
    // The base folder is passed in, so the expected "/cwd/x" does not depend on where the tests
    // run.
    if (fn == "resolve") got = path_text::resolve(c.in, "/cwd");
    if (fn == "basename") got = path_text::basename(c.in[0]);
    if (fn == "dirname") got = path_text::dirname(c.in[0]);
    if (fn == "extname") got = path_text::extname(c.in[0]);
    EXPECT_EQ(got, c.out) << fn << "(" << (c.in.empty() ? "" : c.in[0]) << ")";
  }
  // The optional second argument is a suffix to cut from the name.
  EXPECT_EQ(path_text::basename("/a/b.pdf", ".pdf"), "b");
}

TEST(PathPlugin, ResolvesTheInterfacesFolders) {
  TempDir tmp;
  FakeApp app{tmp.path()};
  const fs::path app_data = tmp.path() / "data/com.obrivan.calverond", documents = tmp.path() / path_from_utf8("書類");
  // The lambda refers to the two local paths, so they are declared before the plugin and outlive
  // it. It knows only two variables; for others it returns nullopt, which the plugin turns into an
  // error.
  PathPlugin plugin(PathVariables([&](std::string_view v) -> std::optional<fs::path> {
    if (v == "$APPDATA") return app_data;
    if (v == "$DOCUMENT") return documents;
    return std::nullopt;
  }));
  auto call = [&](const std::string& command, const json& args) {
    return call_plugin(plugin, app, command, json_payload(args));
  };
  EXPECT_EQ(call("resolve_directory", {{"directory", "AppData"}}).json(), utf8_of_path(app_data));
  EXPECT_EQ(call("resolve_directory", {{"directory", "Document"}}).json(), utf8_of_path(documents));
  EXPECT_FALSE(call("resolve_directory", {{"directory", "Download"}}).ok());  // no such folder here
  // Folder names are matched with their exact case: "AppData" works above, "appdata" does not.
  EXPECT_FALSE(call("resolve_directory", {{"directory", "appdata"}}).ok());
  EXPECT_EQ(call("join", {{"paths", {"/home/u/書類", "現場", "a.pdf"}}}).json(), "/home/u/書類/現場/a.pdf");
  EXPECT_NE(call("join", {{"paths", "a"}}).error().find("invalid args `paths`"), std::string::npos);
  EXPECT_EQ(call("is_absolute", {{"path", "/x"}}).json(), true);
  // Not handled differs from failed: the plugin leaves the command unclaimed instead of answering
  // with an error.
  EXPECT_FALSE(call_plugin(plugin, app, "tempdir", json_payload(json::object())).handled);
}

TEST(AppPlugin, AnswersTheConfiguredIdentity) {
  TempDir tmp;
  FakeApp app{tmp.path()};
  AppPlugin plugin("Calverond", "1.15.8", "com.obrivan.calverond");
  EXPECT_EQ(call_plugin(plugin, app, "version", json_payload(json::object())).json(), "1.15.8");
  EXPECT_EQ(call_plugin(plugin, app, "name", json_payload(json::object())).json(), "Calverond");
  EXPECT_EQ(call_plugin(plugin, app, "identifier", json_payload(json::object())).json(), "com.obrivan.calverond");
  // Granted but unused commands are left to the shell's "not found".
  EXPECT_FALSE(call_plugin(plugin, app, "bundle_type", json_payload(json::object())).handled);
}

TEST(AppPlugin, ReadsItsBodyLikeEveryOtherCommand) {
  TempDir tmp;
  FakeApp app{tmp.path()};
  AppPlugin plugin("Calverond", "1.15.8", "com.obrivan.calverond");
  // Sets the body text directly, because json_payload starts from a json value and so can't carry
  // broken text.
  auto text = [](std::string s) {
    Payload p;
    p.json = std::move(s);
    return p;
  };
  struct Case {
    const char* name;
    Payload payload;
  };
  // The NUL is appended as a char, since a string literal passed alone would end at it. That row
  // has a valid object in front, so it is refused only if the text is read to its end.
  const Case refused[] = {
      {"garbage", text("garbage")},
      {"cut short", text(R"({"a":)")},
      {"NUL after the object", text(std::string("{}") + '\0')},
      {"an array", text("[]")},
      {"raw bytes", bytes_payload("{}")},
  };
  for (const char* command : {"version", "name", "identifier"}) {
    for (const auto& c : refused) {
      auto r = call_plugin(plugin, app, command, c.payload);
      ASSERT_TRUE(r.handled) << command << " " << c.name;
      // All five bodies give the same text, which names `payload` as a whole, since no single
      // member is at fault.
      EXPECT_EQ(r.error(), std::string("invalid args `payload` for command `") + command + "`: expected a JSON object")
          << c.name;
    }
    // No body, or an object with members it does not read, is fine.
    EXPECT_TRUE(call_plugin(plugin, app, command, text("")).ok()) << command;
    EXPECT_TRUE(call_plugin(plugin, app, command, text(R"({"extra":1})")).ok()) << command;
  }
}

}  // namespace
}  // namespace calverond::shell
