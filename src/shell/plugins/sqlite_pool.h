// A pool of SQLite connections to one database file, as the interface's SQL
// bridge uses it: at most 10 connections, foreign keys on, a 5-second busy
// timeout, write-ahead logging for a file it creates, numbered parameters
// $1, $2 … across a whole multi-statement text.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/plugins/sql_values.h"

struct sqlite3;

namespace calverond::shell {

struct SqlPoolOptions {
  unsigned max_connections = 10;
  std::chrono::milliseconds busy_timeout{5000};
  std::chrono::milliseconds acquire_timeout{30000};
  std::chrono::minutes idle_timeout{10};
  std::chrono::minutes max_lifetime{30};
};

struct ExecuteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

class SqlitePool : public std::enable_shared_from_this<SqlitePool> {
 public:
  // Opens the first connection, creating the file when missing (then in
  // write-ahead-log mode).
  static Result<std::shared_ptr<SqlitePool>> open(const std::filesystem::path& file, SqlPoolOptions options = {});
  ~SqlitePool();
  SqlitePool(const SqlitePool&) = delete;
  SqlitePool& operator=(const SqlitePool&) = delete;

  // Runs every statement of `sql` with `values` (a JSON array of numbers,
  // texts, booleans and nulls) bound to $1, $2 …. A failure answers SQLite's
  // text. No transaction outlives the call: one that the text left open
  // (failed or not) is rolled back before the connection returns to the
  // pool, and a text that ran to its end with one open fails for it.
  Result<ExecuteResult> execute(const std::string& sql, const SqlValues& values);
  Result<ExecuteResult> execute(const std::string& sql, const nlohmann::json& values) {
    return execute(sql, SqlValues::from_json(values));
  }
  // The rows of every statement, as objects keyed by column name in column
  // order: integers and reals as numbers, text as strings, NULL as null,
  // blobs as arrays of byte values. A transaction left open fails the call
  // as for `execute`.
  Result<nlohmann::ordered_json> select(const std::string& sql, const SqlValues& values);
  Result<nlohmann::ordered_json> select(const std::string& sql, const nlohmann::json& values) {
    return select(sql, SqlValues::from_json(values));
  }
  // The same rows as the compact JSON text of `select`'s answer, byte for
  // byte, written as SQLite steps: no document is built for the rows.
  Result<std::string> select_json(const std::string& sql, const SqlValues& values);
  Result<std::string> select_json(const std::string& sql, const nlohmann::json& values) {
    return select_json(sql, SqlValues::from_json(values));
  }
  // Closes the idle connections now and the others when they come back.
  void close();

  // How many connections are open (idle or in use).
  unsigned open_connections() const;

 private:
  struct Connection {
    sqlite3* db = nullptr;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point idle_since;
  };
  class Lease;

  SqlitePool(std::filesystem::path file, SqlPoolOptions options);
  Result<Connection> connect(bool create);
  Result<Connection> acquire();
  // Pools `c` again, or closes it when it is not `reusable`.
  void release(Connection c, bool reusable);
  static void close_connection(Connection& c);

  std::filesystem::path file_;
  SqlPoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Connection> idle_;
  unsigned open_ = 0;
  bool closed_ = false;
};

// Where the statement that starts `sql` ends, as SQLite judges a text
// complete (sqlite3_complete): just past the first ";" after which the text
// is a complete statement (a trigger's body holds ";" of its own), else the
// end of the text.
size_t statement_length(std::string_view sql);

// The highest $N of a statement text, read the way SQLite tokenises it
// (strings, quoted names and comments skipped). Fails on any other kind of
// parameter ("?", ":name", "@name", "$name") and on $0.
Result<unsigned> highest_numbered_parameter(std::string_view sql);

}  // namespace calverond::shell
