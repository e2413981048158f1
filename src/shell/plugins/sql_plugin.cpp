#include "shell/plugins/sql_plugin.h"

#include <system_error>

#include "common/path_text.h"
#include "platform/path_rules.h"
#include "shell/app.h"
#include "shell/fs_scope.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/sql_values.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using plugin_args::json;

Result<fs::path> sqlite_url_path(std::string_view url, const fs::path& data_dir) {
  constexpr std::string_view kScheme = "sqlite:";
  if (url.substr(0, kScheme.size()) != kScheme)
    return fail("データベースの URL は sqlite: で始めてください: " + std::string(url));
  const std::string_view name = url.substr(kScheme.size());
  if (auto s = check_path_text(name); !s) return s.error();
  const std::string outside = "データベースはアプリのデータフォルダの中にだけ置けます: " + std::string(url);
  // Split by the system's own rules: on Windows "/x.db" and "D:x.db" are not
  // absolute, yet appended to the data folder they would leave it (for the
  // drive's root, or the current folder of another drive).
  auto split = platform::split_path(name);
  if (auto* problem = std::get_if<platform::PathProblem>(&split)) {
    if (problem->fault == platform::PathFault::not_absolute) return fail(outside);
    return fail(path_refusal_text(*problem, name));
  }
  const auto& relative = std::get<platform::SplitPath>(split);
  if (relative.absolute()) return fail(outside);
  return data_dir / platform::native_path(relative);
}

std::shared_ptr<SqlitePool> SqlPlugin::pool(const std::string& db) {
  std::lock_guard lock(mu_);
  auto it = pools_.find(db);
  return it == pools_.end() ? nullptr : it->second;
}

bool SqlPlugin::handle(PluginCall& call) {
  const std::string& command = call.command;
  if (command != "load" && command != "execute" && command != "select" && command != "close") return false;
  auto responder = call.ipc.responder;
  auto args = parse_sql_call(call.ipc.payload, command);
  if (!args) {
    plugin_args::reject(*responder, args.error());
    return true;
  }
  // A restore's request text runs to tens of megabytes; what it said is
  // decoded now, so it need not live on until the call is answered.
  std::string().swap(call.ipc.payload.json);
  auto db = plugin_args::required_string(args->object, "db", command);
  if (!db) {
    plugin_args::reject(*responder, db.error());
    return true;
  }

  if (command == "load") {
    auto data_dir = call.app.app_data_dir();
    if (!data_dir) {
      plugin_args::reject(*responder, data_dir.error());
      return true;
    }
    call.app.runtime().spawn_blocking([this, db = *db, dir = *data_dir, responder] {
      auto file = sqlite_url_path(db, dir);
      if (!file) return plugin_args::reject(*responder, file.error());
      std::lock_guard lock(mu_);
      if (pools_.count(db) == 0) {
        std::error_code ec;
        fs::create_directories(file->parent_path(), ec);
        if (ec)
          return plugin_args::reject(*responder, "データフォルダを作れません（" + utf8_of_path(file->parent_path()) +
                                                     ": " + ec.message() + "）");
        auto opened = SqlitePool::open(*file, options_);
        if (!opened) return plugin_args::reject(*responder, opened.error());
        pools_.emplace(db, std::move(*opened));
      }
      responder->ok_json(plugin_args::dump(json(db)));
    });
    return true;
  }

  if (command == "close") {
    std::shared_ptr<SqlitePool> closing;
    {
      std::lock_guard lock(mu_);
      auto it = pools_.find(*db);
      if (it != pools_.end()) {
        closing = it->second;
        pools_.erase(it);
      }
    }
    if (closing) closing->close();
    responder->ok_json(closing ? "true" : "false");
    return true;
  }

  if (auto checked = plugin_args::check_required_string(args->object, "query", command); !checked) {
    plugin_args::reject(*responder, checked.error());
    return true;
  }
  // A restore's text runs to megabytes: taken out of the arguments, not copied.
  std::string query = std::move(args->object["query"].get_ref<std::string&>());
  // Shared because the task must be copyable; only the task uses it.
  auto values = std::make_shared<const SqlValues>(std::move(args->values));
  auto target = pool(*db);
  if (!target) {
    plugin_args::reject(*responder, "データベースが読み込まれていません: " + *db);
    return true;
  }
  const bool is_select = command == "select";
  call.app.runtime().spawn_blocking([target, is_select, query = std::move(query), values, responder]() {
    try {
      if (is_select) {
        auto rows = target->select_json(query, *values);
        if (!rows) return plugin_args::reject(*responder, rows.error());
        return responder->ok_json(std::move(*rows));
      }
      auto result = target->execute(query, *values);
      if (!result) return plugin_args::reject(*responder, result.error());
      responder->ok_json(plugin_args::dump(json::array({result->rows_affected, result->last_insert_id})));
    } catch (const std::exception& e) {
      // The caller waits for an answer whatever happens here.
      plugin_args::reject(*responder, std::string("SQL を実行できませんでした（") + e.what() + "）");
    }
  });
  return true;
}

}  // namespace calverond::shell
