#include "shell/plugins/sqlite_pool.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "common/json_escape.h"
#include "common/path_text.h"
#include "common/utf8.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

namespace {

// "$N" is a parameter name to SQLite, so N is not bound by its limit of
// parameters per statement; a whole batch may number far beyond it. The
// ceiling only keeps the number readable.
constexpr unsigned kMaxParameter = 99'999'999;

bool ident_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

bool ident_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }

// The page's SQL works on its one database. ATTACH (and VACUUM INTO, which
// attaches its target) would let the text of a call create or copy a
// database at any path the user can write, past every file scope; DETACH has
// nothing to undo then. The authorizer refuses them while a statement is
// prepared, and no database can be attached anyway.
constexpr std::string_view kOtherDatabaseRefused =
    "SQL から別のデータベースファイルを開く・書き出す（ATTACH・DETACH・VACUUM INTO）ことはできません。";

int refuse_other_databases(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

// SQLite's text, or ours when the authorizer refused (it is the only one).
std::string db_error(sqlite3* db) {
  if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_AUTH) return std::string(kOtherDatabaseRefused);
  return sqlite3_errmsg(db);
}

constexpr std::string_view kTransactionLeftOpen =
    "SQL の呼び出しがトランザクションを開いたまま終わったため、取り消しました（BEGIN と COMMIT "
    "は同じ呼び出しに入れてください）";

