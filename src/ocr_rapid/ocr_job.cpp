/*
 * Decides whether a recognition may go on, and stops one: a check reads the job's flag and age,
 * while a cancel raises the flag and also terminates the inference in the run slot.
 */
#include "ocr_rapid/ocr_job.h"

#include <atomic>

#include "ocr_rapid/ort_api.h"

namespace calverond::ocr {

namespace {
std::atomic<std::chrono::milliseconds::rep> g_deadline_ms{std::chrono::milliseconds(kOcrDeadline).count()};
}  // namespace

std::chrono::milliseconds ocr_deadline() { return std::chrono::milliseconds(g_deadline_ms.load()); }

void set_ocr_deadline(std::chrono::milliseconds deadline) { g_deadline_ms.store(deadline.count()); }

bool check_ocr_job_at(const OcrJob& job, OcrJob::Clock::time_point now) {
  if (job.cancelled.load(std::memory_order_acquire)) return false;
  return now - job.started <= job.deadline;
}

bool check_ocr_job(const OcrJob& job) { return check_ocr_job_at(job, OcrJob::Clock::now()); }

void cancel_ocr_job(OcrJob& job) {
  // The flag goes up before the slot is read, so a run published after the slot was found empty
  // can already see it.
  job.cancelled.exchange(true, std::memory_order_acq_rel);
  std::lock_guard lock(job.run_mu);
  if (job.run_options) {
    if (const OrtApi* api = ort_api()) {
      // The runtime's answer does not matter: the worker fails at its next check.
      if (OrtStatus* st = api->RunOptionsSetTerminate(job.run_options.get())) api->ReleaseStatus(st);
    }
  }
}

}  // namespace calverond::ocr
