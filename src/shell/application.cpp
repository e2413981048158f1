#include "shell/application.h"

#include <nlohmann/json.hpp>

#include "platform/folders.h"

namespace calverond::shell {

void Responder::error_text(const std::string& text) {
  error_json(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Application::Application(ApplicationContext context, Backend& backend)
    : context_(std::move(context)), backend_(backend), runtime_(std::make_shared<Runtime>()) {}

Result<std::filesystem::path> Application::app_data_dir() const { return platform::app_data_dir(); }

void Application::on_ready() {
  context_.assets.assets_ready();
  if (setup_) setup_(*this);
}

void Application::handle_ipc(IpcCall call) {
  static constexpr std::string_view kPlugin = "plugin:";
  const std::string name = call.command;
  if (name.rfind(kPlugin, 0) == 0) {
    auto grant = context_.authority ? context_.authority->decide(name, call.window_label, call.local_origin)
                                    : Result<Grant>(fail("Command " + name + " not allowed by ACL"));
    if (!grant) {
      call.responder->error_text(grant.error());
      return;
    }
    // "plugin:<plugin>|<command>"
    const std::string rest = name.substr(kPlugin.size());
    const auto bar = rest.find('|');
    const std::string plugin_name = rest.substr(0, bar);
    const std::string command = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    for (auto& plugin : plugins_) {
      if (plugin->name() != plugin_name) continue;
      PluginCall pc{command, call, *this, grant->scopes};
      if (plugin->handle(pc)) return;
      break;
    }
    call.responder->error_text("Command " + name + " not found");
    return;
  }
  if (handler_ && handler_(call, *this)) return;
  call.responder->error_text("Command " + name + " not found");
}

bool Application::finish_work(std::chrono::milliseconds grace) {
  runtime_->stop_accepting();
  for (auto& hook : exit_hooks_) hook(*this);
  return runtime_->wait_for_running_work(grace);
}

Result<int> Builder::run(ApplicationContext context, Backend& backend) {
  // Tasks of the runtime may still hold the application when the loop ends;
  // it lives until the process exits.
  auto* app = new Application(std::move(context), backend);
  app->states_ = std::move(states_);
  app->plugins_ = std::move(plugins_);
  app->handler_ = std::move(handler_);
  app->setup_ = std::move(setup_);
  app->exit_hooks_ = std::move(exit_hooks_);
  auto result = backend.run(*app);
  // Returning from main while a blocking thread is still inside a library
  // (the OCR runtime building its sessions) runs that library's static
  // destructors under it. The work is told to stop and waited for here,
  // while the backend still stands.
  work_finished_ = app->finish_work(kFinishGrace);
  return result;
}

}  // namespace calverond::shell
