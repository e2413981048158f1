#include "shell/plugins/app_plugin.h"

#include "shell/plugins/plugin_args.h"

namespace calverond::shell {

bool AppPlugin::handle(PluginCall& call) {
  const std::string* value = call.command == "version"      ? &version_
                             : call.command == "name"       ? &name_
                             : call.command == "identifier" ? &identifier_
                                                            : nullptr;
  if (!value) return false;
  // They take no arguments, yet a body that is no JSON object is refused as
  // every other command refuses it.
  if (auto args = plugin_args::parse_object(call.ipc.payload, call.command); !args) {
    plugin_args::reject(*call.ipc.responder, args.error());
    return true;
  }
  call.ipc.responder->ok_json(plugin_args::dump(plugin_args::json(*value)));
  return true;
}

}  // namespace calverond::shell
