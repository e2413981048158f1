// The registry of running recognitions: job id → job, under one mutex. It
// never holds more than one entry; the process registers it empty at start.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ocr_rapid/ocr_job.h"

namespace calverond::ocr {

struct OcrState {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<OcrJob>> jobs;
};

}  // namespace calverond::ocr
