// The five backup commands through the dispatcher, as the page calls them:
// the members of each answer in their order, and refusals as one text.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backup/tests/test_support.h"
#include "lib/tests/fake_app.h"
#include "platform/launcher.h"

namespace {

namespace fs = std::filesystem;
using calverond::Status;
using calverond::lib::testing::Captured;
using calverond::lib::testing::FakeApp;
using calverond::lib::testing::FakeAppOptions;
using calverond::lib::testing::send_sync;
using nlohmann::ordered_json;

// Works only because ordered_json keeps members as they stand in the text. The library's default
// json type sorts them by name, so a changed order in the answer would go unnoticed.
std::vector<std::string> keys(const ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Keeps each folder it is asked to open, so a test can compare the path. open_url reports a
// failure, so a command that calls it by mistake gets no success to pass on.
struct RecordingLauncher : calverond::platform::Launcher {
  std::vector<fs::path> folders;
  Status open_url(const std::string&) override { return calverond::fail("unexpected"); }
  Status open_folder(const fs::path& folder) override {
    folders.push_back(folder);
    return calverond::ok_status();
  }
};

class BackupCommand : public backup_test::TempAppData {};

TEST_F(BackupCommand, AnswersKeepTheirMembersInOrder) {
  RecordingLauncher launcher;
  FakeApp app(FakeAppOptions().app_data(app_).launcher(launcher));

  // Asked before the first save, so the answer is true. The same question after the save must
  // answer false, which shows that it depends on the folder and not on a remembered answer.
  Captured needed = send_sync(app, "backup_daily_needed", "{}");
  ASSERT_EQ(needed.status, 200) << needed.body;
  EXPECT_EQ(needed.body, "true");

  const std::string text = R"({"version":"1.1.0","data":{"companies":[]}})";
  // The copy travels as a string member, not as a nested object, so dump() escapes its quotes. The
  // store must get back exactly the text held here, which the size and the read further down
  // confirm.
  Captured saved = send_sync(app, "backup_save", ordered_json{{"kind", "daily"}, {"json", text}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body;
  const ordered_json result = ordered_json::parse(saved.body);
  EXPECT_EQ(keys(result), (std::vector<std::string>{"saved", "name", "removed"}));
  EXPECT_EQ(result["saved"], true);
  // With nothing to prune, the member is still present as an empty array, so the page can loop
  // over it without a check.
  EXPECT_EQ(result["removed"], ordered_json::array());
  const std::string name = result["name"];
  // This command takes its date from the running clock, so only the start of the name is fixed.
  // rfind with position 0 tests for a prefix. The answered name is then used for the list and the
  // read.
  EXPECT_EQ(name.rfind("daily_", 0), 0u) << name;

  EXPECT_EQ(send_sync(app, "backup_daily_needed", "{}").body, "false");

  Captured list = send_sync(app, "backup_list", "{}");
  ASSERT_EQ(list.status, 200) << list.body;
  const ordered_json entries = ordered_json::parse(list.body);
  ASSERT_EQ(entries.size(), 1u);
  // The sort_key of BackupEntry must not appear here; it serves the ordering only.
  EXPECT_EQ(keys(entries[0]), (std::vector<std::string>{"name", "kind", "taken_at", "size"}));
  EXPECT_EQ(entries[0]["name"], name);
  EXPECT_EQ(entries[0]["kind"], "daily");
  // Size counts bytes. The text is plain ASCII, so its length is the same in bytes and characters.
  EXPECT_EQ(entries[0]["size"], text.size());

  Captured read = send_sync(app, "backup_read", ordered_json{{"name", name}}.dump());
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(ordered_json::parse(read.body), text);

  Captured opened = send_sync(app, "backup_open_folder", "{}");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(opened.body, "null");
  EXPECT_EQ(launcher.folders, std::vector<fs::path>{backups_});
}

TEST_F(BackupCommand, ReadAnswersTheFileAsTheJsonStringTheDocumentLibraryWrites) {
  // The answer is written without the document library; it must stay the
  // same bytes. The file is replaced behind the store, so it may hold what no
  // save accepts: every control character, DEL, quotes and backslashes,
  // Japanese, a line separator and a character beyond the basic plane.
  FakeApp app(FakeAppOptions().app_data(app_));
  // Saving first yields a name that the read accepts. The loop below then overwrites that file
  // directly, past the content check.
  Captured saved = send_sync(app, "backup_save", ordered_json{{"kind", "import"}, {"json", R"({"data":{}})"}}.dump());
  ASSERT_EQ(saved.status, 200) << saved.body;
  const std::string name = ordered_json::parse(saved.body)["name"];
  std::string text = "{\"data\":{\"会社\":\"株式会社 \\\"山田\\\" 建設\"}}\r\n\t";
  // Starts at 0, so the text holds a NUL byte as well. Appending one char at a time keeps it,
  // where a C string would end there.
  for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
  text += "\x7f\u2028\U0001F477\\\"/end";
  const std::string empty;
  for (const std::string& content : {text, empty}) {
    backup_test::put(backups_ / name, content);
    Captured read = send_sync(app, "backup_read", ordered_json{{"name", name}}.dump());
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.body, ordered_json(content).dump());
  }
}

TEST_F(BackupCommand, RefusalsAreOneText) {
  FakeApp app(FakeAppOptions().app_data(app_));
  const struct {
    const char* command;
    ordered_json payload;
    const char* error;
  } cases[] = {
      {"backup_save",
       {{"kind", "backup"}, {"json", "{\"data\":{}}"}},
       "バックアップの種類が正しくありません（backup）"},
      {"backup_save", {{"kind", "import"}, {"json", "[]"}}, "バックアップの中身に data がありません"},
      {"backup_read", {{"name", "../calverond.db"}}, "バックアップのファイル名が正しくありません（../calverond.db）"},
  };
  for (const auto& c : cases) {
    Captured answer = send_sync(app, c.command, c.payload.dump());
    EXPECT_EQ(answer.status, 400) << c.command;
    // The body of a refusal is a bare JSON string and not an object, so it parses straight to the
    // message.
    EXPECT_EQ(ordered_json::parse(answer.body), c.error) << c.command;
  }

  // Without app_data the options supply a failed folder result. Its reason must show up inside the
  // brackets of the store's own message.
  FakeApp unknown{FakeAppOptions()};
  Captured list = send_sync(unknown, "backup_list", "{}");
  EXPECT_EQ(list.status, 400);
  EXPECT_EQ(ordered_json::parse(list.body), "バックアップの保存先を特定できません（no folder in tests）");
}

}  // namespace
