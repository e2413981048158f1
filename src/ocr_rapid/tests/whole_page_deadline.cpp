// Linked into the test programs that run whole recognitions: their jobs get
// the suite's hang guard as deadline instead of the application's 120 s, so a
// page read on a loaded or small machine is slow, never failed. The tests of
// the deadline itself live elsewhere and build their jobs with explicit times.
#include <chrono>

#include "ocr_rapid/ocr_job.h"
#include "testing/slowness.h"

namespace {

[[maybe_unused]] const bool kWholePageDeadline = [] {
  calverond::ocr::set_ocr_deadline(calverond::test_limits::scaled(std::chrono::minutes(20)));
  return true;
}();

}  // namespace
