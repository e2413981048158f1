// A platform plugin reached by "plugin:<name>|<command>" once the authority
// has granted the call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/ipc.h"

namespace calverond::shell {

class AppHandle;
struct CommandScope;

// What a granted plugin call carries besides the IPC call itself.
struct PluginCall {
  std::string command;  // "read_file" of "plugin:fs|read_file"
  IpcCall& ipc;         // payload, headers, responder
  AppHandle& app;
  std::vector<const CommandScope*> scopes;  // the scopes the applying grants name, then the plugin's global scope
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // "sql", "fs", "dialog", "path", "app", …
  virtual std::string_view name() const = 0;
  // Called on the event-loop thread. Returns false when the plugin has no
  // such command (the shell then answers "Command {} not found"); otherwise
  // it answers through call.ipc.responder, now or later from any thread
  // (long work goes to app.runtime()).
  virtual bool handle(PluginCall& call) = 0;
};

}  // namespace calverond::shell
