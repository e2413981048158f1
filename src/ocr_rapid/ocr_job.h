// One running recognition, shared by the command that registered it, the
// worker that runs it and the cancel command that may stop it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

struct OrtRunOptions;

namespace calverond::ocr {

inline constexpr std::chrono::seconds kOcrDeadline{120};

// The time a job made from now on may run: kOcrDeadline. A test host and the
// tests that run whole recognitions set a longer one, because there the limit
// only guards against a hang and a loaded machine must not fail a page.
std::chrono::milliseconds ocr_deadline();
void set_ocr_deadline(std::chrono::milliseconds deadline);

struct OcrJob {
  using Clock = std::chrono::steady_clock;

  // Taken just before the job is registered; the deadline counts from here.
  Clock::time_point started = Clock::now();
  std::chrono::milliseconds deadline = ocr_deadline();
  std::atomic<bool> cancelled{false};

  // Run slot: the run options of the inference in progress, if any. Held only
  // to publish, clear or terminate.
  std::mutex run_mu;
  std::shared_ptr<OrtRunOptions> run_options;
};

// True while the job may go on: not cancelled and no more than its deadline
// since `started` (exactly the deadline still passes).
bool check_ocr_job(const OcrJob& job);
bool check_ocr_job_at(const OcrJob& job, OcrJob::Clock::time_point now);

// Marks the job cancelled and terminates its running inference, if any.
void cancel_ocr_job(OcrJob& job);

}  // namespace calverond::ocr