// Binds one value; false when SQLite refuses it.
bool bind_value(sqlite3_stmt* st, int index, const SqlValues& values, const SqlValue& v) {
  switch (v.kind) {
    case SqlValue::Kind::Null:
      return sqlite3_bind_null(st, index) == SQLITE_OK;
    case SqlValue::Kind::Integer:
      return sqlite3_bind_int64(st, index, v.integer) == SQLITE_OK;
    case SqlValue::Kind::Real:
      return sqlite3_bind_double(st, index, v.real) == SQLITE_OK;
    case SqlValue::Kind::Text: {
      const auto s = values.text(v);
      return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
  }
  return false;
}

Status check_values(std::string_view sql, const SqlValues& values) {
  // SQLite reads a text only up to a NUL byte; what follows would never run.
  if (sql.find('\0') != std::string_view::npos) return fail("SQL の文に使えない文字（NUL）が含まれています");
  if (!values.is_array()) return fail("SQL の値は配列で渡してください");
  if (!values.scalars_only()) return fail("SQL の値には数値・文字列・真偽値・null だけが使えます");
  auto highest = highest_numbered_parameter(sql);
  if (!highest) return highest.error();
  if (*highest != values.size())
    return fail("SQL のパラメータと値の数が合いません（文中は $" + std::to_string(*highest) + " まで、値は " +
                std::to_string(values.size()) + " 個）");
  return ok_status();
}

// Where the quoted text, bracketed name or comment starting at `i` ends (just
// past it); `i` itself when none starts there. Parameters inside them are
// not parameters.
size_t skip_quoted_or_comment(std::string_view sql, size_t i) {
  const size_t n = sql.size();
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(sql[k]) : 0; };
  const unsigned char c = at(i);
  if (c == '\'' || c == '"' || c == '`') {
    ++i;
    while (i < n) {
      if (at(i) == c) {
        if (at(i + 1) == c) {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    return i + 1;
  }
  if (c == '[') {
    while (i < n && at(i) != ']') ++i;
    return i + 1;
  }
  if (c == '-' && at(i + 1) == '-') {
    while (i < n && at(i) != '\n') ++i;
    return i;
  }
  if (c == '/' && at(i + 1) == '*') {
    i += 2;
    while (i < n && !(at(i) == '*' && at(i + 1) == '/')) ++i;
    return i + 2;
  }
  return i;
}

// Every "$" parameter of one statement's text where it stands, in order;
// its tokeniser's reading of "$" names is followed, Tcl-style "::" and
// "(…)" tails included. Nothing for texts with parameters of another kind.
std::optional<std::vector<std::string_view>> statement_parameter_tokens(std::string_view sql) {
  std::vector<std::string_view> tokens;
  const size_t n = sql.size();
  size_t i = 0;
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(sql[k]) : 0; };
  auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < n) {
    const unsigned char c = at(i);
    if (size_t past = skip_quoted_or_comment(sql, i); past != i) {
      i = past;
    } else if (ident_start(c)) {
      while (i < n && ident_char(at(i))) ++i;
    } else if (c >= '0' && c <= '9') {
      while (i < n && (ident_char(at(i)) || at(i) == '.')) ++i;
    } else if (c == '$') {
      size_t j = i + 1;
      bool named = false;
      while (j < n) {
        const unsigned char d = at(j);
        if (ident_char(d)) {
          named = true;
          ++j;
        } else if (d == '(' && named) {
          ++j;
          while (j < n && !space(at(j)) && at(j) != ')') ++j;
          if (at(j) != ')') return std::nullopt;
          ++j;
          break;
        } else if (d == ':' && at(j + 1) == ':') {
          j += 2;
        } else {
          break;
        }
      }
      if (!named) return std::nullopt;
      tokens.push_back(sql.substr(i, j - i));
      i = j;
    } else if (c == '?' || c == ':' || c == '@' || c == '#') {
      return std::nullopt;
    } else {
      ++i;
    }
  }
  return tokens;
}

// The distinct parameter names of one statement's text in order of first
// appearance, which is how SQLite numbers named parameters.
std::optional<std::vector<std::string_view>> statement_parameter_names(std::string_view sql) {
  auto tokens = statement_parameter_tokens(sql);
  if (!tokens) return std::nullopt;
  std::vector<std::string_view> names;
  std::unordered_set<std::string_view> seen;
  for (auto t : *tokens)
    if (seen.insert(t).second) names.push_back(t);
  return names;
}

// Whether the text up to and including the ";" at `semicolon` is a complete
// statement by SQLite's own judgement.
bool complete_through(std::string_view sql, size_t semicolon) {
  return sqlite3_complete(std::string(sql.substr(0, semicolon + 1)).c_str()) != 0;
}

// The tokens and states by which SQLite judges a text complete
// (sqlite3_complete): a ";" ends a statement, except inside the body of a
// CREATE [TEMP] TRIGGER, which ends only at "END ;". EXPLAIN may stand
// before either.
enum CompletionToken : unsigned char { kSemi, kSpace, kOther, kExplain, kCreate, kTemp, kTrigger, kEnd };
enum CompletionState : unsigned char {
  kNothingYet,  // only white space so far
  kComplete,    // just past a statement's ";"
  kInStatement,
  kAfterExplain,
  kAfterCreate,  // CREATE [TEMP]
  kInTrigger,
  kTriggerSemi,  // a ";" inside a trigger's body
  kTriggerEnd,   // "; END" inside a trigger's body
};
constexpr CompletionState kNextState[8][8] = {
    //                 ;          space         other         EXPLAIN       CREATE        TEMP          TRIGGER END
    /* nothing yet */ {kComplete, kNothingYet, kInStatement, kAfterExplain, kAfterCreate, kInStatement, kInStatement,
                       kInStatement},
    /* complete    */
    {kComplete, kComplete, kInStatement, kAfterExplain, kAfterCreate, kInStatement, kInStatement, kInStatement},
    /* statement   */
    {kComplete, kInStatement, kInStatement, kInStatement, kInStatement, kInStatement, kInStatement, kInStatement},
    /* EXPLAIN     */
    {kComplete, kAfterExplain, kAfterExplain, kInStatement, kAfterCreate, kInStatement, kInStatement, kInStatement},
    /* CREATE      */
    {kComplete, kAfterCreate, kInStatement, kInStatement, kInStatement, kAfterCreate, kInTrigger, kInStatement},
    /* trigger     */
    {kTriggerSemi, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger},
    /* trigger ;   */
    {kTriggerSemi, kTriggerSemi, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kTriggerEnd},
    /* trigger END */ {kComplete, kTriggerEnd, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger, kInTrigger},
};

CompletionToken keyword_token(std::string_view word) {
  auto is = [&](std::string_view k) {
    if (word.size() != k.size()) return false;
    for (size_t i = 0; i < k.size(); ++i)
      if ((word[i] | 0x20) != k[i]) return false;
    return true;
  };
  if (is("create")) return kCreate;
  if (is("trigger")) return kTrigger;
  if (is("temp") || is("temporary")) return kTemp;
  if (is("end")) return kEnd;
  if (is("explain")) return kExplain;
  return kOther;
}

}  // namespace

