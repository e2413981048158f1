// The SQL plugin over a real SQLite file: URL, pool settings, parameters,
// row shapes, multi-statement texts, the failed-batch mend, concurrency and
// bad input. The database is checked with a separate connection of our own.
#include <gtest/gtest.h>

#include "common/path_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "shell/plugins/sql_plugin.h"
#include "shell/plugins/sqlite_pool.h"
#include "shell/tests/perm_support.h"

namespace calverond::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::call_plugin;
using testing::FakeApp;
using testing::json_payload;
using testing::TempDir;

constexpr const char* kDb = "sqlite:calverond.db";

// One value from a connection that is not the pool's.
std::string read_one(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(utf8_of_path(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  std::string out = "<none>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out = t ? reinterpret_cast<const char*>(t) : "NULL";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

class SqlPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = call("load", {{"db", kDb}});
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded.json(), kDb);
  }
  testing::CallResult call(const std::string& command, const json& args) {
    return call_plugin(plugin, app, command, json_payload(args));
  }
  testing::CallResult execute(const std::string& query, json values = json::array()) {
    return call("execute", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  testing::CallResult select(const std::string& query, json values = json::array()) {
    return call("select", {{"db", kDb}, {"query", query}, {"values", values}});
  }
  fs::path file() const { return tmp.path() / "appdata/calverond.db"; }

  TempDir tmp;
  FakeApp app{tmp.path() / "appdata"};
  SqlPlugin plugin;
};

TEST_F(SqlPluginTest, LoadCreatesTheFileInWriteAheadLogMode) {
  ASSERT_TRUE(fs::exists(file()));
  EXPECT_EQ(read_one(file(), "PRAGMA journal_mode"), "wal");
  // A second load answers the same handle.
  EXPECT_EQ(call("load", {{"db", kDb}}).json(), kDb);
}

TEST_F(SqlPluginTest, ForeignKeysAreOnForEveryConnection) {
  ASSERT_TRUE(execute("CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE c(pid INTEGER REFERENCES p(id))").ok());
  auto r = execute("INSERT INTO c(pid) VALUES (42)");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("FOREIGN KEY constraint failed"), std::string::npos);
  EXPECT_EQ(select("PRAGMA foreign_keys").json()[0]["foreign_keys"], 1);
}

TEST_F(SqlPluginTest, MultiStatementExecuteAnswersRowsAndLastId) {
  auto r = execute(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b REAL, c INTEGER, d TEXT);\n"
      "INSERT INTO t(a, b, c, d) VALUES ($2, $1, $3, NULL);\n"
      "INSERT INTO t(a, b, c, d) VALUES ($2, 2.5, $3, $2); UPDATE t SET c = c + 1 WHERE c = $3",
      {1.25, "名前", 7});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.json(), json::array({4, 2}));  // two inserts and two updated rows; the last id is 2

  auto rows = select("SELECT id, a, b, c, d FROM t WHERE a = $1 AND b < $2 ORDER BY id", {"名前", 2});
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(rows.answer.text(), R"([{"id":1,"a":"名前","b":1.25,"c":8,"d":null}])");  // column order kept
}

TEST_F(SqlPluginTest, PragmaRowsKeepThePragmaColumnNames) {
  ASSERT_TRUE(execute("CREATE TABLE p(id INTEGER PRIMARY KEY); CREATE TABLE c(x TEXT NOT NULL DEFAULT 'a', "
                      "pid INTEGER REFERENCES p(id))")
                  .ok());
  auto info = select("PRAGMA table_info(c)").json();
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0]["name"], "x");
  EXPECT_EQ(info[0]["type"], "TEXT");
  EXPECT_EQ(info[0]["notnull"], 1);
  EXPECT_EQ(info[0]["dflt_value"], "'a'");
  EXPECT_EQ(info[0]["pk"], 0);
  auto fk = select("PRAGMA foreign_key_list(c)").json();
  ASSERT_EQ(fk.size(), 1u);
  EXPECT_EQ(fk[0]["table"], "p");
  EXPECT_EQ(fk[0]["from"], "pid");
  EXPECT_EQ(fk[0]["to"], "id");
}

