// Adapters of the host's own commands: quit_app, open_video_guide and
// get_shared_dir.
#include "config/app_config.h"
#include "lib/command.h"
#include "lib/video_guide.h"
#include "shared_dir.h"

namespace calverond::lib {
namespace {

constexpr ArgSpec kQuitArgs[] = {handle_arg()};
Answer quit_app(Args& args) {
  args.app().exit(0);
  return Answer::null();
}

// No arguments; the launcher comes from the running application (the test
// host records instead of starting a browser).
Answer open_video_guide_body(Args& args) {
  auto st = open_video_guide(args.app().launcher(), config::product_page_url());
  return st ? Answer::null() : Answer::error(st.error());
}

constexpr ArgSpec kSharedDirArgs[] = {state_arg<SharedDirState>()};
Answer get_shared_dir(Args& args) {
  const auto state = args.state<SharedDirState>(0);
  nlohmann::ordered_json j;
  j["path"] = state->path ? nlohmann::ordered_json(*state->path) : nlohmann::ordered_json(nullptr);
  j["from_env"] = state->from_env;
  j["error"] = state->error ? nlohmann::ordered_json(*state->error) : nlohmann::ordered_json(nullptr);
  return Answer::json(std::move(j));
}

}  // namespace

extern const CommandSpec kQuitApp{"quit_app", kQuitArgs, &quit_app};
extern const CommandSpec kOpenVideoGuide{"open_video_guide", {}, &open_video_guide_body};
extern const CommandSpec kGetSharedDir{"get_shared_dir", kSharedDirArgs, &get_shared_dir};

}  // namespace calverond::lib
