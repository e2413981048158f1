/*
 * Loads ONNX Runtime on demand, builds three inference sessions from model bytes in memory, and
 * runs float tensors through them with job checks around each run. OcrEngineCell::acquire triggers
 * the build and returns a Lease that keeps the mutex locked while its holder uses the engine. The
 * API and the environment must be obtained before any session is created, because the session code
 * uses the API pointer without testing it. Runtime errors are reduced to one failure text, so
 * callers learn that a step failed but not why.
 */
#include "ocr_rapid/engine.h"

#include <chrono>
#include <exception>
#include <string_view>
#include <utility>

#include "ocr_geometry/ocr_text.h"
#include "ocr_rapid/ort_api.h"
#include "platform/shared_library.h"

namespace calverond::ocr {

// The result is kept for the life of the process, null included: a library that failed to load is
// not tried again. Concurrent first callers wait for the one load.
const OrtApi* ort_api() {
  // The runtime is loaded here, on first use, not at process start.
  static const OrtApi* api = []() -> const OrtApi* {
    auto entry = platform::load_library_symbol(platform::shared_library_file_name("onnxruntime", 1), "OrtGetApiBase");
    if (!entry) return nullptr;
    using GetApiBase = const OrtApiBase*(ORT_API_CALL*)();
    const OrtApiBase* base = reinterpret_cast<GetApiBase>(*entry)();
    // GetApi gives null when the loaded runtime is too old for the API version compiled in;
    // callers then see the same null as for a missing library.
    return base ? base->GetApi(ORT_API_VERSION) : nullptr;
  }();
  return api;
}

namespace {

constexpr int kIntraOpThreads = 4;

// The runtime's messages have no reader: nothing is recorded anywhere.
void ORT_API_CALL discard_log(void*, OrtLoggingLevel, const char*, const char*, const char*, const char*) {}

// True when the call succeeded; the runtime's error text is dropped.
bool ok(const OrtApi* api, OrtStatus* st) {
  // A null status means success. Any other status belongs to the caller and would leak if it were
  // not released.
  if (st == nullptr) return true;
  api->ReleaseStatus(st);
  return false;
}

// Owns one runtime object and frees it with the API function given as Release. Create calls write
// straight into p, so p must still be null then, or the earlier object would leak.
template <typename T, void (*OrtApi::*Release)(T*)>
struct OrtHandle {
  T* p = nullptr;
  OrtHandle() = default;
  OrtHandle(const OrtHandle&) = delete;
  OrtHandle& operator=(const OrtHandle&) = delete;
  OrtHandle(OrtHandle&& o) noexcept : p(o.p) { o.p = nullptr; }
  // The swap passes the old object to the source, whose destructor releases it.
  OrtHandle& operator=(OrtHandle&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~OrtHandle() {
    if (p) (ort_api()->*Release)(p);
  }
};

using SessionHandle = OrtHandle<OrtSession, &OrtApi::ReleaseSession>;
using OptionsHandle = OrtHandle<OrtSessionOptions, &OrtApi::ReleaseSessionOptions>;
using ValueHandle = OrtHandle<OrtValue, &OrtApi::ReleaseValue>;
using ShapeInfoHandle = OrtHandle<OrtTensorTypeAndShapeInfo, &OrtApi::ReleaseTensorTypeAndShapeInfo>;
using TypeInfoHandle = OrtHandle<OrtTypeInfo, &OrtApi::ReleaseTypeInfo>;
using MetadataHandle = OrtHandle<OrtModelMetadata, &OrtApi::ReleaseModelMetadata>;
using MemoryInfoHandle = OrtHandle<OrtMemoryInfo, &OrtApi::ReleaseMemoryInfo>;

// One environment per process; the runtime refuses a second.
OrtEnv* ocr_environment() {
  static OrtEnv* env = [] {
    const OrtApi* api = ort_api();
    OrtEnv* e = nullptr;
    if (api == nullptr) return e;
    if (!ok(api, api->CreateEnvWithCustomLogger(discard_log, nullptr, ORT_LOGGING_LEVEL_ERROR, "calverond-ocr", &e))) {
      return static_cast<OrtEnv*>(nullptr);
    }
    return e;
  }();
  return env;
}

struct Session {
  SessionHandle handle;
  std::string input_name;
  std::string output_name;
};

Result<Session> build_ocr_session(OrtEnv* env, const ModelBytes& model) {
  const OrtApi* api = ort_api();
  const Error failure = fail(kOcrFailureText);
  if (model.data == nullptr || model.size == 0) return failure;
  OptionsHandle opts;
  if (!ok(api, api->CreateSessionOptions(&opts.p))) return failure;
  if (!ok(api, api->SetIntraOpNumThreads(opts.p, kIntraOpThreads))) return failure;
  // Idle inference threads sleep instead of spinning: on a PC where other
  // programs hold the cores, spinning threads take the time of those that
  // still have work, and one page can then take minutes.
  if (!ok(api, api->AddSessionConfigEntry(opts.p, "session.intra_op.allow_spinning", "0"))) return failure;
  // Without the arena, run buffers are not kept reserved in a pool between inferences.
  if (!ok(api, api->DisableCpuMemArena(opts.p))) return failure;
  if (!ok(api, api->SetSessionGraphOptimizationLevel(opts.p, ORT_ENABLE_LAYOUT))) return failure;
  if (!ok(api, api->SetUserLoggingFunction(opts.p, discard_log, nullptr))) return failure;
  Session s;
  if (!ok(api, api->CreateSessionFromArray(env, model.data, model.size, opts.p, &s.handle.p))) return failure;

  size_t inputs = 0, outputs = 0;
  if (!ok(api, api->SessionGetInputCount(s.handle.p, &inputs)) || inputs < 1) return failure;
  if (!ok(api, api->SessionGetOutputCount(s.handle.p, &outputs)) || outputs < 1) return failure;
  OrtAllocator* alloc = nullptr;
  if (!ok(api, api->GetAllocatorWithDefaultOptions(&alloc))) return failure;
  char* name = nullptr;
  if (!ok(api, api->SessionGetInputName(s.handle.p, 0, alloc, &name))) return failure;
  s.input_name = name;
  // The name came from the runtime's allocator and must go back to it, once copied. The outcome is
  // ignored, but ok still releases a status if there is one.
  ok(api, api->AllocatorFree(alloc, name));
  if (!ok(api, api->SessionGetOutputName(s.handle.p, 0, alloc, &name))) return failure;
  s.output_name = name;
  ok(api, api->AllocatorFree(alloc, name));
  return s;
}

// The last dimension of the session's first output, or −1 when unknown.
int64_t output_classes(const Session& s) {
  const OrtApi* api = ort_api();
  TypeInfoHandle ti;
  if (!ok(api, api->SessionGetOutputTypeInfo(s.handle.p, 0, &ti.p))) return -1;
  const OrtTensorTypeAndShapeInfo* tsi = nullptr;
  // tsi is a view into ti, so it has no handle of its own and is valid only while ti lives.
  if (!ok(api, api->CastTypeInfoToTensorInfo(ti.p, &tsi)) || tsi == nullptr) return -1;
  size_t rank = 0;
  if (!ok(api, api->GetDimensionsCount(tsi, &rank)) || rank == 0) return -1;
  std::vector<int64_t> dims(rank);
  if (!ok(api, api->GetDimensions(tsi, dims.data(), rank))) return -1;
  return dims.back();
}

}  // namespace

// Sessions and images are indexed by the value of OcrModel, so they must keep the order 0
// detector, 1 classifier, 2 recogniser. The counters are atomic so that figures can be read while
// another thread runs an inference.
struct OcrEngine::Impl {
  Session sessions[3];
  std::vector<std::string> dictionary;
  MemoryInfoHandle cpu;
  std::atomic<uint64_t> run_ns{0};
  std::atomic<uint64_t> runs{0};
  std::atomic<uint64_t> images[3] = {0, 0, 0};
};

OcrEngine::OcrEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OcrEngine::~OcrEngine() = default;

const std::vector<std::string>& OcrEngine::dictionary() const { return impl_->dictionary; }
uint64_t OcrEngine::run_nanoseconds() const { return impl_->run_ns.load(); }
uint64_t OcrEngine::run_count() const { return impl_->runs.load(); }
uint64_t OcrEngine::images_run(OcrModel model) const { return impl_->images[static_cast<int>(model)].load(); }

Result<std::unique_ptr<OcrEngine>> build_ocr_engine(const OcrModels& models) {
  const Error failure = fail(kOcrFailureText);
  const OrtApi* api = ort_api();
  if (api == nullptr) return failure;
  OrtEnv* env = ocr_environment();
  if (env == nullptr) return failure;

  auto impl = std::make_unique<OcrEngine::Impl>();
  const ModelBytes* bytes[3] = {&models.detector, &models.classifier, &models.recogniser};
  for (int i = 0; i < 3; ++i) {
    auto s = build_ocr_session(env, *bytes[i]);
    if (!s) return failure;
    impl->sessions[i] = std::move(*s);
  }

  const Session& rec = impl->sessions[2];
  MetadataHandle md;
  if (!ok(api, api->SessionGetModelMetadata(rec.handle.p, &md.p))) return failure;
  OrtAllocator* alloc = nullptr;
  if (!ok(api, api->GetAllocatorWithDefaultOptions(&alloc))) return failure;
  char* value = nullptr;
  if (!ok(api, api->ModelMetadataLookupCustomMetadataMap(md.p, alloc, "character", &value)) || value == nullptr) {
    return failure;
  }
  std::string characters(value);
  ok(api, api->AllocatorFree(alloc, value));

  // The blank, each line exactly as it is, then the space.
  std::vector<std::string>& dict = impl->dictionary;
  // Position is the class number, so no line may be trimmed or skipped. "a\nb" gives "", "a", "b",
  // " ", four entries; a trailing newline would add an empty entry before the space.
  dict.emplace_back();
  size_t start = 0;
  while (true) {
    const size_t nl = characters.find('\n', start);
    if (nl == std::string::npos) {
      dict.push_back(characters.substr(start));
      break;
    }
    dict.push_back(characters.substr(start, nl - start));
    start = nl + 1;
  }
  dict.emplace_back(" ");
  // A mismatch would shift or overrun the labels. An unknown class count arrives as −1, which
  // can't equal the size, so it fails too.
  if (static_cast<int64_t>(dict.size()) != output_classes(rec)) return failure;

  if (!ok(api, api->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &impl->cpu.p))) return failure;
  return std::make_unique<OcrEngine>(std::move(impl));
}

Result<TensorOut> OcrEngine::run_ocr_session(OcrModel model, std::vector<float> input, std::array<int64_t, 4> shape,
                                             OcrJob& job) {
  const Error failure = fail(kOcrFailureText);
  const OrtApi* api = ort_api();
  if (!check_ocr_job(job)) return failure;

  OrtRunOptions* raw = nullptr;
  if (!ok(api, api->CreateRunOptions(&raw))) return failure;
  // Ownership is shared with the job's slot, so whoever copied the pointer from there can still
  // use it after this function has returned.
  std::shared_ptr<OrtRunOptions> run_options(raw, [](OrtRunOptions* p) { ort_api()->ReleaseRunOptions(p); });
  {
    std::lock_guard lock(job.run_mu);
    job.run_options = run_options;
  }
  // Empties the slot on every way out, early returns included, so that a later cancellation
  // doesn't find the options of a finished run.
  struct ClearSlot {
    OcrJob& job;
    ~ClearSlot() {
      std::lock_guard lock(job.run_mu);
      job.run_options.reset();
    }
  } clear{job};
  // A cancellation between the first check and the publication found nothing
  // to terminate: it is seen here.
  if (!check_ocr_job(job)) return failure;

  // The runtime trusts the shape for the buffer's length: {1, 3, 48, 192} needs exactly 27,648
  // floats.
  size_t expected = 1;
  for (int64_t d : shape) {
    if (d <= 0) return failure;
    expected *= static_cast<size_t>(d);
  }
  if (expected != input.size()) return failure;

  const Session& s = impl_->sessions[static_cast<int>(model)];
  ValueHandle in;
  // The tensor borrows input's memory instead of copying it, so input must stay untouched until
  // Run has returned.
  if (!ok(api,
          api->CreateTensorWithDataAsOrtValue(impl_->cpu.p, input.data(), input.size() * sizeof(float), shape.data(),
                                              shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in.p))) {
    return failure;
  }
  const char* in_names[] = {s.input_name.c_str()};
  const char* out_names[] = {s.output_name.c_str()};
  ValueHandle out;
  const auto t0 = std::chrono::steady_clock::now();
  // Counted before the call, so failed runs are included; a batch of 6 crops adds 1 to runs and 6
  // to images.
  ++impl_->runs;
  impl_->images[static_cast<int>(model)] += static_cast<uint64_t>(shape[0]);
  OrtStatus* st = api->Run(s.handle.p, run_options.get(), in_names, &in.p, 1, out_names, 1, &out.p);
  impl_->run_ns += static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
  if (!ok(api, st) || out.p == nullptr) return failure;

  ShapeInfoHandle info;
  if (!ok(api, api->GetTensorTypeAndShape(out.p, &info.p))) return failure;
  ONNXTensorElementDataType type{};
  if (!ok(api, api->GetTensorElementType(info.p, &type)) || type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return failure;
  }
  size_t rank = 0, count = 0;
  if (!ok(api, api->GetDimensionsCount(info.p, &rank))) return failure;
  TensorOut result;
  result.shape.resize(rank);
  if (!ok(api, api->GetDimensions(info.p, result.shape.data(), rank))) return failure;
  if (!ok(api, api->GetTensorShapeElementCount(info.p, &count))) return failure;
  float* data = nullptr;
  if (count > 0 && (!ok(api, api->GetTensorMutableData(out.p, reinterpret_cast<void**>(&data))) || data == nullptr)) {
    return failure;
  }
  // Copied because out frees the runtime's buffer on return. With count 0, data is still null and
  // the result is empty.
  result.data.assign(data, data + count);
  input.clear();
  input.shrink_to_fit();

  // A job stopped during the run gets the failure even if the output is complete.
  if (!check_ocr_job(job)) return failure;
  return result;
}

OcrEngineCell::OcrEngineCell(ModelSource models) : models_(std::move(models)) {}
OcrEngineCell::~OcrEngineCell() = default;

OcrEngineCell::Lease::Lease(OcrEngineCell* cell, std::unique_lock<std::mutex> lock, OcrEngine* engine)
    : cell_(cell), lock_(std::move(lock)), engine_(engine), exceptions_at_start_(std::uncaught_exceptions()) {}

// Clearing the source's cell keeps the emptied lease from marking the engine when it is destroyed.
OcrEngineCell::Lease::Lease(Lease&& o) noexcept
    : cell_(o.cell_), lock_(std::move(o.lock_)), engine_(o.engine_), exceptions_at_start_(o.exceptions_at_start_) {
  o.cell_ = nullptr;
}

// Comparing counts, not testing for any exception, lets a lease be taken during unwinding:
// starting at 1 and ending at 1 is normal, 2 is not. The lock is released only after this body, so
// poisoned_ is written under the mutex.
OcrEngineCell::Lease::~Lease() {
  // A recognition that ends by an exception while holding the engine leaves
  // it unusable, like a lock poisoned by a crash.
  if (cell_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_start_) cell_->poisoned_ = true;
}

// The caller must not already hold a lease of this cell, as the mutex is not recursive.
OcrEngineCell::Lease OcrEngineCell::acquire() {
  // Later callers wait here until the first build ends. A failed build also uses up the flag,
  // leaving engine_ null from then on.
  std::call_once(once_, [this] {
    ++build_attempts_;
    auto built = build_ocr_engine(models_());
    if (built) engine_ = std::move(*built);
  });
  std::unique_lock lock(mu_);
  // Read under the lock, so a mark left by the previous lease is seen. The lease is returned even
  // without an engine; callers must test engine() for null.
  OcrEngine* engine = poisoned_ ? nullptr : engine_.get();
  return Lease(this, std::move(lock), engine);
}

}  // namespace calverond::ocr