TEST_F(SqlPluginTest, FailedBatchDoesNotLeaveItsTransactionOpen) {
  ASSERT_TRUE(
      execute("CREATE TABLE p(id INTEGER PRIMARY KEY, name TEXT);"
              "CREATE TABLE c(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)")
          .ok());
  // The deferred key fails only at COMMIT, after both inserts have run.
  auto failed = execute(
      "BEGIN IMMEDIATE;\nINSERT OR ROLLBACK INTO p(id, name) VALUES (1, $1);\n"
      "INSERT OR ROLLBACK INTO c(pid) VALUES ($2);\nCOMMIT",
      {"親", 99});
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("FOREIGN KEY constraint failed"), std::string::npos) << failed.error();
  // The interface's own ROLLBACKs may land on other connections; here none
  // is sent. A write at once succeeds, and is durable for everyone else.
  auto write = execute("INSERT INTO p(id, name) VALUES (2, $1)", {"次"});
  ASSERT_TRUE(write.ok()) << write.error();
  EXPECT_EQ(read_one(file(), "SELECT group_concat(id) FROM p"), "2");
  EXPECT_EQ(read_one(file(), "SELECT count(*) FROM c"), "0");
  auto batch = execute("BEGIN IMMEDIATE; INSERT INTO p(id, name) VALUES (3, 'x'); COMMIT");
  EXPECT_TRUE(batch.ok()) << batch.error();
}

// What another process reading the file sees: the sqlite3 shell's output.
std::string read_with_shell(const fs::path& file, const std::string& sql) {
  const std::string cmd = "sqlite3 -readonly '" + file.string() + "' \"" + sql + "\" 2>&1";
  FILE* p = calverond::test_support::open_command(cmd);
  if (!p) return "<no shell>";
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  calverond::test_support::close_command(p);
  return out;
}

TEST_F(SqlPluginTest, ATransactionNeverOutlivesItsCall) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  ASSERT_TRUE(execute("CREATE TABLE t(x INTEGER)").ok());
  const std::string left_open =
      "SQL の呼び出しがトランザクションを開いたまま終わったため、取り消しました（BEGIN と COMMIT "
      "は同じ呼び出しに入れてください）";
  struct Case {
    std::string command;
    std::string query;
    int kept;  // rows of 1 committed before the transaction left open
  };
  const Case cases[] = {
      {"execute", "BEGIN IMMEDIATE; INSERT INTO t VALUES (1)", 0},
      {"execute", "BEGIN; INSERT INTO t VALUES (1); SELECT 1", 0},
      {"execute", "SAVEPOINT s; INSERT INTO t VALUES (1)", 0},
      {"execute", "BEGIN IMMEDIATE; INSERT INTO t VALUES (1); COMMIT; BEGIN; INSERT INTO t VALUES (1)", 1},
      {"select", "BEGIN; INSERT INTO t VALUES (1) RETURNING x", 0},
      {"select", "BEGIN; SELECT count(*) AS n FROM t", 0},
  };
  int rows = 0, ones = 0;
  for (const auto& c : cases) {
    auto opened = call(c.command, {{"db", kDb}, {"query", c.query}, {"values", json::array()}});
    EXPECT_FALSE(opened.ok()) << c.query;
    EXPECT_EQ(opened.error(), left_open) << c.query;
    // A plain insert in a later call commits on its own, whichever pooled
    // connection it gets.
    auto plain = execute("INSERT INTO t VALUES (2)");
    ASSERT_TRUE(plain.ok()) << plain.error();
    rows += 1 + c.kept;
    ones += c.kept;
    // Another process sees exactly what was committed: every plain insert,
    // nothing of a transaction left open.
    EXPECT_EQ(read_with_shell(file(), "SELECT count(*), coalesce(sum(x = 1), 0) FROM t"),
              std::to_string(rows) + "|" + std::to_string(ones) + "\n")
        << c.query;
    // Nothing is left for a later ROLLBACK to undo.
    auto rollback = execute("ROLLBACK");
    EXPECT_FALSE(rollback.ok());
    EXPECT_NE(rollback.error().find("no transaction is active"), std::string::npos) << rollback.error();
  }
  EXPECT_EQ(read_with_shell(file(), "SELECT group_concat(x, ',') FROM t"), "2,2,2,1,2,2,2\n");
  // A transaction begun and ended in one call is untouched.
  auto whole = execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (3); COMMIT");
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole.json(), json::array({1, 8}));
  EXPECT_EQ(read_with_shell(file(), "SELECT count(*) FROM t WHERE x = 3"), "1\n");
}

