// The file-system path check: capability scopes resolved over path
// variables, the run-time scope, links, case and parent components.
#include <gtest/gtest.h>

#include "os_test_support.h"

#include <fstream>

#include "shell/authority.h"
#include "shell/fs_scope.h"
#include "shell/glob.h"
#include "shell/path_vars.h"
#include "shell/permissions.h"
#include "shell/tests/perm_support.h"
#include "shell/tests/scope_grants.h"

namespace calverond::shell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::scopes_of;

// Makes the missing parent folders first, because an ofstream creates no folders and would fail
// here without a word. The temporary stream closes at the end of its statement, so the one-byte
// file is on disk when this returns.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// A small home: Documents, Desktop, the data folder with the shared folder
// and the application's folder, the executable's folder, and a folder
// outside every scope. The system names no Downloads folder.
class ScopeTest : public ::testing::Test {
 protected:
  // Builds a new tree for each test: folders, then files, then links, then the variables that map
  // onto them. A skip in here returns at once and the test body does not run, so a system that
  // cannot make links skips these tests rather than failing them.
  void SetUp() override {
    const fs::path r = tmp.path();
    home = r / "home";
    docs = home / "Documents";
    data = home / ".local/share";
    appdata = data / "com.obrivan.calverond";
    shared = data / "Obrivan/Shared";
    exe = r / "opt/calverond";
    outside = r / "outside";
    for (const auto& d : {docs / "sub", home / "Desktop", appdata / "pellumo", shared, exe, outside})
      fs::create_directories(d);
    touch(docs / "sub/report.pdf");
    touch(appdata / "calverond.db");
    touch(appdata / "pellumo/photo.jpg");
    touch(exe / "model.bin");
    touch(outside / "secret.txt");
    // make_link answers a reason when it could not make the link and nothing when it did, hence
    // the skip inside the if. The calls that pass true here have a folder as their target.
    if (auto why = calverond::test_support::make_link(outside, docs / "escape", true)) GTEST_SKIP() << *why;
    if (auto why = calverond::test_support::make_link(outside / "planted.txt", docs / "planted"))
      GTEST_SKIP() << *why;  // dangling, points outside
    if (auto why = calverond::test_support::make_link(docs / "sub", docs / "inner", true)) GTEST_SKIP() << *why;
    const std::map<std::string, fs::path> folders = {{"$APPDATA", appdata}, {"$DATA", data},
                                                     {"$DOCUMENT", docs},   {"$DESKTOP", home / "Desktop"},
                                                     {"$RESOURCE", exe},    {"$HOME", home}};
    // The map is captured by copy because it is local to SetUp while the lookup runs later, from
    // check(). A name absent from the map answers nullopt, which is how the missing Downloads
    // folder is played.
    variables = PathVariables([folders](std::string_view v) -> std::optional<fs::path> {
      auto it = folders.find(std::string(v));
      if (it == folders.end()) return std::nullopt;
      return it->second;
    });
  }

  // Joins the two sources of permission: the scopes the capability gives this command, and the
  // fixture's run-time scope. The latter is shared by the calls of one test, so a grant made
  // between two checks changes the second answer.
  Result<fs::path> check(const std::string& command, const std::string& path,
                         std::optional<std::string_view> base = std::nullopt) {
    return check_scoped_path(path, base, scopes_of(command), runtime, variables);
  }

  TempDir tmp;
  fs::path home, docs, data, appdata, shared, exe, outside;
  // Holds no lookup until SetUp assigns the real one, so check() may be called only after that.
  PathVariables variables{nullptr};
  RuntimeScope runtime;
};

// Forbidden and Traversal are both refusals, told apart by their text: the first is matched by its
// prefix, the second as a whole.
enum class Expect { Admit, Forbidden, Traversal };

