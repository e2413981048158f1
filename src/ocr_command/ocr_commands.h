// The two OCR commands, free of any shell: the caller supplies a way to run
// blocking work and receives the answer through a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "ocr_command/ocr_state.h"
#include "ocr_rapid/engine.h"
#include "ocr_rapid/recognize.h"

namespace calverond::ocr {

inline constexpr size_t kMaxOcrIdBytes = 80;

// Runs `work` on a thread that may block for a long time.
using RunBlocking = std::function<void(std::function<void()> work)>;
using OcrReply = std::function<void(Result<std::vector<OcrLine>>)>;

// Checks the image and the id, admits the job when no other runs (else the
// busy text), runs the recognition through `run_blocking` and removes the job
// again. `reply` is called exactly once: at once for a refusal, otherwise
// from the blocking thread (with the failure text also when the work ends
// abnormally or is dropped without running).
void ocr_recognize(std::string id, uint64_t width, uint64_t height, std::vector<uint8_t> pixels,
                   std::shared_ptr<OcrState> state, OcrEngineCell& engine, const RunBlocking& run_blocking,
                   OcrReply reply);

// Marks the job registered under `id` cancelled and stops its inference; an
// unknown id changes nothing. Never fails.
void ocr_cancel(OcrState& state, const std::string& id) noexcept;

// Shortest decimal text that reads back as the same 32-bit float; "null" for
// a value that is not finite.
std::string float_text(float v);

// The answer as JSON text: [{"text":…,"score":…,"box":[[x,y],…]}, …].
std::string ocr_lines_json(const std::vector<OcrLine>& lines);

}  // namespace calverond::ocr
