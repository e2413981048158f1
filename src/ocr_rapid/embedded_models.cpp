/*
 * Wraps the three linked model images as pointer and size pairs without copying them, and hands
 * out one engine cell for the process. The cell receives the function that lists the models, not
 * the models themselves, and calls it when the engine is first built.
 */
#include "ocr_rapid/embedded_models.h"

extern "C" {
extern const unsigned char calverond_ocr_det_begin[], calverond_ocr_det_end[];
extern const unsigned char calverond_ocr_cls_begin[], calverond_ocr_cls_end[];
extern const unsigned char calverond_ocr_rec_begin[], calverond_ocr_rec_end[];
}

namespace calverond::ocr {

namespace {
ModelBytes span(const unsigned char* begin, const unsigned char* end) {
  return ModelBytes{begin, static_cast<size_t>(end - begin)};
}
}  // namespace

OcrModels embedded_ocr_models() {
  return OcrModels{span(calverond_ocr_det_begin, calverond_ocr_det_end),
                   span(calverond_ocr_cls_begin, calverond_ocr_cls_end),
                   span(calverond_ocr_rec_begin, calverond_ocr_rec_end)};
}

OcrEngineCell& process_ocr_engine() {
  // Never destroyed: a recognition may still hold it while the process exits.
  static OcrEngineCell* cell = new OcrEngineCell(embedded_ocr_models);
  return *cell;
}

}  // namespace calverond::ocr