// Nothing is granted at run time here, so each answer comes from the capability alone. The same
// path can then differ by command: model.bin may be read but not written, calverond.db read but
// not removed.
TEST_F(ScopeTest, CapabilityScopesDecideEachCommand) {
  struct Case {
    const char* command;
    std::string path;
    Expect expect;
  };
  // Paths are put together as strings so that "//", "/./" and "/../" reach the check as typed.
  const std::string D = docs.string(), S = shared.string(), A = appdata.string(), E = exe.string();
  // The refusal of ".." looks at the text and not at where it leads: "sub/../sub/new.pdf" names
  // the same file as the first row, which is admitted. A "." or a doubled separator is harmless
  // and passes.
  const Case cases[] = {
      {"write_file", D + "/sub/new.pdf", Expect::Admit},
      {"write_file", D, Expect::Forbidden},  // the folder itself
      {"write_file", outside.string() + "/x.txt", Expect::Forbidden},
      {"write_text_file", home.string() + "/Desktop/a.txt", Expect::Admit},
      {"exists", S, Expect::Admit},  // "$DATA/Obrivan/Shared"
      {"exists", D, Expect::Forbidden},
      {"mkdir", S + "/history", Expect::Admit},
      {"read_file", E + "/model.bin", Expect::Admit},
      {"write_file", E + "/model.bin", Expect::Forbidden},
      {"read_text_file", A + "/calverond.db", Expect::Admit},
      {"rename", D + "/sub/report.pdf", Expect::Forbidden},
      {"rename", S + "/company-profile.json", Expect::Admit},
      {"remove", A + "/pellumo/photo.jpg", Expect::Admit},
      {"remove", A + "/calverond.db", Expect::Forbidden},
      {"read_dir", D, Expect::Forbidden},                                       // only the run-time scope lists folders
      {"stat", D + "/sub/report.pdf", Expect::Admit},                           // measured wherever it may be read
      {"write_file", home.string() + "/documents/sub/new.pdf", Expect::Admit},  // letter case only
      {"write_file", home.string() + "/DOCUMENTS/Sub/New.PDF", Expect::Admit},
      {"write_file", D + "/sub/../sub/new.pdf", Expect::Traversal},  // leads back inside, still refused
      {"read_file", D + "/../Documents/sub/report.pdf", Expect::Traversal},
      {"read_file", D + "/escape/secret.txt", Expect::Forbidden},             // link from inside to outside
      {"write_file", D + "/escape/new.txt", Expect::Forbidden},               // through the link, not yet existing
      {"write_file", D + "/planted", Expect::Forbidden},                      // dangling link to outside
      {"read_file", D + "/inner/report.pdf", Expect::Admit},                  // link that stays inside
      {"write_file", home.string() + "/Downloads/a.pdf", Expect::Forbidden},  // no Downloads folder here
      {"write_file", D + "/sub/./new.pdf", Expect::Admit},
      {"write_file", D + "//sub/new.pdf", Expect::Admit},
  };
  for (const auto& c : cases) {
    // Names the case in every failure below. An ASSERT that fails ends the whole test, so the
    // later rows do not run then.
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    auto r = check(c.command, c.path);
    switch (c.expect) {
      case Expect::Admit:
        EXPECT_TRUE(r.ok()) << r.error();
        break;
      case Expect::Forbidden:
        ASSERT_FALSE(r.ok());
        // rfind with start 0 can match at the beginning only, so this is a "starts with" test; any
        // other text gives npos.
        EXPECT_EQ(r.error().rfind("forbidden path: ", 0), 0u) << r.error();
        break;
      case Expect::Traversal:
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "cannot traverse directory, rewrite the path without the use of `../`");
        break;
    }
  }
}

