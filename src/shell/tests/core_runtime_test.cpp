#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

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

// At the application's end: running work is waited for and finishes, work
// not yet started and work spawned afterwards never runs, and work that
// outlasts the grace is reported instead of waited for without end.
TEST(Runtime, TheEndWaitsForRunningWorkAndStartsNoNewWork) {
  for (const bool outlasts : {false, true}) {
    SCOPED_TRACE(outlasts ? "work outlasts the grace" : "work ends within the grace");
    auto rt = std::make_unique<Runtime>(1, 1);
    std::promise<void> started, release;
    auto gate = release.get_future().share();
    std::atomic<bool> finished{false}, queued_ran{false}, late_ran{false};
    rt->spawn_blocking([&, gate] {
      started.set_value();
      gate.wait();
      finished = true;
    });
    rt->spawn_blocking([&] { queued_ran = true; });  // waits behind the first: the pool has one thread
    started.get_future().wait();
    rt->stop_accepting();
    rt->spawn_blocking([&] { late_ran = true; });
    rt->spawn([&] { late_ran = true; });
    std::thread releaser;
    if (!outlasts) releaser = std::thread([&] { release.set_value(); });
    const bool ended = rt->wait_for_running_work(outlasts ? std::chrono::milliseconds(200) : std::chrono::minutes(5));
    EXPECT_EQ(ended, !outlasts);
    EXPECT_EQ(finished.load(), !outlasts);
    if (outlasts) {
      // Once it does end, a second wait sees every thread gone.
      release.set_value();
      EXPECT_TRUE(rt->wait_for_running_work(std::chrono::minutes(5)));
    }
    if (releaser.joinable()) releaser.join();
    rt.reset();
    EXPECT_FALSE(queued_ran.load());
    EXPECT_FALSE(late_ran.load());
  }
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
