/*
 * Checks that repeated guide requests each reach the launcher and that its errors come back
 * wrapped, first with a recording fake, then with the system launcher.
 */
#include "lib/video_guide.h"

#include <gtest/gtest.h>

#include "os_test_support.h"

namespace calverond::lib {
namespace {

class FakeLauncher final : public platform::Launcher {
 public:
  // While set, open_url fails with this text and records nothing.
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
  if (auto why = calverond::test_support::launcher_uses_search_path()) GTEST_SKIP() << *why;
  // With no xdg-open on the search path the handler cannot start.
  const char* old = getenv("PATH");
  // Copied because changing the environment may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  calverond::test_support::set_env("PATH", "/nonexistent");
  auto st = open_video_guide(platform::system_launcher(), "https://example.invalid/");
  // Restored before the assertions, since a failed ASSERT_FALSE returns at once and would leave
  // PATH changed for later tests.
  calverond::test_support::set_env("PATH", saved);
  ASSERT_FALSE(st);
  // Position 0 makes rfind a prefix test, leaving the reason free to vary.
  EXPECT_EQ(st.error().rfind("ブラウザを開けませんでした（", 0), 0u);
}

}  // namespace
}  // namespace calverond::lib
