// The file-system plugin through its calls: arguments as the interface sends
// them, scope refusals that write nothing, and the operating system's texts.
#include <gtest/gtest.h>

#include "os_test_support.h"

#include <fstream>

#include "shell/authority.h"
#include "shell/permissions.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/tests/perm_support.h"

namespace calverond::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::bytes_payload;
using testing::call_plugin;
using testing::CallResult;
using testing::FakeApp;
using testing::json_payload;
using testing::TempDir;

// Binary mode and stream buffer iterators keep each byte, including NULs, line ends and spaces. A
// file that can't be opened reads as an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes byte by byte, so a UTF-8 character becomes several escapes: "書" turns into %E6%9B%B8.
// Slashes stay as they are, which keeps the path's structure visible in the header.
std::string url_encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char is not valid input for isalnum and would give a
  // negative index into hex. For a space, 0x20, the high half gives 2 and the low half 0, hence
  // "%20".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Calls go through the configured catalogue and capability, with the folder variables pointing
// into a temporary tree. Each command brings only its own scopes, so the same path can be open to
// one command and closed to another. Several tests depend on that difference.
class FsPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs = tmp.path() / "home/Documents";
    shared = tmp.path() / "data/Obrivan/Shared";
    appdata = tmp.path() / "data/com.obrivan.calverond";
    fs::create_directories(docs);
    fs::create_directories(shared);
    fs::create_directories(appdata / "pellumo");
    const std::map<std::string, fs::path> folders = {
        {"$APPDATA", appdata}, {"$DATA", tmp.path() / "data"}, {"$DOCUMENT", docs}};
    // The map is captured by value because the plugin keeps the lambda after SetUp has returned
    // and the local map is gone.
    plugin = std::make_unique<FsPlugin>(PathVariables([folders](std::string_view v) -> std::optional<fs::path> {
      auto it = folders.find(std::string(v));
      if (it == folders.end()) return std::nullopt;
      return it->second;
    }));
  }

  // The pointers are not owned by the caller. If the authority refuses, the test is marked as
  // failed and the call goes on with no scopes, so the refused result is never dereferenced.
  std::vector<const CommandScope*> scopes(const std::string& command) {
    auto g = authority.decide("plugin:fs|" + command, "main", true);
    EXPECT_TRUE(g.ok());
    return g.ok() ? g->scopes : std::vector<const CommandScope*>{};
  }
  CallResult call(const std::string& command, const json& args) {
    return call_plugin(*plugin, app, command, json_payload(args), scopes(command));
  }
  // The body is taken up by the raw file bytes, so the path and options travel in headers.
  CallResult write_file(const std::map<std::string, std::string>& headers, std::string_view bytes) {
    return call_plugin(*plugin, app, "write_file", bytes_payload(bytes), scopes("write_file"), headers);
  }

  TempDir tmp;
  FakeApp app{tmp.path() / "data/com.obrivan.calverond"};
  CommandAuthority authority{config::build_permission_catalogue(), config::build_main_capability()};
  // Built in SetUp and not here, since its resolver needs the folder paths that are set there.
  std::unique_ptr<FsPlugin> plugin;
  fs::path docs, shared, appdata;
};

TEST_F(FsPluginTest, WriteFileTakesItsPathFromTheHeader) {
  // The space, the brackets and the Japanese characters all need escapes, so the file lands here
  // only if the header is decoded correctly.
  const fs::path target = docs / "書類 一式/名簿 (1).pdf";
  ASSERT_TRUE(call("mkdir", {{"path", target.parent_path().string()}, {"options", {{"recursive", true}}}}).ok());
  // The length is given because the literal contains a NUL: 4 bytes of "%PDF" plus 3 more make 7.
  // Without it the string would end after 4. The last byte, 0xff, is not valid UTF-8 either.
  const std::string bytes("%PDF\0\x01\xff", 7);
  auto w = write_file({{"path", url_encode(target.string())}}, bytes);
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(read_all(target), bytes);

  auto r = call("read_file", {{"path", target.string()}});
  ASSERT_TRUE(r.ok());
  // The content comes back as raw bytes and not as JSON, so it is compared with the body directly.
  EXPECT_EQ(r.answer.content_type, "application/octet-stream");
  EXPECT_EQ(std::string(r.answer.body.begin(), r.answer.body.end()), bytes);
  // The file exists and read_file has just returned it, yet stat is refused, because a grant to
  // one command does not extend to another.
  auto st = call("stat", {{"path", target.string()}});
  EXPECT_FALSE(st.ok()) << "stat reaches only what the run-time scope admits";
}

