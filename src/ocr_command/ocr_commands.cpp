#include "ocr_command/ocr_commands.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

#include "common/json_escape.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {

namespace {

// Ends a registered job exactly once: removes it from the registry, then
// answers. If the work is dropped without having run (or its closure dies
// some other way) the destructor still does both, with the failure text.
class Completion {
 public:
  Completion(std::shared_ptr<OcrState> state, std::string id, std::shared_ptr<OcrJob> job, OcrReply reply)
      : state_(std::move(state)), id_(std::move(id)), job_(std::move(job)), reply_(std::move(reply)) {}
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() {
    if (!done_) finish(fail(kOcrFailureText));
  }

  void finish(Result<std::vector<OcrLine>> result) {
    if (done_) return;
    done_ = true;
    {
      std::lock_guard lock(state_->mu);
      auto it = state_->jobs.find(id_);
      if (it != state_->jobs.end() && it->second == job_) state_->jobs.erase(it);
    }
    try {
      reply_(std::move(result));
    } catch (...) {
      // The caller's answer path failed; there is nobody left to tell.
    }
  }

 private:
  std::shared_ptr<OcrState> state_;
  std::string id_;
  std::shared_ptr<OcrJob> job_;
  OcrReply reply_;
  bool done_ = false;
};

}  // namespace

void ocr_recognize(std::string id, uint64_t width, uint64_t height, std::vector<uint8_t> pixels,
                   std::shared_ptr<OcrState> state, OcrEngineCell& engine, const RunBlocking& run_blocking,
                   OcrReply reply) {
  if (!validate_ocr_image(width, height, pixels.size())) return reply(fail(kOcrFailureText));
  if (id.empty() || id.size() > kMaxOcrIdBytes) return reply(fail(kOcrFailureText));

  auto job = std::make_shared<OcrJob>();
  job->started = OcrJob::Clock::now();
  bool admitted = false;
  {
    std::lock_guard lock(state->mu);
    if (state->jobs.empty()) admitted = state->jobs.emplace(id, job).second;
  }
  // Whatever its id, a running job keeps the registry: refuse, untouched.
  if (!admitted) return reply(fail(kOcrBusyText));

  auto completion = std::make_shared<Completion>(state, id, job, std::move(reply));
  auto image = std::make_shared<Image>(Image{width, height, std::move(pixels)});
  auto work = [completion, image, job, &engine]() mutable {
    Result<std::vector<OcrLine>> result = fail(kOcrFailureText);
    try {
      result = recognize_image(*image, *job, engine);
    } catch (...) {
      result = fail(kOcrFailureText);
    }
    image.reset();
    completion->finish(std::move(result));
  };
  completion.reset();  // owned by the work from here on
  image.reset();
  try {
    run_blocking(std::move(work));
  } catch (...) {
    // The work could not be handed over; its completion answers when the
    // last copy of the closure is gone.
  }
}

void ocr_cancel(OcrState& state, const std::string& id) noexcept {
  std::lock_guard lock(state.mu);
  auto it = state.jobs.find(id);
  if (it != state.jobs.end()) cancel_ocr_job(*it->second);
}

std::string float_text(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string ocr_lines_json(const std::vector<OcrLine>& lines) {
  std::string out = "[";
  for (size_t i = 0; i < lines.size(); ++i) {
    const OcrLine& l = lines[i];
    if (i) out.push_back(',');
    out += "{\"text\":";
    append_json_string(out, l.text);
    out += ",\"score\":";
    out += float_text(l.score);
    out += ",\"box\":[";
    for (int c = 0; c < 4; ++c) {
      if (c) out.push_back(',');
      out += '[' + float_text(l.box[c][0]) + ',' + float_text(l.box[c][1]) + ']';
    }
    out += "]}";
  }
  out.push_back(']');
  return out;
}

}  // namespace calverond::ocr