// The end of a statement by SQLite's own judgement, asked at every ";".
size_t reference_statement_length(std::string_view sql) {
  for (size_t i = 0; i < sql.size(); ++i)
    if (sql[i] == ';' && sqlite3_complete(std::string(sql.substr(0, i + 1)).c_str())) return i + 1;
  return sql.size();
}

TEST(StatementLength, EndsWhereSqliteJudgesTheTextComplete) {
  std::vector<std::string> texts = {
      "SELECT 1; SELECT 2",
      "SELECT ';'; SELECT 2",
      "SELECT \";\"; x",
      "SELECT `;`;",
      "SELECT [;]; x",
      "SELECT 1 -- ;\n; x",
      "SELECT 1 /* ; */ ; x",
      "SELECT 'it''s;'; x",
      "SELECT 1 /* ;",
      "SELECT ';",
      "SELECT [;",
      "  ;  ;",
      "",
      ";",
      "SELECT 1",
      "CREATE TRIGGER t AFTER INSERT ON a BEGIN INSERT INTO b VALUES (1); INSERT INTO b VALUES (2); END; SELECT 1",
      "create temp trigger t after insert on a begin select 1; end ; x",
      "CREATE TEMPORARY TRIGGER t BEGIN x; END;",
      "CREATE TRIGGER t BEGIN SELECT 'END;'; END; x",
      "CREATE TRIGGER t BEGIN SELECT 1; end_x; END; y",
      "CREATE TRIGGER t BEGIN SELECT 1;END;y",
      "CREATE TRIGGER t BEGIN SELECT 1; END -- ;\n ; y",
      "CREATE TRIGGER t BEGIN SELECT 1; /* END; */ END; y",
      "CREATE TRIGGER t BEGIN SELECT 1; ; ; END; y",
      "CREATE TABLE trigger_log(x); SELECT 1",
      "CREATE TABLE t(x); CREATE TRIGGER a BEGIN x; END;",
      "EXPLAIN CREATE TRIGGER t BEGIN x; END; y",
      "EXPLAIN QUERY PLAN SELECT 1; y",
      "EXPLAIN SELECT 1; y",
      "CREATE VIEW v AS SELECT 1 AS trigger; x",
      "CREATE UNIQUE TRIGGER t BEGIN x; END; y",
      "CREATE\tTRIGGER t BEGIN x;\fEND\r;y",
      "CREATE TRIGGER t BEGIN SELECT 1; END",
      "CREATE TRIGGER t BEGIN SELECT 1; END x; END; y",
      "SELECT 1 AS end; END; x",
      "CREATE TRIGGER \"t;\" BEGIN SELECT [a;b]; END; y",
      "CREATE TRIGGER t BEGIN SELECT 1; END\v; y",
      "SELECT 1\v; y",
      "CREATE TRIGGER t BEGIN SELECT $1; END; y",
      "CREATE trigger$ t; y",
      "CREATE TRIGGER t BEGIN SELECT 1; 1END; END; y",
      "CREATE TRIGGER t BEGIN SELECT 1; \xE3\x81\x82"
      "END; END; y",
      "SELECT 1 -",
      "SELECT 1 --",
      "SELECT 1 /",
      "SELECT 1 /**/; y",
  };
  // Every cut of those texts too.
  const size_t whole = texts.size();
  for (size_t t = 0; t < whole; ++t)
    for (size_t n = 0; n < texts[t].size(); ++n) texts.push_back(texts[t].substr(0, n));
  for (const auto& t : texts) EXPECT_EQ(statement_length(t), reference_statement_length(t)) << t;
}

