// The asynchronous task runtime: a fixed pool of workers for tasks that must
// not block, and a growing pool for blocking work (inference, sockets). A
// task never waits on blocking work; it hands a continuation instead.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace calverond::shell {

class Runtime {
 public:
  // workers 0 means one per hardware thread (at least 2).
  explicit Runtime(unsigned workers = 0, unsigned max_blocking = 64);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a short task on a worker thread.
  void spawn(std::function<void()> task);
  // Runs work that may block on a thread of the blocking pool.
  void spawn_blocking(std::function<void()> work);

  // Runs `work` on the blocking pool and passes its value to `done` (on that
  // same thread); `done` receives nothing when the work ended abnormally.
  template <typename T>
  void run_blocking(std::function<T()> work, std::function<void(std::optional<T>)> done) {
    spawn_blocking([work = std::move(work), done = std::move(done)]() mutable {
      std::optional<T> value;
      try {
        value.emplace(work());
      } catch (...) {
        value.reset();
      }
      done(std::move(value));
    });
  }

 private:
  struct Pool {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    unsigned idle = 0;
    bool stopping = false;
  };
  // Pools are shared with their threads so that a thread still busy at exit
  // never touches freed memory.
  static void worker_loop(std::shared_ptr<Pool> pool);

  std::shared_ptr<Pool> workers_ = std::make_shared<Pool>();
  std::shared_ptr<Pool> blocking_ = std::make_shared<Pool>();
  unsigned max_blocking_;
};

}  // namespace calverond::shell