TEST_F(FsPluginTest, WriteFileRefusalsWriteNothing) {
  struct Case {
    std::map<std::string, std::string> headers;
    const char* fragment;
  };
  const std::string inside = (docs / "a.pdf").string();
  // The checks run on decoded text: "/..%2Fa.pdf" becomes "/../a.pdf" and is caught as traversal.
  // "%" alone is an incomplete escape, "%FF" decodes to a byte that is not UTF-8, and "%00" to a
  // NUL. The last options value decodes to "{}", a NUL and more text, so it must not pass on the
  // strength of the valid object in front.
  const Case cases[] = {
      {{}, "missing header `path`"},
      {{{"path", url_encode((tmp.path() / "outside.pdf").string())}}, "forbidden path: "},
      {{{"path", url_encode(inside) + "%"}}, "URL エンコード"},
      {{{"path", url_encode(inside) + "%FF"}}, "UTF-8"},
      {{{"path", url_encode(inside) + "%00.x"}}, "NUL"},
      {{{"path", url_encode(docs.string()) + "/..%2Fa.pdf"}}, "cannot traverse directory"},
      {{{"path", url_encode(inside)}, {"options", "%7Bbad"}}, "invalid args `options`"},
      {{{"path", url_encode(inside)}, {"options", "%7B%7D%00%7B%22x%22%7D"}}, "invalid args `options`"},
  };
  for (const auto& c : cases) {
    auto w = write_file(c.headers, "data");
    ASSERT_FALSE(w.ok());
    EXPECT_NE(w.error().find(c.fragment), std::string::npos) << w.error();
  }
  // Checked once after the loop, so a file left in docs by any of the rows would show.
  EXPECT_TRUE(fs::is_empty(docs));
  EXPECT_FALSE(fs::exists(tmp.path() / "outside.pdf"));
}

TEST_F(FsPluginTest, TextFilesWithAppendAndCreate) {
  const std::string p = (shared / "history/2025-01.jsonl").string();
  ASSERT_TRUE(call("mkdir", {{"path", (shared / "history").string()}}).ok());
  // `append` alone may create a file; with `create` false the missing file is reported as error 2,
  // no such file. The next call drops `create` and succeeds on the same path, which shows that it
  // defaults to true.
  auto no_create =
      call("write_text_file", {{"path", p}, {"data", "x"}, {"options", {{"append", true}, {"create", false}}}});
  EXPECT_NE(no_create.error().find("(os error 2)"), std::string::npos) << no_create.error();
  ASSERT_TRUE(call("write_text_file", {{"path", p}, {"data", "一行目\n"}, {"options", {{"append", true}}}}).ok());
  ASSERT_TRUE(call("write_text_file", {{"path", p}, {"data", "二行目\n"}, {"options", {{"append", true}}}}).ok());
  EXPECT_EQ(call("read_text_file", {{"path", p}}).json(), "一行目\n二行目\n");
  // Without `append` the whole content is replaced, so neither earlier line survives.
  ASSERT_TRUE(call("write_text_file", {{"path", p}, {"data", "置換"}}).ok());
  EXPECT_EQ(read_all(p), "置換");
  // Relative to the "Data" base folder, as the shared store addresses it.
  auto rel =
      call("read_text_file", {{"path", "Obrivan/Shared/history/2025-01.jsonl"}, {"options", {{"baseDir", "Data"}}}});
  // "Data" stands for the folder behind $DATA, so the relative path leads to the same file that
  // was written by absolute path above.
  ASSERT_TRUE(rel.ok()) << rel.error();
  EXPECT_EQ(rel.json(), "置換");
}