TEST_F(SqlPluginTest, BadInputIsRefusedAndWritesNothing) {
  ASSERT_TRUE(execute("CREATE TABLE t(a TEXT, b TEXT)").ok());
  struct Case {
    std::string query;
    json values;
    const char* fragment;
  };
  const Case cases[] = {
      {"INSERT INTO t VALUES ($1 $2)", {"a", "b"}, "syntax error"},
      {"BEGIN IMMEDIATE; INSERT INTO t VALUES ($1, $2); INSERT INTO t VALUS ('x'); COMMIT", {"a", "b"}, "syntax error"},
      {"INSERT INTO t VALUES ($1, $2); INSERT INTO t VALUES ($3, $3)", {"a", "b"}, "値は 2 個"},
      {"INSERT INTO t VALUES ($1, $1)", {"a", "b"}, "$1 まで"},
      {"INSERT INTO t VALUES (?, ?)", {"a", "b"}, "$1, $2"},
      {"INSERT INTO t VALUES (:a, :b)", {"a", "b"}, "$1, $2"},
      {"INSERT INTO t VALUES ($1, $2)", {"a", json::object()}, "null"},
      {"INSERT INTO t VALUES ($0, $1)", {"a"}, "$0"},
      {"INSERT INTO t VALUES ('a', 'b')", "not an array", "配列"},
      // SQLite stops reading at the NUL: the rest would never run.
      {std::string("INSERT INTO t VALUES ($1, $2);") + '\0' + "INSERT INTO t VALUES ($2, $1)", {"a", "b"}, "NUL"},
  };
  for (const auto& c : cases) {
    auto r = execute(c.query, c.values);
    ASSERT_FALSE(r.ok()) << c.query;
    EXPECT_NE(r.error().find(c.fragment), std::string::npos) << c.query << " → " << r.error();
  }
  EXPECT_EQ(read_one(file(), "SELECT count(*) FROM t"), "0");
  // Parameters inside strings, quoted names and comments are no parameters.
  auto ok = execute("INSERT INTO t VALUES ('$9 ?', $1) -- $5\n/* :x $7 */", {"z"});
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(read_one(file(), "SELECT a || '|' || b FROM t"), "$9 ?|z");
}

