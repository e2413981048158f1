// libFuzzer target: arbitrary payloads through the argument decoder, for
// argument lists that cover every kind, must never crash it.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzApp* app = [] {
    auto* a = new FuzzApp;
    a->states().manage(std::make_shared<Registered>());
    return a;
  }();
  shell::Payload payload;
  if (size > 0 && data[0] == 0xFF) {
    payload.kind = shell::Payload::Kind::Bytes;
    payload.bytes.assign(data + 1, data + size);
  } else {
    payload.json.assign(reinterpret_cast<const char*>(data), size);
  }
  for (const auto& spec : kSpecs) {
    auto args = lib::decode_args(spec, payload, *app);
    (void)args;
  }
  return 0;
}