// One pass follows SQLite's judgement token by token, so a trigger of
// thousands of statements costs its length, not the square of it (asking
// SQLite at every ";" rereads the text so far each time). The ";" found is
// confirmed by SQLite itself; should the two ever differ, every later ";"
// is put to SQLite instead.
size_t statement_length(std::string_view sql) {
  const size_t n = sql.size();
  CompletionState state = kNothingYet;
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    CompletionToken token = kOther;
    if (size_t past = skip_quoted_or_comment(sql, i); past != i) {
      // A text, name or comment left open runs to the end: no later ";" ends anything.
      if (past > n) return n;
      token = c == '-' || c == '/' ? kSpace : kOther;
      i = past;
    } else if (c == ';') {
      token = kSemi;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      token = kSpace;
      ++i;
    } else if (ident_char(c)) {
      const size_t start = i;
      while (i < n && ident_char(static_cast<unsigned char>(sql[i]))) ++i;
      token = keyword_token(sql.substr(start, i - start));
    } else {
      ++i;
    }
    state = kNextState[state][token];
    if (token == kSemi && state == kComplete) {
      if (complete_through(sql, i - 1)) return i;
      for (; i < n;) {
        if (size_t past = skip_quoted_or_comment(sql, i); past != i) {
          i = past;
          continue;
        }
        if (sql[i] == ';' && complete_through(sql, i)) return i + 1;
        ++i;
      }
      return n;
    }
  }
  return n;
}

namespace {

// SQLite looks up every named parameter in its list of the names seen so
// far, while it parses and again while it writes the program, so a statement
// with hundreds of "$N" costs the square of their number (most of a
// restore's time went there). Only a bare "?" is numbered without a look-up.
// Such a statement is therefore handed to SQLite with each "$N" written as
// "?", and `numbers` keeps which N each one binds (a number used twice is
// bound twice). Statements with few parameters, and any text the rewriting
// does not parse exactly as one statement, take the ordinary way, so
// refusals keep SQLite's own wording.
constexpr size_t kRewriteFromParameters = 16;

struct RewrittenStatement {
  sqlite3_stmt* st = nullptr;
  size_t length = 0;              // of the original statement text
  std::vector<unsigned> numbers;  // the N of each "?" in order
  bool kept = false;              // the batch's cache owns `st`
};

// A restore's INSERTs of one table differ only in their numbers, so their
// rewritten texts repeat: each text is prepared once per batch and run again
// with new values. A few dozen texts cover every table; beyond that a
// statement is prepared for its one use, so a batch of all different
// statements holds no more than that.
class PreparedTexts {
 public:
  static constexpr size_t kMaxKept = 64;
  PreparedTexts() = default;
  PreparedTexts(const PreparedTexts&) = delete;
  PreparedTexts& operator=(const PreparedTexts&) = delete;
  ~PreparedTexts() {
    for (auto& [text, st] : kept_) sqlite3_finalize(st);
  }
  // The statement kept for `text`, reset for new values; null when none is.
  sqlite3_stmt* find(const std::string& text) {
    auto it = kept_.find(text);
    if (it == kept_.end()) return nullptr;
    sqlite3_reset(it->second);
    return it->second;
  }
  // Keeps `st` for `text` when there is room; whether it did.
  bool keep(std::string text, sqlite3_stmt* st) {
    if (kept_.size() >= kMaxKept) return false;
    kept_.emplace(std::move(text), st);
    return true;
  }