// The text of a call reaches no database file but the one it was loaded for:
// ATTACH would create one at any path, VACUUM INTO would copy this one there.
TEST_F(SqlPluginTest, NoOtherDatabaseFileIsOpenedOrWritten) {
  ASSERT_TRUE(execute("CREATE TABLE t(a TEXT); INSERT INTO t VALUES ('秘密')").ok());
  const fs::path outside = tmp.path() / "outside";
  fs::create_directories(outside);
  const std::string target = (outside / "copy.db").string();
  const std::string refusal =
      "SQL から別のデータベースファイルを開く・書き出す（ATTACH・DETACH・VACUUM INTO）ことはできません。";
  struct Case {
    std::string query;
    bool select;
  };
  const Case cases[] = {
      {"ATTACH DATABASE '" + target + "' AS x; CREATE TABLE x.stolen AS SELECT * FROM main.t", false},
      {"ATTACH '" + target + "' AS x", true},
      {"VACUUM INTO '" + target + "'", false},
      {"VACUUM main INTO $1", false},
      {"SELECT 1; ATTACH DATABASE $1 AS x", false},
      {"DETACH DATABASE x", false},
      {"DETACH main", true},
  };
  for (const auto& c : cases) {
    const json values = c.query.find("$1") == std::string::npos ? json::array() : json::array({target});
    auto r = c.select ? select(c.query, values) : execute(c.query, values);
    ASSERT_FALSE(r.ok()) << c.query;
    EXPECT_EQ(r.error(), refusal) << c.query;
    EXPECT_FALSE(fs::exists(target)) << c.query;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // The database itself still serves.
  EXPECT_EQ(read_one(file(), "SELECT group_concat(a, ',') FROM t"), "秘密");
  EXPECT_EQ(select("PRAGMA database_list").json().size(), 1u);
}

TEST_F(SqlPluginTest, ParametersBindByNumberWhateverTheirSpelling) {
  struct Case {
    const char* query;
    json values;
    json row;
  };
  // SQLite numbers parameters by name; "$01" and "$1" are two names for the
  // first value, and a "$" name runs on through "$" and a Tcl-style tail.
  const Case cases[] = {
      {"SELECT $2 AS a, $1 AS b, $2 AS c", {"x", "y"}, {{"a", "y"}, {"b", "x"}, {"c", "y"}}},
      {"SELECT $01 AS a, $1 AS b, $2 AS c", {"x", "y"}, {{"a", "x"}, {"b", "x"}, {"c", "y"}}},
      {"SELECT $1$2 AS a, $2 AS b, $1 AS c", {"x", "y"}, {{"a", "x"}, {"b", "y"}, {"c", "x"}}},
      {"SELECT $2(t) AS a, $1 AS b", {"x", "y"}, {{"a", "y"}, {"b", "x"}}},
      {"SELECT /* $9 */ $1 AS a, '$2' AS b, $2 || \"$1\" AS c FROM (SELECT 'q' AS \"$1\")",
       {"x", "y"},
       {{"a", "x"}, {"b", "$2"}, {"c", "yq"}}},
  };
  for (const auto& c : cases) {
    auto r = select(c.query, c.values);
    ASSERT_TRUE(r.ok()) << c.query << " → " << r.error();
    EXPECT_EQ(r.json(), json::array({c.row})) << c.query;
  }

  // A statement of hundreds of parameters, as a restore sends them: each
  // row takes the value numbered from the other end, and $1 comes twice.
  constexpr int kRows = 900;
  std::string insert = "CREATE TABLE w(k INTEGER, v TEXT, first TEXT);\nINSERT INTO w VALUES ";
  json values = json::array();
  for (int k = 1; k <= kRows; ++k) {
    insert +=
        (k > 1 ? ", " : "") + std::string("(") + std::to_string(k) + ", $" + std::to_string(kRows + 1 - k) + ", $1)";
    values.push_back("v" + std::to_string(k));
  }
  auto w = execute(insert, values);
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(w.json()[0], kRows);
  EXPECT_EQ(read_one(file(), "SELECT count(*) FROM w WHERE v = 'v' || (901 - k) AND first = 'v1'"),
            std::to_string(kRows));
}

TEST_F(SqlPluginTest, ArgumentsAndHandlesAreChecked) {
  EXPECT_NE(call("execute", {{"query", "SELECT 1"}}).error().find("invalid args `db`"), std::string::npos);
  EXPECT_NE(call("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}}).error().find("読み込まれていません"),
            std::string::npos);
  for (const char* url : {"sqlite:../escape.db", "sqlite:/tmp/x.db", "postgres:x", "sqlite:"}) {
    EXPECT_FALSE(call("load", {{"db", url}}).ok()) << url;
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "escape.db"));
  EXPECT_FALSE(call_plugin(plugin, app, "drop", json_payload(json::object())).handled);
  EXPECT_EQ(call("close", {{"db", kDb}}).json(), true);
  EXPECT_FALSE(select("SELECT 1").ok());
  EXPECT_EQ(call("close", {{"db", kDb}}).json(), false);
}

// Whatever the system reads as a root, a drive or a parent folder: a URL
// either is refused or names a file inside the data folder. On Windows a
// name starting with a separator is relative to the drive, one starting
// with a drive letter and no separator to that drive's current folder.
TEST(SqlUrlPath, NeverLeavesTheDataFolder) {
  const fs::path data = fs::temp_directory_path() / "calverond-data";
  for (const char* url : {"sqlite:calverond.db", "sqlite:sub/a.db", "sqlite:/tmp/x.db", "sqlite:\\tmp\\x.db",
                          "sqlite://server/share/x.db", "sqlite:\\\\server\\share\\x.db", "sqlite:C:x.db",
                          "sqlite:D:x.db", "sqlite:Z:\\x.db", "sqlite:sub\\..\\..\\x.db", "sqlite:../x.db",
                          "sqlite:\\\\?\\C:\\x.db", "sqlite:\\\\.\\pipe\\x"}) {
    auto path = sqlite_url_path(url, data);
    if (!path) continue;
    const fs::path normal = path->lexically_normal();
    const auto [end, rest] = std::mismatch(data.begin(), data.end(), normal.begin(), normal.end());
    EXPECT_TRUE(end == data.end() && rest != normal.end()) << url << " → " << normal;
  }
  for (const char* url : {"sqlite:calverond.db", "sqlite:sub/a.db"}) EXPECT_TRUE(sqlite_url_path(url, data)) << url;
  auto refused = sqlite_url_path("sqlite:/tmp/x.db", data);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "データベースはアプリのデータフォルダの中にだけ置けます: sqlite:/tmp/x.db");
}

