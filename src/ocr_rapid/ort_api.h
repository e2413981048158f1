// The ONNX Runtime C API table, for the engine's own sources only.
#pragma once

#include <onnxruntime_c_api.h>

namespace calverond::ocr {

// Null when the loaded library does not offer the API version we were built for.
const OrtApi* ort_api();

}  // namespace calverond::ocr
