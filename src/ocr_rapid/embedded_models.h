// The three models linked into the executable, and the process-wide engine
// built from them on the first recognition.
#pragma once

#include "ocr_rapid/engine.h"

namespace calverond::ocr {

OcrModels embedded_ocr_models();

// Lives until the process ends.
OcrEngineCell& process_ocr_engine();

}  // namespace calverond::ocr