// Link targets may hold "..". Below a component that does not exist they
// are resolved lexically against the link's folder, so the path matched is
// the path a command then creates: a dangling link cannot reach outside.
TEST_F(ScopeTest, DotDotInLinkTargetsIsResolvedBeforeMatching) {
  // How the first link resolves, from Documents/sub: "missing" is entered and the first ".."
  // leaves it again, the second goes up to Documents, the third to home, and there "escaped_dir"
  // is appended.
  const fs::path sub = docs / "sub";
  if (auto why = calverond::test_support::make_link("missing/../../../escaped_dir", sub / "evil"))
    GTEST_SKIP() << *why;  // → home/escaped_dir
  // Made while chain2 does not exist yet. In the end chain1/x becomes chain2/deeper/x, and chain2
  // climbs from sub over Documents and home to the temporary folder, which gives escaped/deeper/x
  // there.
  if (auto why = calverond::test_support::make_link("chain2/deeper", sub / "chain1"))
    GTEST_SKIP() << *why;  // a chain of two links
  if (auto why = calverond::test_support::make_link("gone/../../../../escaped", sub / "chain2"))
    GTEST_SKIP() << *why;  // → tmp/escaped
  if (auto why = calverond::test_support::make_link(outside / "missing/../new", sub / "absolute"))
    GTEST_SKIP() << *why;  // absolute, outside
  if (auto why = calverond::test_support::make_link("missing/../kept", sub / "stays"))
    GTEST_SKIP() << *why;  // → Documents/sub/kept
  if (auto why = calverond::test_support::make_link("missing/../../../../escaped", shared / "evil"))
    GTEST_SKIP() << *why;  // → .local/escaped
  if (auto why = calverond::test_support::make_link("missing/../kept", shared / "stays"))
    GTEST_SKIP() << *why;  // → Shared/kept
  const std::string D = sub.string(), S = shared.string();
  struct Case {
    const char* command;
    std::string path;
    std::optional<fs::path> admitted;  // the prepared path; nothing: forbidden
  };
  // The "evil" and "stays" links start alike with "missing/..", which cancels out. What separates
  // them is the further ".." components, so the refusals come from the place reached and not from
  // the mere presence of ".." in a target.
  const Case cases[] = {
      {"mkdir", D + "/evil/inner", std::nullopt},
      {"mkdir", D + "/evil", std::nullopt},
      {"mkdir", D + "/chain1/inner", std::nullopt},
      {"write_file", D + "/evil/report.pdf", std::nullopt},
      {"write_file", D + "/absolute/report.pdf", std::nullopt},
      {"write_text_file", D + "/chain1/note.txt", std::nullopt},
      {"write_text_file", D + "/evil", std::nullopt},
      {"rename", S + "/evil/profile.json", std::nullopt},
      {"remove", S + "/evil/profile.json", std::nullopt},
      {"mkdir", D + "/stays/inner", sub / "kept/inner"},
      {"write_file", D + "/stays/report.pdf", sub / "kept/report.pdf"},
      {"rename", S + "/stays/profile.json", shared / "kept/profile.json"},
      {"remove", S + "/stays/profile.json", shared / "kept/profile.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    auto r = check(c.command, c.path);
    if (c.admitted) {
      ASSERT_TRUE(r.ok()) << r.error();
      // The answer must be the resolved path, not the one asked for: sub/stays/inner comes back as
      // sub/kept/inner.
      EXPECT_EQ(*r, *c.admitted);
    } else {
      // The message is evaluated only when the assertion fails, that is when r holds a path, so
      // reading through r is valid there.
      ASSERT_FALSE(r.ok()) << r->string();
      // The refusal names the path the caller sent, normalized, and not the link's target: for
      // sub/evil/inner it does not mention escaped_dir.
      EXPECT_EQ(r.error(), forbidden_path_text(fs::path(c.path).lexically_normal().string()));
    }
  }
  // The resolution itself never answers a path that holds "..".
  for (const char* link : {"evil", "chain1", "absolute", "stays"}) {
    // resolve_links knows no scopes: it succeeds for places outside them too, and the judgement is
    // left to the check that matches its result.
    auto r = resolve_links(sub / link / "x");
    ASSERT_TRUE(r.ok()) << r.error();
    // Iterating a path yields whole components, so a file name that merely contains two dots would
    // not trip this.
    for (const auto& part : *r) EXPECT_NE(part, "..") << r->string();
  }
  EXPECT_EQ(*resolve_links(sub / "evil/inner"), home / "escaped_dir/inner");
  EXPECT_EQ(*resolve_links(sub / "chain1/x"), tmp.path() / "escaped/deeper/x");
}

TEST_F(ScopeTest, AdmittedPathsComeBackWithLinksResolved) {
  auto r = check("read_file", (docs / "inner/report.pdf").string());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, docs / "sub/report.pdf");
  // Neither the folder "new" nor the file exists. The missing tail is kept as written behind the
  // part that could be resolved, so a command can still be allowed to create it.
  auto n = check("write_file", (docs / "sub/new/deeper.pdf").string());
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, docs / "sub/new/deeper.pdf");
}

