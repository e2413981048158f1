// The asynchronous task runtime: a fixed pool of workers for tasks that must
// not block, and a growing pool for blocking work (inference, sockets). A
// task never waits on blocking work; it hands a continuation instead.
#pragma once

#include <chrono>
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

  // Runs a short task on a worker thread. Once the runtime is stopping,
  // the task is dropped unrun.
  void spawn(std::function<void()> task);
  // Runs work that may block on a thread of the blocking pool; dropped
  // unrun once the runtime is stopping.
  void spawn_blocking(std::function<void()> work);

  // Makes the runtime refuse new work and drops the work that has not
  // started; what is running goes on. Called when the application ends, so
  // that nothing new starts while the running work is told to stop.
  void stop_accepting();
  // Waits, for at most `grace`, until every thread has finished the work it
  // was running, and joins them. True when all of them ended (no code of the
  // runtime runs any more); false when some work still ran at the end of the
  // grace, whose threads are then left to the process's end. Calls
  // stop_accepting first if nobody did.
  bool wait_for_running_work(std::chrono::milliseconds grace);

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
    unsigned busy = 0;  // threads inside a job
    unsigned live = 0;  // threads that have not left worker_loop
    std::condition_variable ended;
    bool stopping = false;
    // The blocking pool's work (a page's recognition, a SQL answer, a file)
    // frees large amounts at once; see worker_loop.
    bool tidies = false;
    bool worked_since_tidy = false;
  };
  static constexpr std::chrono::seconds kIdleBeforeTidy{1};
  // False (and `work` dropped, outside the lock) when the pool is stopping.
  static bool enqueue(Pool& pool, std::function<void()>& work);
  // Pools are shared with their threads so that a thread still busy at exit
  // never touches freed memory.
  static void worker_loop(std::shared_ptr<Pool> pool);

  std::shared_ptr<Pool> workers_ = std::make_shared<Pool>();
  std::shared_ptr<Pool> blocking_ = std::make_shared<Pool>();
  unsigned max_blocking_;
};

}  // namespace calverond::shell