 private:
  std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

std::optional<RewrittenStatement> prepare_numbered(sqlite3* db, std::string_view rest, PreparedTexts& kept) {
  const size_t length = statement_length(rest);
  const std::string_view text = rest.substr(0, length);
  auto tokens = statement_parameter_tokens(text);
  if (!tokens || tokens->size() < kRewriteFromParameters) return std::nullopt;
  RewrittenStatement out;
  out.length = length;
  std::string rewritten;
  rewritten.reserve(text.size());
  out.numbers.reserve(tokens->size());
  size_t copied = 0;
  for (auto t : *tokens) {
    unsigned number = 0;
    const auto r = std::from_chars(t.data() + 1, t.data() + t.size(), number);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || number == 0) return std::nullopt;
    out.numbers.push_back(number);
    const size_t at = static_cast<size_t>(t.data() - text.data());
    rewritten.append(text.data() + copied, at - copied);
    rewritten += '?';
    copied = at + t.size();
  }
  rewritten.append(text.data() + copied, text.size() - copied);
  if ((out.st = kept.find(rewritten))) {
    out.kept = true;
    return out;
  }
  const char* next = nullptr;
  if (sqlite3_prepare_v2(db, rewritten.c_str(), static_cast<int>(rewritten.size()) + 1, &out.st, &next) != SQLITE_OK ||
      !out.st || sqlite3_bind_parameter_count(out.st) != static_cast<int>(out.numbers.size()) ||
      std::string_view(next ? next : "").find_first_not_of(" \t\r\n\f\v") != std::string_view::npos) {
    sqlite3_finalize(out.st);
    return std::nullopt;
  }
  out.kept = kept.keep(std::move(rewritten), out.st);
  return out;
}

// Runs every statement of `sql`; `on_row` sees each result row with the
// number of the statement it belongs to (0, 1 …). Answers the rows changed by
// the statements themselves (not by triggers or cascades).
Result<std::uint64_t> run_statements(sqlite3* db, const std::string& sql, const SqlValues& values,
                                     const std::function<void(sqlite3_stmt*, std::size_t)>& on_row) {
  std::uint64_t changed = 0;
  std::size_t statement = 0;
  // Lengths that include the string's terminator: SQLite then parses in
  // place instead of copying the rest of a long batch for every statement.
  const char* tail = sql.c_str();
  const char* end = tail + sql.size();
  PreparedTexts kept;
  while (tail < end) {
    sqlite3_stmt* st = nullptr;
    const char* start = tail;
    const char* next = nullptr;
    std::vector<unsigned> rebound;  // for a rewritten statement: the N of each "?"
    bool owned = true;              // finalized after its one run
    if (auto fast = prepare_numbered(db, std::string_view(tail, static_cast<size_t>(end - tail)), kept)) {
      st = fast->st;
      next = tail + fast->length;
      rebound = std::move(fast->numbers);
      owned = !fast->kept;
    } else if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail) + 1, &st, &next) != SQLITE_OK) {
      sqlite3_finalize(st);
      return fail(db_error(db));
    }
    // A statement that consumed nothing (SQLite stopped at a NUL) would be
    // prepared again forever.
    if (!st && (!next || next == start)) break;
    tail = next ? next : end;
    if (!st) continue;  // only white space or a comment was left
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(owned ? st : nullptr, sqlite3_finalize);
    const int count = sqlite3_bind_parameter_count(st);
    if (!rebound.empty()) {
      for (int i = 1; i <= count; ++i) {
        const unsigned n = rebound[static_cast<size_t>(i - 1)];
        if (n > values.size()) return fail("SQL のパラメータ $" + std::to_string(n) + " に値がありません");
        if (!bind_value(st, i, values, values[n - 1])) return fail(db_error(db));
      }
    } else {
      // SQLite finds a parameter's name by walking its list from the start, so
      // asking it for every name costs the square of their number, and a
      // restore's statements carry hundreds. The names come from the
      // statement's own text instead; SQLite is asked for the last one only, to
      // confirm that both read the text alike, and for each one otherwise.
      const auto names = statement_parameter_names(std::string_view(start, static_cast<size_t>(tail - start)));
      bool scanned = names && names->size() == static_cast<size_t>(count);
      if (scanned && count > 0) {
        const char* last = sqlite3_bind_parameter_name(st, count);
        scanned = last && names->back() == last;
      }
      for (int i = 1; i <= count; ++i) {
        std::string scanned_name;
        const char* name = nullptr;
        if (scanned) {
          scanned_name = (*names)[static_cast<size_t>(i - 1)];
          name = scanned_name.c_str();
        } else {
          name = sqlite3_bind_parameter_name(st, i);
        }
        // Only "$N" gets past the scan of the whole text.
        const unsigned n = name && name[0] == '$' ? static_cast<unsigned>(std::strtoul(name + 1, nullptr, 10)) : 0;
        if (n == 0 || n > values.size())
          return fail("SQL のパラメータ " + std::string(name ? name : "?") + " に値がありません");
        if (!bind_value(st, i, values, values[n - 1])) return fail(db_error(db));
      }
    }
    const auto before = sqlite3_total_changes64(db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (on_row) on_row(st, statement);
    }
    ++statement;
    if (rc != SQLITE_DONE) return fail(db_error(db));
    // A kept statement stays ready for its next use, not half-run.
    if (!owned) sqlite3_reset(st);
    if (sqlite3_total_changes64(db) != before) changed += static_cast<std::uint64_t>(sqlite3_changes64(db));
  }
  return changed;
}

