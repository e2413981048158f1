// Tiny stand-ins of the three models, written by a script at test time.
#pragma once

#include <string>

#include "ocr_rapid/engine.h"

namespace calverond::ocr::testing {

// The bytes of one model file (det.onnx, rec_no_character.onnx, …); the
// files are made once per test process.
const std::string& tiny_model(const std::string& name);

// Models from the given files, kept alive for the process.
OcrModels tiny_models(const std::string& det, const std::string& cls, const std::string& rec);

}  // namespace calverond::ocr::testing
