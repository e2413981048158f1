// The authority's decisions for plugin command keys from the window "main".
#include <gtest/gtest.h>

#include "shell/authority.h"
#include "shell/permissions.h"

namespace calverond::shell {
namespace {

const CommandAuthority& authority() {
  // Built on the first call and kept until the process ends, so the tests share one authority and
  // may hold references and pointers into its capability.
  static CommandAuthority a(config::build_permission_catalogue(), config::build_main_capability());
  return a;
}

TEST(CommandAuthority, GrantsExactlyTheCapabilityKeys) {
  struct Case {
    const char* key;
    const char* window;
    bool local;
    bool granted;
  };
  const Case cases[] = {
      {"plugin:fs|read_file", "main", true, true},
      {"plugin:fs|Read_file", "main", true, false},  // case differs in one letter
      {"plugin:fs|readFile", "main", true, false},   // camel case
      {"plugin:fs|copy_file", "main", true, false},  // in the catalogue, not granted
      {"plugin:window|close", "main", true, false},
      {"plugin:log|log", "main", true, false},
      {"plugin:dialog|ask", "main", true, true},  // granted, never called
      {"plugin:dialog|confirm", "main", true, true},
      {"plugin:dialog|message", "main", true, true},
      {"plugin:fs|scope-app-index", "main", true, true},  // names no command of the plugin
      {"plugin:app|version", "main", true, true},
      {"plugin:app|shell_version", "main", true, true},
      {"plugin:app|set_app_theme", "main", true, false},
      {"plugin:window|internal_toggle_maximize", "main", true, true},
      {"plugin:window|toggle_maximize", "main", true, false},
      {"plugin:webview|print", "main", true, false},
      {"plugin:sql|execute", "main", true, true},
      {"plugin:sql|execute", "Main", true, false},      // window patterns keep letter case
      {"plugin:sql|execute", "settings", true, false},  // another window
      {"plugin:sql|execute", "main", false, false},     // a page of another origin
      {"plugin:fs|", "main", true, false},
      {"plugin:", "main", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.window + (c.local ? " (local)" : " (remote)"));
    auto g = authority().decide(c.key, c.window, c.local);
    EXPECT_EQ(g.ok(), c.granted);
    if (!g.ok()) {
      // The refusal repeats the key exactly as it was asked, even an incomplete one such as
      // "plugin:".
      EXPECT_EQ(g.error(), "Command " + std::string(c.key) + " not allowed by ACL");
    }
  }
}

TEST(CommandAuthority, EveryKeyIsRefusedToOtherWindowsAndForeignPages) {
  size_t keys = 0;
  // Walks the capability's own table rather than a written list, so a newly granted key is covered
  // here without a new row.
  for (const auto& [key, grants] : authority().capability().allowed) {
    ++keys;
    EXPECT_TRUE(authority().decide(key, "main", true).ok()) << key;
    // Each caller departs from the granted pair ("main", true) in one respect: another label, a
    // foreign page, or an empty label.
    for (auto [window, local] : {std::pair{"settings", true}, std::pair{"main", false}, std::pair{"", true}}) {
      auto g = authority().decide(key, window, local);
      ASSERT_FALSE(g.ok()) << key << " from " << window;
      EXPECT_EQ(g.error(), "Command " + key + " not allowed by ACL");
    }
  }
  // Without the count, an empty table would pass the loop unnoticed.
  EXPECT_EQ(keys, 113u);
}

TEST(CommandAuthority, ApplicationCommandsAreNotLookedUp) {
  // The key has no "plugin:" prefix. Window and origin are both ones that a plugin key is refused
  // for, so the grant can't come from either.
  auto g = authority().decide("backup_save", "settings", false);
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(g->scopes.empty());
}

TEST(CommandAuthority, HandsTheScopesOfTheApplyingGrantsThenTheGlobalOne) {
  const ResolvedCapability& cap = authority().capability();
  // Scopes are compared by address below: the answer must point at the capability's own entries,
  // and a copy with equal content would fail.
  const CommandScope* global = &cap.global_scopes.at("fs");
  struct Case {
    const char* key;
    std::vector<const CommandScope*> scopes;
  };
  // The scope of the command comes first, the plugin's global one last. read_file also has a grant
  // without a scope, from "fs:default", and that adds nothing to the list; read_dir has only such
  // grants and so gets the global scope alone. Plugins without a global scope, such as sql, answer
  // an empty list.
  const Case cases[] = {
      {"plugin:fs|read_file", {&cap.command_scopes.at(4), global}},
      {"plugin:fs|write_file", {&cap.command_scopes.at(1), global}},
      {"plugin:fs|exists", {&cap.command_scopes.at(6), global}},
      {"plugin:fs|read_dir", {global}},
      {"plugin:fs|stat", {&cap.command_scopes.at(9), global}},
      {"plugin:fs|read_text_file_lines", {global}},
      {"plugin:sql|select", {}},
      {"plugin:path|join", {}},
  };
  for (const auto& c : cases) {
    auto g = authority().decide(c.key, "main", true);
    ASSERT_TRUE(g.ok()) << c.key;
    EXPECT_EQ(g->scopes, c.scopes) << c.key;
  }
  EXPECT_EQ(cap.command_scopes.at(4).allow.size(), 7u);
}

TEST(LabelPattern, GlobsOverTheWholeLabel) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // A pattern must cover the label from end to end, which is why "main" refuses "main2". "?"
  // stands for one character, "[!m]" for one other than m, and "*" may stand for none.
  const Case cases[] = {{"main", "main", true},     {"main", "main2", false}, {"main", "MAIN", false},
                        {"m*", "main", true},       {"ma?n", "main", true},   {"[mn]ain", "nain", true},
                        {"[!m]ain", "main", false}, {"*", "", true}};
  for (const auto& c : cases) {
    auto p = LabelPattern::compile(c.pattern);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->matches(c.label), c.match) << c.pattern << " ~ " << c.label;
  }
  // An unclosed bracket fails at compile time instead of being matched as a literal character.
  EXPECT_FALSE(LabelPattern::compile("ma[in").ok());
}

}  // namespace
}  // namespace calverond::shell