ordered_json column_value(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(st, i);
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(st, i);
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, i));
      const int n = sqlite3_column_bytes(st, i);
      ordered_json arr = ordered_json::array();
      for (int k = 0; k < n; ++k) arr.push_back(bytes[k]);
      return arr;
    }
    default:
      return nullptr;
  }
}

// The JSON text of a string as nlohmann's compact dump writes it. Text that
// is not well-formed UTF-8 goes through nlohmann itself, so its replacement
// of the bad bytes stays exactly the same.
void append_json_text(std::string& out, std::string_view s) {
  if (!is_valid_utf8(s)) {
    out += ordered_json(std::string(s)).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return;
  }
  append_json_string(out, s);
}

template <typename T>
void append_integer(std::string& out, T v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Appends column i's value as the JSON text `column_value` would dump to.
void append_column_json(std::string& out, sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      append_integer(out, sqlite3_column_int64(st, i));
      return;
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(st, i);
      // Reals are rare in rows; nlohmann's own shortest form keeps the text identical.
      out += std::isfinite(d) ? ordered_json(d).dump() : "null";
      return;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      append_json_text(out, std::string_view(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
      return;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, i));
      const int n = sqlite3_column_bytes(st, i);
      out += '[';
      for (int k = 0; k < n; ++k) {
        if (k > 0) out += ',';
        append_integer(out, static_cast<unsigned>(bytes[k]));
      }
      out += ']';
      return;
    }
    default:
      out += "null";
  }
}

// The members of a statement's row objects, worked out once per statement:
// a name that stands twice (SELECT a.*, b.* over two tables with an "id")
// keeps the place of its first column and the value of its last, as an
// ordered object assigned column by column would.
struct RowLayout {
  struct Member {
    std::string key;  // the quoted name and the colon
    int column = 0;
  };
  std::vector<Member> members;
};

RowLayout row_layout(sqlite3_stmt* st) {
  RowLayout layout;
  std::vector<std::string> names;
  const int columns = sqlite3_column_count(st);
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(st, i);
    std::string n = name ? name : "";
    auto it = std::find(names.begin(), names.end(), n);
    if (it != names.end()) {
      layout.members[static_cast<size_t>(it - names.begin())].column = i;
      continue;
    }
    RowLayout::Member m;
    append_json_text(m.key, n);
    m.key += ':';
    m.column = i;
    layout.members.push_back(std::move(m));
    names.push_back(std::move(n));
  }
  return layout;
}

}  // namespace

