#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "shell/runtime.h"
#include "shell/state.h"

namespace calverond::shell {
namespace {

TEST(Runtime, BlockingWorkReportsAnAbnormalEndAsNothing) {
  Runtime rt(2, 4);
  std::promise<std::optional<int>> ok, bad;
  rt.run_blocking<int>([] { return 42; }, [&](std::optional<int> v) { ok.set_value(v); });
  rt.run_blocking<int>([]() -> int { throw std::runtime_error("x"); }, [&](std::optional<int> v) { bad.set_value(v); });
  EXPECT_EQ(ok.get_future().get(), 42);
  EXPECT_EQ(bad.get_future().get(), std::nullopt);
}

TEST(Runtime, BlockingPoolGrowsSoWaitingWorkDoesNotStarveOthers) {
  Runtime rt(1, 8);
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> done{0};
  std::promise<void> all;
  for (int i = 0; i < 4; ++i) {
    rt.spawn_blocking([&, gate] {
      if (done.fetch_add(1) == 3) all.set_value();
      gate.wait();
    });
  }
  // All four started although each blocks: they run on distinct threads.
  all.get_future().wait();
  release.set_value();
}

TEST(StateRegistry, OneStatePerTypeFirstRegistrationWins) {
  StateRegistry r;
  EXPECT_EQ(r.get<int>(), nullptr);
  EXPECT_TRUE(r.manage(std::make_shared<int>(1)));
  EXPECT_FALSE(r.manage(std::make_shared<int>(2)));
  EXPECT_EQ(*r.get<int>(), 1);
}

}  // namespace
}  // namespace calverond::shell