TEST_F(ScopeTest, BaseFolderJoinsRelativePaths) {
  // "Data" stands for $DATA, so the path checked is
  // .local/share/Obrivan/Shared/company-profile.json, inside the shared folder.
  EXPECT_TRUE(check("write_text_file", "Obrivan/Shared/company-profile.json", "Data").ok());
  EXPECT_TRUE(check("exists", "Obrivan/Shared", "Data").ok());
  // A base folder only completes the path and grants nothing: this file lies in the data folder
  // but outside Shared.
  EXPECT_FALSE(check("write_text_file", "Obrivan/other.json", "Data").ok());
  // The ".." rule holds for the relative part as well, although this path would end inside the
  // base folder.
  EXPECT_EQ(check("write_text_file", "Obrivan/../x", "Data").error(),
            "cannot traverse directory, rewrite the path without the use of `../`");
  EXPECT_FALSE(check("write_file", "relative/a.pdf").ok());
  EXPECT_FALSE(check("write_file", "a.pdf", "Download").ok());  // no such folder on this system
  EXPECT_FALSE(check("write_file", "a.pdf", "NoSuchBase").ok());
}

// Grants add up in the one run-time scope and are not taken back here, so the order of the steps
// matters: each refusal is checked before a later grant could cover it.
TEST_F(ScopeTest, RuntimeScopeGrowsWithPicks) {
  const std::string D = docs.string();
  EXPECT_FALSE(check("read_dir", D).ok());
  EXPECT_FALSE(check("read_dir", D + "/sub").ok());
  ASSERT_TRUE(runtime.allow_directory(home, true).ok());  // a folder above Documents, recursively
  EXPECT_TRUE(check("read_dir", D).ok());
  EXPECT_TRUE(check("read_dir", D + "/sub").ok());
  EXPECT_TRUE(check("stat", D + "/sub/report.pdf").ok());
  // The link lies below the granted home, but its target does not, and the target is what gets
  // matched. This stands before the grant of that very folder.
  EXPECT_FALSE(check("read_dir", D + "/escape").ok());  // still resolves outside

  // A plain folder pick reaches its direct contents only; a file pick itself.
  ASSERT_TRUE(runtime.allow_directory(outside, false).ok());
  EXPECT_TRUE(check("read_file", (outside / "secret.txt").string()).ok());
  EXPECT_FALSE(check("read_file", (outside / "deeper/secret.txt").string()).ok());
  // Neither this file nor its folder exists: a pick is recorded by path, as when the user names a
  // new file to save.
  const fs::path picked = tmp.path() / "elsewhere/chosen.pdf";
  ASSERT_TRUE(runtime.allow_file(picked).ok());
  EXPECT_TRUE(check("write_file", picked.string()).ok());
  EXPECT_FALSE(check("write_file", (tmp.path() / "elsewhere/other.pdf").string()).ok());

  // A grant must be an absolute path without "..". Both calls answer an error rather than widening
  // the scope to some guessed folder.
  EXPECT_FALSE(runtime.allow_directory("relative", true).ok());
  EXPECT_FALSE(runtime.allow_directory(D + "/../x", true).ok());
}

TEST_F(ScopeTest, FolderNamesWithPatternCharactersMatchLiterally) {
  // Read as a pattern this name would also match "a1zz": [1] takes the 1, * the first z and ? the
  // second. The second check below uses that folder, so it fails if the name is not escaped when
  // granted.
  const fs::path odd = tmp.path() / "a[1]*?";
  fs::create_directories(odd);
  ASSERT_TRUE(runtime.allow_directory(odd, true).ok());
  EXPECT_TRUE(check("read_dir", (odd / "x").string()).ok());
  EXPECT_FALSE(check("read_dir", (tmp.path() / "a1zz/x").string()).ok());
}

TEST_F(ScopeTest, BadPathTextsAreRefusedWithAClearText) {
  const std::string D = docs.string();
  struct Case {
    std::string path;
    const char* fragment;
  };
  // Apart from the empty text, the paths lie in Documents, where write_file is allowed, so the
  // refusal must come from the text itself. The first needs its explicit length of 8; without it
  // the literal would end at the NUL and leave a plain "/a".
  const Case cases[] = {
      {D + std::string("/a\0b.pdf", 8), "NUL"},
      {D + "/\xff\xfe.pdf", "UTF-8"},
      {D + "/" + std::string(5000, 'a'), "長すぎ"},
      {"", "空"},
  };
  for (const auto& c : cases) {
    auto r = check("write_file", c.path);
    ASSERT_FALSE(r.ok());
    // Searches for a fragment, so the rest of the message may be reworded freely.
    EXPECT_NE(r.error().find(c.fragment), std::string::npos) << r.error();
  }
}