Result<unsigned> highest_numbered_parameter(std::string_view sql) {
  unsigned highest = 0;
  const size_t n = sql.size();
  size_t i = 0;
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(sql[k]) : 0; };
  while (i < n) {
    const unsigned char c = at(i);
    if (size_t past = skip_quoted_or_comment(sql, i); past != i) {
      i = past;
    } else if (ident_start(c)) {
      while (i < n && ident_char(at(i))) ++i;
    } else if (c >= '0' && c <= '9') {
      while (i < n && (ident_char(at(i)) || at(i) == '.') && at(i) != '$') ++i;
    } else if (c == '$') {
      size_t j = i + 1;
      while (j < n && ident_char(at(j)) && at(j) != '$') ++j;
      const std::string_view name = sql.substr(i + 1, j - i - 1);
      if (!name.empty()) {
        bool digits = true;
        for (char d : name) digits = digits && d >= '0' && d <= '9';
        if (!digits) return fail("SQL では番号付きのパラメータ（$1, $2 …）だけが使えます: $" + std::string(name));
        if (name.size() > 8 || std::stoul(std::string(name)) == 0 || std::stoul(std::string(name)) > kMaxParameter)
          return fail("SQL のパラメータ番号が範囲外です: $" + std::string(name));
        highest = std::max(highest, static_cast<unsigned>(std::stoul(std::string(name))));
      }
      i = j == i + 1 ? i + 1 : j;
    } else if (c == '?' || ((c == ':' || c == '@' || c == '#') && ident_char(at(i + 1)))) {
      return fail("SQL では番号付きのパラメータ（$1, $2 …）だけが使えます");
    } else {
      ++i;
    }
  }
  return highest;
}

SqlitePool::SqlitePool(fs::path file, SqlPoolOptions options) : file_(std::move(file)), options_(options) {}

SqlitePool::~SqlitePool() {
  std::lock_guard lock(mu_);
  for (auto& c : idle_) close_connection(c);
  idle_.clear();
}

void SqlitePool::close_connection(Connection& c) {
  if (c.db) sqlite3_close_v2(c.db);
  c.db = nullptr;
}

Result<SqlitePool::Connection> SqlitePool::connect(bool create) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  // SQLite takes the name as UTF-8 on every system.
  if (sqlite3_open_v2(utf8_of_path(file_).c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string text = db ? db_error(db) : "out of memory";
    sqlite3_close_v2(db);
    return fail(text);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db, &refuse_other_databases, nullptr);
  sqlite3_busy_timeout(db, static_cast<int>(options_.busy_timeout.count()));
  char* err = nullptr;
  if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, &err) != SQLITE_OK) {
    std::string text = err ? err : db_error(db);
    sqlite3_free(err);
    sqlite3_close_v2(db);
    return fail(text);
  }
  const auto now = std::chrono::steady_clock::now();
  return Connection{db, now, now};
}

Result<std::shared_ptr<SqlitePool>> SqlitePool::open(const fs::path& file, SqlPoolOptions options) {
  std::error_code ec;
  const bool existed = fs::exists(file, ec);
  std::shared_ptr<SqlitePool> pool(new SqlitePool(file, options));
  auto first = pool->connect(!existed);
  if (!first) return first.error();
  if (!existed) {
    char* err = nullptr;
    if (sqlite3_exec(first->db, "PRAGMA journal_mode = WAL", nullptr, nullptr, &err) != SQLITE_OK) {
      std::string text = err ? err : db_error(first->db);
      sqlite3_free(err);
      close_connection(*first);
      return fail(text);
    }
  }
  std::lock_guard lock(pool->mu_);
  pool->open_ = 1;
  pool->idle_.push_back(*first);
  return pool;
}

Result<SqlitePool::Connection> SqlitePool::acquire() {
  std::unique_lock lock(mu_);
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  for (;;) {
    if (closed_) return fail("データベースは閉じられています: " + utf8_of_path(file_.filename()));
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < idle_.size();) {
      if (now - idle_[i].idle_since > options_.idle_timeout || now - idle_[i].created > options_.max_lifetime) {
        close_connection(idle_[i]);
        idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(i));
        --open_;
      } else {
        ++i;
      }
    }
    if (!idle_.empty()) {
      Connection c = idle_.back();
      idle_.pop_back();
      return c;
    }
    if (open_ < options_.max_connections) {
      ++open_;
      lock.unlock();
      auto c = connect(false);
      if (!c) {
        lock.lock();
        --open_;
        cv_.notify_one();
      }
      return c;
    }
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() && open_ >= options_.max_connections)
      return fail("データベースの接続がすべて使用中のまま時間切れになりました");
  }
}

