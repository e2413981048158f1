// Adapters of the hand-off folder reader: pellumo_list_handoffs and
// pellumo_read_file, over the shared folder registered at start.
#include "handoff_reader.h"
#include "lib/command.h"
#include "platform/folders.h"
#include "shared_dir.h"

namespace calverond::lib {
namespace {

using nlohmann::ordered_json;

constexpr ArgSpec kListArgs[] = {handle_arg(), state_arg<SharedDirState>()};
constexpr ArgSpec kReadArgs[] = {
    handle_arg(), state_arg<SharedDirState>(), {"folder", ArgKind::Text}, {"file", ArgKind::Text}};

// The folder used when the environment names none: Obrivan/Shared below the
// data folder, resolved as the path resolver resolves $DATA.
Result<std::filesystem::path> default_shared() {
  auto data = platform::data_dir();
  if (!data) return Error{data.error()};
  return default_shared_dir(*data);
}

Answer list(Args& args) {
  const auto state = args.state<SharedDirState>(1);
  auto r = pellumo_list_handoffs(*state, default_shared());
  if (!r) return Answer::error(r.error());
  ordered_json entries = ordered_json::array();
  for (HandoffEntry& e : *r) {
    ordered_json j;
    j["folder"] = std::move(e.folder);
    j["manifest"] = e.manifest ? ordered_json(std::move(*e.manifest)) : ordered_json(nullptr);
    j["error"] = e.error ? ordered_json(std::move(*e.error)) : ordered_json(nullptr);
    entries.push_back(std::move(j));
  }
  return Answer::json(std::move(entries));
}

Answer read(Args& args) {
  const auto state = args.state<SharedDirState>(1);
  auto r = pellumo_read_file(*state, default_shared(), args.text(2), args.text(3));
  if (!r) return Answer::error(r.error());
  return Answer::raw_bytes(std::move(*r));
}

}  // namespace

extern const CommandSpec kPellumoListHandoffs{"pellumo_list_handoffs", kListArgs, &list};
extern const CommandSpec kPellumoReadFile{"pellumo_read_file", kReadArgs, &read};

}  // namespace calverond::lib
