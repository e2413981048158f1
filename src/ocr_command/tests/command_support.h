// Helpers of the OCR command tests: ways to run the blocking work and a
// reply that can be waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ocr_command/ocr_commands.h"
#include "testing/slowness.h"

namespace calverond::ocr::testing {

// Keeps the work until the test runs (or drops) it.
struct HeldWork {
  std::vector<std::function<void()>> works;
  RunBlocking runner() {
    return [this](std::function<void()> w) { works.push_back(std::move(w)); };
  }
  void run_all() {
    auto ws = std::move(works);
    works.clear();
    for (auto& w : ws) w();
  }
};

// Runs each work on a thread of its own, joined at the end of the test.
struct Threads {
  std::mutex mu;
  std::vector<std::thread> threads;
  RunBlocking runner() {
    return [this](std::function<void()> w) {
      std::lock_guard lock(mu);
      threads.emplace_back(std::move(w));
    };
  }
  ~Threads() {
    for (auto& t : threads) t.join();
  }
};

struct Reply {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Result<std::vector<OcrLine>>> value;
  int calls = 0;

  OcrReply callback() {
    return [this](Result<std::vector<OcrLine>> r) {
      std::lock_guard lock(mu);
      ++calls;
      value.emplace(std::move(r));
      cv.notify_all();
    };
  }
  bool answered() {
    std::lock_guard lock(mu);
    return value.has_value();
  }
  // Waits for the answer. The bound only keeps a broken build from hanging
  // the suite; nothing is asserted about the time taken. It is scaled by the
  // test suite's slowness factor, as every limit of the tests is.
  Result<std::vector<OcrLine>> wait() {
    const auto bound = calverond::test_limits::scaled(std::chrono::minutes(5));
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, bound, [&] { return value.has_value(); })) {
      ADD_FAILURE() << "no answer";
      return fail("no answer");
    }
    return *value;
  }
};

}  // namespace calverond::ocr::testing