void SqlitePool::release(Connection c, bool reusable) {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  if (!reusable || closed_ || now - c.created > options_.max_lifetime) {
    close_connection(c);
    --open_;
  } else {
    c.idle_since = now;
    idle_.push_back(c);
  }
  cv_.notify_one();
}

class SqlitePool::Lease {
 public:
  Lease(SqlitePool& pool, Connection c) : pool_(pool), c_(c) {}
  ~Lease() {
    // A transaction never outlives its call. A failed text may have left
    // one open (a batch that failed at COMMIT, say), and a text that began
    // one without ending it would have every later call that gets this
    // pooled connection write into it, unseen by others until some call
    // happened to end it. The caller's "ROLLBACK" may reach another
    // connection, so it ends here; a connection that cannot end it is
    // closed rather than pooled.
    roll_back_open_transaction();
    pool_.release(c_, sqlite3_get_autocommit(c_.db) != 0);
  }
  sqlite3* db() const { return c_.db; }
  // Whether the call left a transaction open; it is rolled back.
  bool roll_back_open_transaction() {
    if (sqlite3_get_autocommit(c_.db)) return false;
    sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
  }

 private:
  SqlitePool& pool_;
  Connection c_;
};

Result<ExecuteResult> SqlitePool::execute(const std::string& sql, const SqlValues& values) {
  if (auto s = check_values(sql, values); !s) return s.error();
  auto c = acquire();
  if (!c) return c.error();
  Lease lease(*this, *c);
  auto changed = run_statements(lease.db(), sql, values, nullptr);
  if (!changed) return changed.error();
  if (lease.roll_back_open_transaction()) return fail(std::string(kTransactionLeftOpen));
  return ExecuteResult{*changed, sqlite3_last_insert_rowid(lease.db())};
}

Result<ordered_json> SqlitePool::select(const std::string& sql, const SqlValues& values) {
  if (auto s = check_values(sql, values); !s) return s.error();
  auto c = acquire();
  if (!c) return c.error();
  Lease lease(*this, *c);
  ordered_json rows = ordered_json::array();
  auto done = run_statements(lease.db(), sql, values, [&rows](sqlite3_stmt* st, std::size_t) {
    ordered_json row = ordered_json::object();
    const int columns = sqlite3_column_count(st);
    for (int i = 0; i < columns; ++i) {
      const char* name = sqlite3_column_name(st, i);
      row[name ? name : ""] = column_value(st, i);
    }
    rows.push_back(std::move(row));
  });
  if (!done) return done.error();
  if (lease.roll_back_open_transaction()) return fail(std::string(kTransactionLeftOpen));
  return rows;
}

Result<std::string> SqlitePool::select_json(const std::string& sql, const SqlValues& values) {
  if (auto s = check_values(sql, values); !s) return s.error();
  auto c = acquire();
  if (!c) return c.error();
  Lease lease(*this, *c);
  std::string out = "[";
  RowLayout layout;
  std::size_t layout_of = static_cast<std::size_t>(-1);
  auto done = run_statements(lease.db(), sql, values, [&](sqlite3_stmt* st, std::size_t statement) {
    if (statement != layout_of) {
      layout = row_layout(st);
      layout_of = statement;
    }
    if (out.size() > 1) out += ',';
    out += '{';
    for (std::size_t k = 0; k < layout.members.size(); ++k) {
      if (k > 0) out += ',';
      out += layout.members[k].key;
      append_column_json(out, st, layout.members[k].column);
    }
    out += '}';
  });
  if (!done) return done.error();
  if (lease.roll_back_open_transaction()) return fail(std::string(kTransactionLeftOpen));
  out += ']';
  return out;
}

void SqlitePool::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  for (auto& c : idle_) {
    close_connection(c);
    --open_;
  }
  idle_.clear();
  cv_.notify_all();
}

unsigned SqlitePool::open_connections() const {
  std::lock_guard lock(mu_);
  return open_;
}

}  // namespace calverond::shell
