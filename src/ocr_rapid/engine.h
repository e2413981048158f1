// The OCR engine: the three model sessions and the recogniser's dictionary,
// built once per process from model bytes in memory, and the one road by
// which every inference runs so that a cancellation can stop it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/result.h"
#include "ocr_rapid/ocr_job.h"

namespace calverond::ocr {

struct ModelBytes {
  const void* data = nullptr;
  size_t size = 0;
};

struct OcrModels {
  ModelBytes detector;
  ModelBytes classifier;
  ModelBytes recogniser;
};

struct TensorOut {
  std::vector<int64_t> shape;
  std::vector<float> data;
};

enum class OcrModel { Detector, Classifier, Recogniser };

class OcrEngine {
 public:
  struct Impl;
  explicit OcrEngine(std::unique_ptr<Impl> impl);
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // One inference of one model with a [d0, d1, d2, d3] float input. Checks the
  // job before, after publishing the run options in the job's run slot, and
  // after the run; every failure (the runtime's included) is the failure text.
  Result<TensorOut> run_ocr_session(OcrModel model, std::vector<float> input, std::array<int64_t, 4> shape,
                                    OcrJob& job);

  // Class labels: "" (the blank), the model's characters in order, " ".
  const std::vector<std::string>& dictionary() const;

  // Time spent inside the runtime's Run since the engine was built.
  uint64_t run_nanoseconds() const;
  // Inferences run since the engine was built.
  uint64_t run_count() const;
  // Images (the batch dimension) fed to one model since the engine was built:
  // tells how many crops were classified and how many readings were made.
  uint64_t images_run(OcrModel model) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Builds the sessions (detector, classifier, recogniser) and reads the
// recogniser's character list from its metadata; the dictionary must have as
// many entries as the recogniser has classes.
Result<std::unique_ptr<OcrEngine>> build_ocr_engine(const OcrModels& models);

// The lazily built engine: built (or failed) on first use, never rebuilt, and
// used by one recognition at a time.
class OcrEngineCell {
 public:
  using ModelSource = std::function<OcrModels()>;
  explicit OcrEngineCell(ModelSource models);
  ~OcrEngineCell();

  // Holds the engine's lock for a whole recognition.
  class Lease {
   public:
    Lease(Lease&&) noexcept;
    ~Lease();
    // Null when the build failed, or when an earlier recognition ended
    // abnormally while holding the engine.
    OcrEngine* engine() const { return engine_; }

   private:
    friend class OcrEngineCell;
    Lease(OcrEngineCell* cell, std::unique_lock<std::mutex> lock, OcrEngine* engine);
    OcrEngineCell* cell_;
    std::unique_lock<std::mutex> lock_;
    OcrEngine* engine_;
    int exceptions_at_start_;
  };

  // Builds the engine the first time, then takes its lock.
  Lease acquire();

  int build_attempts() const { return build_attempts_.load(); }
  // The engine if it was built, for figures; does not lock.
  OcrEngine* built_engine() const { return engine_.get(); }

 private:
  ModelSource models_;
  std::once_flag once_;
  std::mutex mu_;
  std::unique_ptr<OcrEngine> engine_;
  bool poisoned_ = false;
  std::atomic<int> build_attempts_{0};
};

}  // namespace calverond::ocr