TEST_F(SqlPluginTest, TenConcurrentCallersAllSucceed) {
  ASSERT_TRUE(execute("CREATE TABLE hits(caller INTEGER, round INTEGER, note TEXT)").ok());
  constexpr int kCallers = 10, kRounds = 8;
  std::vector<std::thread> callers;
  std::vector<std::string> failures(kCallers);
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int r = 0; r < kRounds; ++r) {
        auto w = execute(
            "BEGIN IMMEDIATE;\nINSERT OR ROLLBACK INTO hits VALUES ($1, $2, $3);\n"
            "INSERT OR ROLLBACK INTO hits VALUES ($1, $2, $3);\nCOMMIT",
            {c, r, "x"});
        auto s = select("SELECT count(*) AS n FROM hits WHERE caller = $1", {c});
        if (!w.ok()) failures[c] = w.error();
        if (!s.ok()) failures[c] = s.error();
      }
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(read_one(file(), "SELECT count(*) FROM hits"), std::to_string(kCallers * kRounds * 2));
}

TEST(SqlitePool, NeverOpensMoreThanItsLimit) {
  TempDir tmp;
  SqlPoolOptions options;
  options.max_connections = 3;
  auto pool = SqlitePool::open(tmp.path() / "p.db", options);
  ASSERT_TRUE(pool.ok()) << pool.error();
  ASSERT_TRUE((*pool)->execute("CREATE TABLE t(x)", json::array()).ok());
  std::vector<std::thread> threads;
  std::atomic<unsigned> most{0};
  std::atomic<int> failures{0};
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 5; ++k) {
        if (!(*pool)->execute("INSERT INTO t VALUES ($1)", json::array({i})).ok()) ++failures;
        unsigned open = (*pool)->open_connections();
        unsigned seen = most.load();
        while (open > seen && !most.compare_exchange_weak(seen, open)) {
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(most.load(), 3u);
  auto count = (*pool)->select("SELECT count(*) AS n FROM t", json::array());
  ASSERT_TRUE(count.ok());
  EXPECT_EQ((*count)[0]["n"], 60);
}

TEST(SqlitePool, NumberedParameterScan) {
  struct Case {
    const char* sql;
    int highest;  // -1: refused
  };
  const Case cases[] = {
      {"SELECT 1", 0},
      {"SELECT $2, $1, $2", 2},
      {"SELECT '$5', \"$6\", `$7`, [$8], a$9 FROM t -- $10\n/* $11 */ WHERE x = $3", 3},
      {"SELECT 'it''s $4' || $1", 1},
      {"SELECT $12", 12},
      {"SELECT ?", -1},
      {"SELECT ?1", -1},
      {"SELECT @x", -1},
      {"SELECT $name", -1},
      {"SELECT $0", -1},
      {"SELECT $40000", 40000},  // a batch may number past one statement's limit
      {"SELECT $123456789", -1},
  };
  for (const auto& c : cases) {
    auto r = highest_numbered_parameter(c.sql);
    if (c.highest < 0) {
      EXPECT_FALSE(r.ok()) << c.sql;
    } else {
      ASSERT_TRUE(r.ok()) << c.sql << " " << r.error();
      EXPECT_EQ(*r, static_cast<unsigned>(c.highest)) << c.sql;
    }
  }
}

// The select answer is written as text while SQLite steps; it must stay the
// exact text of the document-tree answer it replaced.
TEST(SqlitePool, RowsAsTextEqualTheDocumentDump) {
  TempDir tmp;
  auto pool = SqlitePool::open(tmp.path() / "rows.db");
  ASSERT_TRUE(pool.ok()) << pool.error();
  ASSERT_TRUE((*pool)
                  ->execute("CREATE TABLE a(id INTEGER, name TEXT); CREATE TABLE b(id INTEGER, a_id INTEGER, v);"
                            "INSERT INTO a VALUES (1, 'x'), (2, NULL);"
                            "INSERT INTO b VALUES (10, 1, 0.5), (11, 1, x'00ff'), (12, 2, 'é')",
                            json::array())
                  .ok());
  const char* queries[] = {
      "SELECT 9223372036854775807 AS max, -9223372036854775808 AS min, 0 AS zero",
      "SELECT 0.1 AS a, 1e300 AS b, -0.0 AS c, 4.9e-324 AS d, 1e999 AS inf, -1e999 AS ninf, 2.0 AS whole, "
      "123456789.125 AS e",
      "SELECT 'quote\" back\\\\ slash/' AS t, char(1, 8, 9, 10, 12, 13, 31, 127) AS controls, '日本語 𠮷 😀' AS wide",
      "SELECT CAST(x'ff41c0af' AS TEXT) AS bad, CAST(x'41e381' AS TEXT) AS cut, CAST(x'eda080' AS TEXT) AS surrogate",
      "SELECT x'' AS empty, x'00017fff' AS bytes, NULL AS none",
      "SELECT 1 AS a, 2 AS b, 3 AS a, 4 AS \"\", 5 AS \"名\"\"前\"",
      "SELECT * FROM a JOIN b ON b.a_id = a.id ORDER BY b.id",
      "SELECT * FROM a WHERE id < 0",
      "SELECT id FROM a ORDER BY id; SELECT v, id FROM b ORDER BY id; SELECT 1 AS id, 2 AS id",
  };
  for (const char* q : queries) {
    auto tree = (*pool)->select(q, json::array());
    auto text = (*pool)->select_json(q, json::array());
    ASSERT_TRUE(tree.ok()) << q << ": " << tree.error();
    ASSERT_TRUE(text.ok()) << q << ": " << text.error();
    EXPECT_EQ(*text, tree->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) << q;
  }
  // Refusals are the same too.
  EXPECT_EQ((*pool)->select_json("SELECT $2", json::array({1})).error(),
            (*pool)->select("SELECT $2", json::array({1})).error());
  EXPECT_EQ((*pool)->select_json("SELECT * FROM missing", json::array()).error(),
            (*pool)->select("SELECT * FROM missing", json::array()).error());
}

// Statements with many "$N" reach SQLite as bare "?": the values must still
// land where their numbers say, across a batch, with repeated numbers and
// numbers out of order, and a refused statement keeps SQLite's own words.
TEST(SqlitePool, ManyNumberedParametersBindWhereTheirNumbersSay) {
  TempDir tmp;
  auto pool = SqlitePool::open(tmp.path() / "many.db");
  ASSERT_TRUE(pool.ok()) << pool.error();
  ASSERT_TRUE((*pool)->execute("CREATE TABLE t(k INTEGER, a, b, c)", json::array()).ok());
  // Rows (k, a, b, c) = (i, "v{i}", $1's value, the value of the number two below i).
  std::string sql = "BEGIN IMMEDIATE;\nINSERT INTO t VALUES ";
  json values = json::array();
  values.push_back("first");
  const int rows = 60;
  for (int i = 0; i < rows; ++i) {
    values.push_back(i);
    const size_t k = values.size();
    values.push_back("v" + std::to_string(i));
    sql += (i ? ", (" : "(") + ("$" + std::to_string(k)) + ", $" + std::to_string(k + 1) + ", $1, $" +
           std::to_string(k > 3 ? k - 2 : 1) + ")";
  }
  sql += ";\nUPDATE t SET c = 'trigger;like' WHERE k = $" + std::to_string(values.size() + 1) + ";\nCOMMIT";
  values.push_back(59);
  auto done = (*pool)->execute(sql, values);
  ASSERT_TRUE(done.ok()) << done.error();
  auto got = (*pool)->select("SELECT k, a, b, c FROM t ORDER BY k", json::array());
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const auto& r = (*got)[static_cast<size_t>(i)];
    EXPECT_EQ(r["k"], i);
    EXPECT_EQ(r["a"], "v" + std::to_string(i));
    EXPECT_EQ(r["b"], "first");
    if (i == rows - 1) {
      EXPECT_EQ(r["c"], "trigger;like");
    } else if (i > 0) {
      EXPECT_EQ(r["c"], i - 1) << i;  // two numbers below this row's k is the previous row's k
    }
  }
  // Refusals name what SQLite names in the text as sent.
  std::string bad = "INSERT INTO t VALUES ";
  json bad_values = json::array();
  for (int i = 1; i <= 20; ++i) {
    bad += (i > 1 ? ", ($" : "($") + std::to_string(i) + ", 1, 2, 3)";
    bad_values.push_back(i);
  }
  bad += " $20";
  auto refused = (*pool)->execute(bad, bad_values);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "near \"$20\": syntax error");
  auto wrong_table = (*pool)->execute(bad.substr(0, bad.size() - 4).replace(12, 1, "x"), bad_values);
  ASSERT_FALSE(wrong_table.ok());
  EXPECT_EQ(wrong_table.error(), "no such table: x");
}

}  // namespace
}  // namespace calverond::shell

