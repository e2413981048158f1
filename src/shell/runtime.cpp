#include "shell/runtime.h"

#include <algorithm>

#include "platform/memory.h"

namespace calverond::shell {

Runtime::Runtime(unsigned workers, unsigned max_blocking) : max_blocking_(std::max(1u, max_blocking)) {
  blocking_->tidies = true;
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  std::lock_guard lock(workers_->mu);
  for (unsigned i = 0; i < workers; ++i) {
    ++workers_->live;
    workers_->threads.emplace_back([p = workers_] { worker_loop(p); });
  }
}

Runtime::~Runtime() {
  stop_accepting();
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    std::lock_guard lock(pool->mu);
    // Threads still inside blocking work at exit are left to the process end.
    for (auto& t : pool->threads) t.detach();
  }
}

void Runtime::worker_loop(std::shared_ptr<Pool> shared) {
  Pool& pool = *shared;
  const auto ready = [&] { return pool.stopping || !pool.queue.empty(); };
  for (;;) {
    std::function<void()> job;
    bool tidy = false;
    {
      std::unique_lock lock(pool.mu);
      ++pool.idle;
      if (pool.tidies) {
        // A pool that has had work and has been idle for a while gives the
        // memory its work freed back to the system, once.
        while (!pool.cv.wait_for(lock, kIdleBeforeTidy, ready)) {
          if (pool.worked_since_tidy && pool.busy == 0) {
            pool.worked_since_tidy = false;
            tidy = true;
            break;
          }
        }
      } else {
        pool.cv.wait(lock, ready);
      }
      --pool.idle;
      if (!tidy && pool.stopping) {
        --pool.live;
        pool.ended.notify_all();
        return;
      }
      if (!tidy) {
        job = std::move(pool.queue.front());
        pool.queue.pop_front();
        ++pool.busy;
      }
    }
    if (tidy) {
      platform::release_free_memory();
      continue;
    }
    try {
      job();
    } catch (...) {
      // A task that throws has already lost its caller; keep the thread alive.
    }
    job = nullptr;
    std::lock_guard lock(pool.mu);
    --pool.busy;
    pool.worked_since_tidy = true;
  }
}

bool Runtime::enqueue(Pool& pool, std::function<void()>& work) {
  {
    std::lock_guard lock(pool.mu);
    if (!pool.stopping) {
      pool.queue.push_back(std::move(work));
      return true;
    }
  }
  // Destroyed here, not under the lock: what it holds may answer a call.
  std::function<void()>().swap(work);
  return false;
}

void Runtime::spawn(std::function<void()> task) {
  if (enqueue(*workers_, task)) workers_->cv.notify_one();
}

void Runtime::spawn_blocking(std::function<void()> work) {
  if (!enqueue(*blocking_, work)) return;
  Pool& pool = *blocking_;
  std::lock_guard lock(pool.mu);
  // Grow while no thread is idle, up to the limit; beyond it work queues.
  if (!pool.stopping && pool.idle < pool.queue.size() && pool.threads.size() < max_blocking_) {
    ++pool.live;
    pool.threads.emplace_back([p = blocking_] { worker_loop(p); });
  }
  pool.cv.notify_one();
}

void Runtime::stop_accepting() {
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(pool->mu);
      pool->stopping = true;
      dropped.swap(pool->queue);
    }
    pool->cv.notify_all();
  }
}

bool Runtime::wait_for_running_work(std::chrono::milliseconds grace) {
  stop_accepting();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool all_ended = true;
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    std::unique_lock lock(pool->mu);
    all_ended = pool->ended.wait_until(lock, deadline, [&] { return pool->live == 0; }) && all_ended;
  }
  if (!all_ended) return false;
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(pool->mu);
      threads.swap(pool->threads);
    }
    for (auto& t : threads) t.join();
  }
  return true;
}

}  // namespace calverond::shell
