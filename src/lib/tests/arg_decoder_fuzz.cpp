// libFuzzer target: arbitrary payloads through the argument decoder, for
// argument lists that cover every kind, must never crash it. Each input is
// decoded on a thread with a small stack, so that anything recursing once
// per nesting level fails within the fuzzer's input sizes, long before a
// real payload of the same shape would exhaust the event loop's stack.
#include <pthread.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/command.h"

namespace {

using namespace calverond;

class NoDialogs final : public shell::DialogProvider {
 public:
  void open(const shell::OpenDialogOptions&, std::function<void(shell::Picked)> done) override { done(std::nullopt); }
  void save(const shell::SaveDialogOptions&, std::function<void(std::optional<std::filesystem::path>)> done) override {
    done(std::nullopt);
  }
  void message(const std::string&, const std::string&, bool, std::function<void(bool)> done) override { done(false); }
};

class FuzzApp final : public shell::AppHandle {
 public:
  shell::StateRegistry& states() override { return states_; }
  shell::Runtime& runtime() override { std::abort(); }
  const shell::ApplicationContext& context() const override { std::abort(); }
  platform::Launcher& launcher() override { std::abort(); }
  shell::DialogProvider& dialogs() override { return dialogs_; }
  shell::RuntimeScope& fs_scope() override { return scope_; }
  Result<std::filesystem::path> app_data_dir() const override { return fail("none"); }
  shell::Window* window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  void run_on_main(std::function<void()> fn) override { fn(); }

 private:
  shell::StateRegistry states_;
  NoDialogs dialogs_;
  shell::RuntimeScope scope_;
};

struct Registered {};

constexpr lib::ArgSpec kOcrLike[] = {{"id", lib::ArgKind::Text},
                                     {"width", lib::ArgKind::Count},
                                     {"height", lib::ArgKind::Count},
                                     {"pixels", lib::ArgKind::ByteList},
                                     lib::state_arg<Registered>()};
constexpr lib::ArgSpec kMixed[] = {lib::handle_arg(),
                                   {"body", lib::ArgKind::OptionalText},
                                   {"cells", lib::ArgKind::TextList},
                                   {"allowLossy", lib::ArgKind::Flag}};
const lib::CommandSpec kSpecs[] = {{"ocr_like", kOcrLike, nullptr}, {"mixed", kMixed, nullptr}};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
};

void* decode_all(void* arg) {
  static FuzzApp* app = [] {
    auto* a = new FuzzApp;
    a->states().manage(std::make_shared<Registered>());
    return a;
  }();
  const auto* in = static_cast<const Input*>(arg);
  shell::Payload payload;
  if (in->size > 0 && in->data[0] == 0xFF) {
    payload.kind = shell::Payload::Kind::Bytes;
    payload.bytes.assign(in->data + 1, in->data + in->size);
  } else {
    payload.json.assign(reinterpret_cast<const char*>(in->data), in->size);
  }
  for (const auto& spec : kSpecs) {
    shell::Payload each = payload;  // a raw body is taken out by the decoder
    auto args = lib::decode_args(spec, each, *app);
    (void)args;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 256 KiB: ample for the decoder's own frames under the sanitizers; a
  // recursion per nesting level of a 4 KiB input overflows it.
  constexpr std::size_t kStack = 256 * 1024;
  Input in{data, size};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  if (pthread_create(&thread, &attr, &decode_all, &in) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
