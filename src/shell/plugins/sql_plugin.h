// The SQL plugin: load, execute, select and close over pools of SQLite
// connections, one pool per database URL ("sqlite:calverond.db", a file in
// the application-data folder). The work runs on the blocking pool and
// answers from there.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/plugin.h"
#include "shell/plugins/sqlite_pool.h"

namespace calverond::shell {

class SqlPlugin final : public Plugin {
 public:
  explicit SqlPlugin(SqlPoolOptions options = {}) : options_(options) {}
  std::string_view name() const override { return "sql"; }
  bool handle(PluginCall& call) override;

 private:
  std::shared_ptr<SqlitePool> pool(const std::string& db);

  SqlPoolOptions options_;
  std::mutex mu_;  // guards pools_ and serialises loads
  std::map<std::string, std::shared_ptr<SqlitePool>> pools_;
};

// The file that a "sqlite:<name>" URL names inside `data_dir`. Only a
// relative name without ".." is accepted, so a URL cannot reach outside the
// application-data folder.
Result<std::filesystem::path> sqlite_url_path(std::string_view url, const std::filesystem::path& data_dir);

}  // namespace calverond::shell
