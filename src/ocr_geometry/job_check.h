// The pipeline's stages poll the running job between units of work so that a
// cancellation or an expired deadline ends a recognition quickly. The stages
// only need to ask "may I go on?"; what that means is the job's business.
#pragma once

#include <functional>

namespace calverond::ocr {

// Answers true while the job may continue.
using JobCheck = std::function<bool()>;

}  // namespace calverond::ocr