TEST(PathVariables, OnlyTheTwentyThreeCapitalVariablesCount) {
  // Absolute on every system.
  const fs::path app_data = fs::temp_directory_path() / "app";
  PathVariables vars([&](std::string_view v) -> std::optional<fs::path> {
    if (v == "$APPDATA") return app_data;
    return std::nullopt;
  });
  EXPECT_TRUE(vars.resolve("$APPDATA").is_variable);
  EXPECT_EQ(vars.resolve("$APPDATA").folder, app_data);
  // Variable names are compared with their case, unlike the paths matched against scopes.
  EXPECT_FALSE(vars.resolve("$appdata").is_variable);
  EXPECT_FALSE(vars.resolve("$LOG").is_variable);
  // Two answers are kept apart: whether the name is a variable at all, and whether this system has
  // a folder for it. $EXE is known but has none here, while $LOG is not a variable.
  EXPECT_TRUE(vars.resolve("$EXE").is_variable);
  EXPECT_FALSE(vars.resolve("$EXE").folder);
  EXPECT_EQ(variable_of_base_dir("AppData"), std::optional<std::string_view>("$APPDATA"));
  EXPECT_EQ(variable_of_base_dir("Document"), std::optional<std::string_view>("$DOCUMENT"));
  EXPECT_FALSE(variable_of_base_dir("appdata"));
}

TEST(PathVariables, SystemFoldersFollowTheEnvironment) {
  TempDir tmp;
  const fs::path home = tmp.path();
  if (auto why = calverond::test_support::point_home_at(home)) GTEST_SKIP() << *why;
  calverond::test_support::set_env("XDG_CONFIG_HOME", (home / "config").string());
  fs::create_directories(home / "config");
  // The text holds a literal $HOME, which the reader of the file must replace. Environment and
  // file are both in place before system() is called. Desktop is not named in the file, so its
  // expected value below is the default under home.
  std::ofstream(home / "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n";
  PathVariables vars = PathVariables::system();
  EXPECT_EQ(vars.resolve("$APPDATA").folder, home / "data/com.obrivan.calverond");
  EXPECT_EQ(vars.resolve("$DATA").folder, home / "data");
  EXPECT_EQ(vars.resolve("$DOCUMENT").folder, home / "書類");
  EXPECT_EQ(vars.resolve("$DESKTOP").folder, home / "Desktop");
  EXPECT_TRUE(vars.resolve("$RESOURCE").folder.has_value());
}

TEST(Glob, PathPatterns) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  // "*" and "?" stay within one component, and "?" takes one character, not one byte, as 書 shows.
  // "**" spans components: at the end it needs at least one, in the middle it may stand for none.
  // Letter case is ignored, also in ranges, and a leading dot is nothing special. "[[]" is a class
  // holding just "[", so "[[]x]" matches the text "[x]".
  const Case cases[] = {
      {"/d/*", "/d/a", true},
      {"/d/*", "/d/a/b", false},
      {"/d/*", "/d", false},
      {"/d/**", "/d/a/b/c", true},
      {"/d/**", "/d", false},
      {"/d/**/x", "/d/x", true},
      {"/d/**/x", "/d/a/b/x", true},
      {"/d/?.txt", "/d/a.txt", true},
      {"/d/?.txt", "/d/ab.txt", false},
      {"/d/?.txt", "/d/書.txt", true},
      {"/d/[ab].txt", "/d/b.txt", true},
      {"/d/[!ab].txt", "/d/b.txt", false},
      {"/d/[a-c]*", "/d/Cat", true},
      {"/D/Docs/*", "/d/docs/x", true},
      {"/d/*", "/d/.hidden", true},
      {"/d/**", "/d/.git/config", true},
      {"/d/[[]x]", "/d/[x]", true},
      {"/d/x", "d/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match_path(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
  // Each of "*", "?" and "[" is wrapped in a class of its own. "]" can stay bare, since outside a
  // class it is an ordinary character.
  EXPECT_EQ(glob_escape("/a*b?[c]"), "/a[*]b[?][[]c]");
  EXPECT_TRUE(glob_match_path(glob_escape("/a*b?[c]") + "/**", "/a*b?[c]/x"));
  EXPECT_FALSE(glob_match_path(glob_escape("/a*b?[c]") + "/**", "/aXXb![c]/x"));
}

}  // namespace
}  // namespace calverond::shell
