#include "lib/video_guide.h"

#include <gtest/gtest.h>

namespace calverond::lib {
namespace {

class FakeLauncher final : public platform::Launcher {
 public:
  std::optional<std::string> refuse;
  std::vector<std::string> urls;
  Status open_url(const std::string& url) override {
    if (refuse) return fail(*refuse);
    urls.push_back(url);
    return ok_status();
  }
  Status open_folder(const std::filesystem::path&) override { return ok_status(); }
};

TEST(VideoGuide, StartsTheHandlerEveryTimeAndWrapsItsFailure) {
  FakeLauncher l;
  ASSERT_TRUE(open_video_guide(l, "https://example.invalid/guide"));
  ASSERT_TRUE(open_video_guide(l, "https://example.invalid/guide"));
  EXPECT_EQ(l.urls.size(), 2u);
  l.refuse = "No such file or directory";
  auto st = open_video_guide(l, "https://example.invalid/guide");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "ブラウザを開けませんでした（No such file or directory）");
}

TEST(VideoGuide, SystemLauncherReportsAMissingHandler) {
  // With no xdg-open on the search path the handler cannot start.
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", "/nonexistent", 1);
  auto st = open_video_guide(platform::system_launcher(), "https://example.invalid/");
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().rfind("ブラウザを開けませんでした（", 0), 0u);
}

}  // namespace
}  // namespace calverond::lib