TEST_F(FsPluginTest, FoldersExistenceRenameAndRemove) {
  EXPECT_EQ(call("exists", {{"path", shared.string()}}).json(), true);
  // A missing path inside the scope is a normal false answer, not an error.
  EXPECT_EQ(call("exists", {{"path", (shared / "none.json").string()}}).json(), false);
  ASSERT_TRUE(call("mkdir", {{"path", (shared / "a/b").string()}, {"options", {{"recursive", true}}}}).ok());
  // With `recursive`, a folder that already exists counts as success; without it, the next call
  // gets error 17, file exists.
  EXPECT_TRUE(call("mkdir", {{"path", (shared / "a/b").string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_NE(call("mkdir", {{"path", (shared / "a").string()}}).error().find("(os error 17)"), std::string::npos);

  std::ofstream(shared / "tmp.json") << "{}";
  ASSERT_TRUE(call("rename", {{"oldPath", (shared / "tmp.json").string()},
                              {"newPath", (shared / "company-profile.json").string()}})
                  .ok());
  EXPECT_TRUE(fs::exists(shared / "company-profile.json"));
  // Created directly on disk, so that the refusal below comes from the scope of rename and not
  // from a missing source. Other tests show mkdir and write_file admitted under the same folder.
  std::ofstream(docs / "x.pdf") << "x";
  auto moved = call("rename", {{"oldPath", (docs / "x.pdf").string()}, {"newPath", (docs / "y.pdf").string()}});
  EXPECT_NE(moved.error().find("forbidden path"), std::string::npos);
  EXPECT_TRUE(fs::exists(docs / "x.pdf"));

  std::ofstream(appdata / "pellumo/photo.jpg") << "x";
  EXPECT_TRUE(call("remove", {{"path", (appdata / "pellumo/photo.jpg").string()}}).ok());
  EXPECT_FALSE(fs::exists(appdata / "pellumo/photo.jpg"));
  // This file sits in appdata itself, one level above the photo just removed. The scope of remove
  // covers the pellumo folder but not its parent, so the database file has to survive.
  std::ofstream(appdata / "calverond.db") << "x";
  EXPECT_FALSE(call("remove", {{"path", (appdata / "calverond.db").string()}}).ok());
  EXPECT_TRUE(fs::exists(appdata / "calverond.db"));
  EXPECT_FALSE(call("remove", {{"path", (shared / "a").string()}}).ok());  // not empty
  // The folder still holds b, so only the recursive form can remove it.
  EXPECT_TRUE(call("remove", {{"path", (shared / "a").string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_FALSE(fs::exists(shared / "a"));
}

TEST_F(FsPluginTest, RemovingOrRenamingALinkLeavesWhatItPointsTo) {
  fs::create_directories(shared / "kept");
  std::ofstream(shared / "kept/profile.json") << "{}";
  // make_link returns a reason when the system can't create the link, and the test is then
  // skipped, not failed. The third argument, used below, marks a link to a folder.
  if (auto why = calverond::test_support::make_link(shared / "kept/profile.json", shared / "alias.json"))
    GTEST_SKIP() << *why;
  if (auto why = calverond::test_support::make_link(shared / "kept", shared / "alias-dir", true)) GTEST_SKIP() << *why;

  ASSERT_TRUE(
      call("rename", {{"oldPath", (shared / "alias.json").string()}, {"newPath", (shared / "renamed.json").string()}})
          .ok());
  EXPECT_TRUE(fs::is_symlink(shared / "renamed.json"));
  // fs::exists on a plain path follows links. symlink_status looks at the name itself, so this
  // also proves that no dangling link is left.
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "alias.json")));
  EXPECT_EQ(read_all(shared / "kept/profile.json"), "{}");

  ASSERT_TRUE(call("remove", {{"path", (shared / "renamed.json").string()}}).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "renamed.json")));
  // A recursive remove must delete the link without descending through it, or profile.json in the
  // real folder would be lost. The read below checks that it is still there.
  ASSERT_TRUE(call("remove", {{"path", (shared / "alias-dir").string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "alias-dir")));
  EXPECT_EQ(read_all(shared / "kept/profile.json"), "{}");

  // A link that leads out of every scope is still refused, not removed.
  const fs::path outside = tmp.path() / "outside";
  fs::create_directories(outside);
  if (auto why = calverond::test_support::make_link(outside, shared / "out", true)) GTEST_SKIP() << *why;
  // The link's own path is inside shared, but the scope check also considers where it leads. The
  // links above pointed to targets within shared and were accepted.
  EXPECT_NE(call("remove", {{"path", (shared / "out").string()}}).error().find("forbidden path"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(shared / "out"));
}

TEST_F(FsPluginTest, ListingAndMetadataAfterAPick) {
  fs::create_directories(docs / "project/sub");
  std::ofstream(docs / "project/a.txt") << "12345";
  if (auto why = calverond::test_support::make_link(docs / "project/a.txt", docs / "project/link"))
    GTEST_SKIP() << *why;
  // Refused before the folder is allowed, so the listing that follows is owed to the run-time
  // scope.
  EXPECT_FALSE(call("read_dir", {{"path", (docs / "project").string()}}).ok());
  // Widens the app's scope directly, as a pick would, without going through a dialog. It allows
  // docs, and the tests then read docs/project and the files in it, which are further down.
  ASSERT_TRUE(app.fs_scope().allow_directory(docs, true).ok());
  auto list = call("read_dir", {{"path", (docs / "project").string()}});
  ASSERT_TRUE(list.ok()) << list.error();
  // Keyed by name because a directory listing has no guaranteed order.
  std::map<std::string, json> by_name;
  for (const auto& e : list.json()) by_name[e["name"]] = e;
  // Must come before the lookups below, since operator[] adds an empty entry for a name that is
  // missing.
  ASSERT_EQ(by_name.size(), 3u);
  // Compares the whole object, so an extra or missing member in an entry fails the test as well.
  EXPECT_EQ(by_name["sub"], json({{"name", "sub"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}));
  EXPECT_EQ(by_name["a.txt"]["isFile"], true);
  // The entry describes the link itself, not the file it points to.
  EXPECT_EQ(by_name["link"]["isSymlink"], true);
  auto st = call("stat", {{"path", (docs / "project/a.txt").string()}});
  ASSERT_TRUE(st.ok());
  // The five bytes of "12345". The modification time varies between runs, so only its type is
  // checked.
  EXPECT_EQ(st.json()["size"], 5);
  EXPECT_EQ(st.json()["isFile"], true);
  EXPECT_TRUE(st.json()["mtime"].is_number());
  auto missing = call("read_file", {{"path", (docs / "project/none.pdf").string()}});
  // Once the path is in scope, a missing file gives the system's own text instead of the scope
  // refusal.
  EXPECT_NE(missing.error().find("No such file or directory (os error 2)"), std::string::npos) << missing.error();
}

TEST_F(FsPluginTest, ArgumentsAreDecodedStrictly) {
  Payload broken;
  // The byte 0xff never occurs in UTF-8. The text is set directly because dumping a json value
  // with such a string would throw by default.
  broken.json = "{\"path\": \"\xff\"}";
  auto bad_json = call_plugin(*plugin, app, "exists", broken, scopes("exists"));
  EXPECT_NE(bad_json.error().find("invalid args"), std::string::npos);
  EXPECT_NE(call("exists", {{"path", 5}}).error().find("invalid args `path` for command `exists`"), std::string::npos);
  EXPECT_NE(call("exists", json::object()).error().find("missing required key path"), std::string::npos);
  // The explicit length of 4 keeps the NUL inside the name. The path must be refused as a whole;
  // if it were cut at the NUL, a file "a" would appear in docs, which the is_empty check below
  // would catch.
  EXPECT_NE(
      call("write_text_file", {{"path", docs.string() + std::string("/a\0b", 4)}, {"data", "x"}}).error().find("NUL"),
      std::string::npos);
  EXPECT_TRUE(fs::is_empty(docs));
  // A command the plugin does not know is left unclaimed, which is different from a handled call
  // that fails.
  EXPECT_FALSE(call_plugin(*plugin, app, "copy_file", json_payload(json::object())).handled);
}

}  // namespace
}  // namespace calverond::shell
