/*
 * Keeps the running jobs by id under one mutex; a cancel only flags a job and shuts its socket
 * down, while its entry stays until remove is called.
 */
#include "ollama/ollama_state.h"

namespace calverond::ollama {

bool OllamaState::try_register(const std::string& id, std::shared_ptr<OllamaJob> job) {
  std::lock_guard lock(mutex_);
  if (jobs_.size() >= kMaxRunningJobs) return false;
  // An id already present keeps its job, and the result is false.
  return jobs_.emplace(id, std::move(job)).second;
}

void OllamaState::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  jobs_.erase(id);
}

namespace {

void stop(OllamaJob& job) {
  // The flag comes first: an exchange that stores its socket later then still sees the cancel
  // before writing.
  job.cancelled.store(true);
  std::lock_guard socket_lock(job.socket_mutex);
  if (job.socket) job.socket->shutdown_both();
}

}  // namespace

void OllamaState::cancel(const std::string& id) noexcept {
  try {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(id);
    if (it != jobs_.end()) stop(*it->second);
  } catch (...) {
    // A lock that cannot be taken leaves the exchange to its own limits.
  }
}

void OllamaState::cancel_all() noexcept {
  try {
    std::lock_guard lock(mutex_);
    for (auto& [id, job] : jobs_) stop(*job);
  } catch (...) {
    // As for cancel.
  }
}

std::size_t OllamaState::running() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

}  // namespace calverond::ollama
