#include "shell/runtime.h"

#include <algorithm>

#include "platform/memory.h"

namespace calverond::shell {

Runtime::Runtime(unsigned workers, unsigned max_blocking) : max_blocking_(std::max(1u, max_blocking)) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) workers_->threads.emplace_back([p = workers_] { worker_loop(p); });
}

Runtime::~Runtime() {
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    {
      std::lock_guard lock(pool->mu);
      pool->stopping = true;
    }
    pool->cv.notify_all();
  }
  for (Pool* pool : {workers_.get(), blocking_.get()}) {
    std::lock_guard lock(pool->mu);
    // Threads still inside blocking work at exit are left to the process end.
    for (auto& t : pool->threads) t.detach();
  }
}

void Runtime::worker_loop(std::shared_ptr<Pool> shared) {
  Pool& pool = *shared;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(pool.mu);
      ++pool.idle;
      pool.cv.wait(lock, [&] { return pool.stopping || !pool.queue.empty(); });
      --pool.idle;
      if (pool.stopping) return;
      job = std::move(pool.queue.front());
      pool.queue.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A task that throws has already lost its caller; keep the thread alive.
    }
    job = nullptr;  // what the task held is freed here, before the release below
    bool idle_next;
    {
      std::lock_guard lock(pool.mu);
      idle_next = pool.queue.empty();
    }
    // A thread about to wait gives back what its work freed (a restore's
    // values, a dump's rows); while work queues, that memory is reused instead.
    if (idle_next) platform::release_free_memory();
  }
}

void Runtime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(workers_->mu);
    workers_->queue.push_back(std::move(task));
  }
  workers_->cv.notify_one();
}

void Runtime::spawn_blocking(std::function<void()> work) {
  Pool& pool = *blocking_;
  std::lock_guard lock(pool.mu);
  pool.queue.push_back(std::move(work));
  // Grow while no thread is idle, up to the limit; beyond it work queues.
  if (pool.idle < pool.queue.size() && pool.threads.size() < max_blocking_) {
    pool.threads.emplace_back([p = blocking_] { worker_loop(p); });
  }
  pool.cv.notify_one();
}

}  // namespace calverond::shell