namespace calverond::shell {
namespace {

// A restore repeats one INSERT shape per table with new numbers: each run
// must bind its own values, among statements of a shape of their own (more
// of them than are kept prepared), in a select batch as well.
TEST(SqlitePool, RepeatedStatementShapesRunWithTheirOwnValues) {
  TempDir tmp;
  auto pool = SqlitePool::open(tmp.path() / "shapes.db");
  ASSERT_TRUE(pool.ok()) << pool.error();
  ASSERT_TRUE((*pool)->execute("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)", json::array()).ok());
  std::string sql = "BEGIN IMMEDIATE;\n";
  json values = json::array();
  int k = 0;
  auto insert = [&](int rows, const std::string& note) {
    sql += "INSERT INTO t(k, v) VALUES ";
    for (int r = 0; r < rows; ++r, ++k) {
      values.push_back(k);
      values.push_back("v" + std::to_string(k));
      sql += (r ? ", ($" : "($") + std::to_string(values.size() - 1) + ", $" + std::to_string(values.size()) + ")";
    }
    sql += note + ";\n";
  };
  for (int i = 0; i < 100; ++i) {
    insert(8 + i % 2, "");
    insert(8, " /* " + std::to_string(i) + " */");
  }
  sql += "COMMIT";
  auto done = (*pool)->execute(sql, values);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->rows_affected, static_cast<std::uint64_t>(k));
  auto check = (*pool)->select("SELECT count(*) AS n, sum(k) AS s FROM t WHERE v = 'v' || k", json::array());
  ASSERT_TRUE(check.ok());
  EXPECT_EQ((*check)[0]["n"], k);
  EXPECT_EQ((*check)[0]["s"], static_cast<std::int64_t>(k) * (k - 1) / 2);

  std::string select;
  json keys = json::array();
  for (int s = 0; s < 3; ++s) {
    select += "SELECT v FROM t WHERE k IN (";
    for (int i = 0; i < 16; ++i) {
      keys.push_back(s * 100 + i * 3);
      select += (i ? ", $" : "$") + std::to_string(keys.size());
    }
    select += ") ORDER BY k;\n";
  }
  auto rows = (*pool)->select_json(select, keys);
  ASSERT_TRUE(rows.ok()) << rows.error();
  json expected = json::array();
  for (const auto& key : keys) expected.push_back({{"v", "v" + std::to_string(key.get<int>())}});
  EXPECT_EQ(json::parse(*rows), expected);
}

}  // namespace
}  // namespace calverond::shell
