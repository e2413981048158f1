/*
 * Carries out file-system commands on a blocking worker, so that slow disks do not hold up the
 * calling thread. FsPlugin::handle gathers the arguments into a Job, which FsWork then runs: each
 * command first passes its paths through scoped, which checks them against the grants and the
 * run-time scope, and only then touches the disk. Results and failures both go back through the
 * responder. The run-time scope and the path variables are shared by reference and have to outlive
 * the workers.
 */
#include "shell/plugins/fs_plugin.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os_error.h"
#include "platform/path_rules.h"
#include "shell/app.h"
#include "shell/fs_scope.h"
#include "shell/plugins/plugin_args.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using plugin_args::json;

namespace {

// The operating system's text with its number, as the interface's error
// advice expects ("No such file or directory (os error 2)").
std::string os_error(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return std::string(what) + " " + platform::path_text(path) + ": " + platform::os_error_text(ec);
}

// Has to be read straight after the failed stream operation, because a later library call may
// overwrite errno.
std::error_code last_errno() { return std::error_code(errno, std::generic_category()); }

// Decodes "%XX" escapes of the write path header. Malformed escapes fail.
Result<std::string> url_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Only "%" is special: a "+" stays a plus sign. For "%E3", hi is 14 and lo is 3, which gives the
  // byte 14 * 16 + 3 = 227, and the index skips the two digits.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // The bounds are tested before each digit is read, so a text that ends in "%4" leaves lo at -1
    // and fails.
    const int hi = i + 1 < s.size() ? hex(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hex(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return fail("パスの URL エンコードが壊れています");
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Everything a worker needs after the call object is gone. The arguments and the body are owned
// here; the scopes are only pointers, so the objects behind them have to outlive the job.
struct Job {
  std::string command;
  json args;
  std::vector<std::uint8_t> body;  // write_file
  std::vector<const CommandScope*> scopes;
};

class FsWork {
 public:
  FsWork(Job job, RuntimeScope& runtime, const PathVariables& variables)
      : job_(std::move(job)), runtime_(runtime), variables_(variables) {}

  // Answers through `responder`; every failure is one text.
  void run(Responder& r) {
    // A command that matches none of these returns without an answer, so this list and known()
    // have to be changed together.
    const std::string& c = job_.command;
    if (c == "exists") return exists(r);
    if (c == "mkdir") return mkdir(r);
    if (c == "read_dir") return read_dir(r);
    if (c == "read_file") return read_file(r);
    if (c == "read_text_file") return read_text_file(r);
    if (c == "stat") return stat(r);
    if (c == "write_file") return write_file(r);
    if (c == "write_text_file") return write_text_file(r);
    if (c == "rename") return rename(r);
    if (c == "remove") return remove(r);
  }

 private:
  Result<json> options() { return plugin_args::optional_object(job_.args, "options", job_.command); }

  Result<std::optional<std::string>> base_dir(const json& opts) {
    return plugin_args::optional_string(opts, "baseDir", job_.command);
  }

  // The scoped path of argument `key`; removing and renaming act on a link
  // itself.
  Result<fs::path> scoped(std::string_view key) {
    auto path = plugin_args::required_string(job_.args, key, job_.command);
    if (!path) return path.error();
    auto opts = options();
    if (!opts) return opts.error();
    auto base = base_dir(*opts);
    if (!base) return base.error();
    std::optional<std::string_view> b;
    // This view points into the string held by base, which therefore has to stay alive until the
    // check below has returned.
    if (*base) b = **base;
    const bool own_link = job_.command == "remove" || job_.command == "rename";
    return check_scoped_path(*path, b, job_.scopes, runtime_, variables_, own_link);
  }

  static void ok_null(Responder& r) { r.ok_json("null"); }

  void exists(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    std::error_code ec;
    const bool there = fs::exists(*p, ec);
    // A missing entry, or a plain file where a parent folder was expected, is the answer false and
    // not a failure.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      return plugin_args::reject(r, os_error("failed to check existence of", *p, ec));
    r.ok_json(there ? "true" : "false");
  }

  void mkdir(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    // The result is used unchecked here because scoped has already read the same options and would
    // have returned their error. Moving this above scoped would lose that guarantee; the other
    // commands that read options rely on the same order.
    auto opts = options();
    auto recursive = plugin_args::optional_bool(*opts, "recursive", job_.command, false);
    if (!recursive) return plugin_args::reject(r, recursive.error());
    std::error_code ec;
    // A recursive call accepts a folder that already exists. A plain one does not:
    // create_directory then returns false without an error, so the error is supplied here.
    if (*recursive) {
      fs::create_directories(*p, ec);
    } else if (!fs::create_directory(*p, ec) && !ec) {
      ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) return plugin_args::reject(r, os_error("failed to create directory", *p, ec));
    ok_null(r);
  }

  void read_dir(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    std::error_code ec;
    fs::directory_iterator it(*p, ec);
    if (ec) return plugin_args::reject(r, os_error("failed to read directory", *p, ec));
    json entries = json::array();
    // A failed increment sets ec and turns the iterator into the end iterator, so the loop simply
    // stops. The check after the loop is what keeps a partial listing from being sent as a
    // complete one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = platform::path_text(it->path().filename());
      if (check_path_text(name).ok() == false) continue;  // a name the interface could not send back
      // A separate error code, so that one unreadable entry does not spoil the loop's own. Such an
      // entry is still listed, with all three flags false.
      std::error_code sec;
      const fs::file_status st = it->symlink_status(sec);
      // Where the library takes a link for what it points to (a junction on
      // Windows looks like a folder), the system is asked; only folders can
      // be such links.
      const bool link = st.type() == fs::file_type::symlink ||
                        (st.type() == fs::file_type::directory && platform::is_link(it->path()));
      entries.push_back({{"name", name},
                         {"isDirectory", !link && st.type() == fs::file_type::directory},
                         {"isFile", !link && st.type() == fs::file_type::regular},
                         {"isSymlink", link}});
    }
    if (ec) return plugin_args::reject(r, os_error("failed to read directory", *p, ec));
    r.ok_json(plugin_args::dump(entries));
  }

  Result<std::string> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return fail(os_error("failed to open file at path", p, last_errno()));
    std::error_code ec;
    // Some systems let a folder be opened for reading, so success of the open above does not yet
    // prove that this is a file.
    if (fs::is_directory(p, ec))
      return fail(os_error("failed to read file at path", p, std::make_error_code(std::errc::is_a_directory)));
    // The extra parentheses around the first argument keep this line from being parsed as a
    // function declaration.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(os_error("failed to read file at path", p, last_errno()));
    return data;
  }

  void read_file(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    auto data = slurp(*p);
    if (!data) return plugin_args::reject(r, data.error());
    // Sent as raw bytes, whereas read_text_file wraps the same data in a JSON string.
    r.ok_bytes(std::vector<std::uint8_t>(data->begin(), data->end()));
  }

  void read_text_file(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    auto data = slurp(*p);
    if (!data) return plugin_args::reject(r, data.error());
    r.ok_json(plugin_args::dump(json(std::move(*data))));
  }

  void stat(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    std::error_code ec;
    const fs::file_status st = fs::status(*p, ec);
    if (ec) return plugin_args::reject(r, os_error("failed to get metadata of", *p, ec));
    // Asked separately because fs::status looks through links. Unlike in read_dir, a link does not
    // clear isFile or isDirectory, so the flags are independent of each other.
    const bool link = platform::is_link(*p);
    // Only a regular file has its size asked for; everything else reports 0, since file_size is
    // not defined for folders.
    std::uint64_t size = 0;
    if (st.type() == fs::file_type::regular) {
      size = fs::file_size(*p, ec);
      if (ec) return plugin_args::reject(r, os_error("failed to get metadata of", *p, ec));
    }
    // An unavailable time is not a failure: mtime stays null and the rest is still answered.
    // Otherwise it is in whole milliseconds since the Unix epoch, cut off and not rounded, so
    // 1.9996 seconds gives 1999.
    json mtime = nullptr;
    const auto written = fs::last_write_time(*p, ec);
    if (!ec) {
      const auto sys = std::chrono::file_clock::to_sys(written);
      mtime = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
    }
    json info = {{"size", size},
                 {"isFile", st.type() == fs::file_type::regular},
                 {"isDirectory", st.type() == fs::file_type::directory},
                 {"isSymlink", link},
                 {"mtime", mtime}};
    r.ok_json(plugin_args::dump(info));
  }

  Status write_bytes(const fs::path& p, std::string_view data, bool append, bool create) {
    std::error_code ec;
    // Opening an output stream would create the file, so a caller that forbids creation has to be
    // stopped before the open. With create set, an existing file is accepted as well.
    if (!create && !fs::exists(p, ec))
      return fail(
          os_error("failed to open file at path", p, std::make_error_code(std::errc::no_such_file_or_directory)));
    if (fs::is_directory(p, ec))
      return fail(os_error("failed to open file at path", p, std::make_error_code(std::errc::is_a_directory)));
    // Binary mode keeps line ends as they were sent. Without append, the old content is gone as
    // soon as the open succeeds, even if the write then fails.
    std::ofstream out(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) return fail(os_error("failed to open file at path", p, last_errno()));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Pushes the buffered data out while errors can still be reported; otherwise a full disk might
    // show only when the stream is destroyed, after success was answered.
    out.flush();
    if (!out) return fail(os_error("failed to write file at path", p, last_errno()));
    return ok_status();
  }

  void write_file(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    auto opts = options();
    auto append = plugin_args::optional_bool(*opts, "append", job_.command, false);
    if (!append) return plugin_args::reject(r, append.error());
    // Creation is allowed unless the caller turns it off, while appending has to be asked for.
    auto create = plugin_args::optional_bool(*opts, "create", job_.command, true);
    if (!create) return plugin_args::reject(r, create.error());
    // A view over the job's own body, which spares a copy; it is valid because job_ lives as long
    // as this object.
    const std::string_view data(reinterpret_cast<const char*>(job_.body.data()), job_.body.size());
    if (auto s = write_bytes(*p, data, *append, *create); !s) return plugin_args::reject(r, s.error());
    ok_null(r);
  }

  void write_text_file(Responder& r) {
    auto data = plugin_args::required_string(job_.args, "data", job_.command);
    if (!data) return plugin_args::reject(r, data.error());
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    auto opts = options();
    auto append = plugin_args::optional_bool(*opts, "append", job_.command, false);
    if (!append) return plugin_args::reject(r, append.error());
    auto create = plugin_args::optional_bool(*opts, "create", job_.command, true);
    if (!create) return plugin_args::reject(r, create.error());
    if (auto s = write_bytes(*p, *data, *append, *create); !s) return plugin_args::reject(r, s.error());
    ok_null(r);
  }

  void rename(Responder& r) {
    auto from = scoped("oldPath");
    if (!from) return plugin_args::reject(r, from.error());
    // Both paths are checked before anything moves, and the same baseDir applies to both. A file
    // already at the new path is replaced.
    auto to = scoped("newPath");
    if (!to) return plugin_args::reject(r, to.error());
    std::error_code ec;
    fs::rename(*from, *to, ec);
    if (ec) return plugin_args::reject(r, os_error("failed to rename", *from, ec));
    ok_null(r);
  }

  void remove(Responder& r) {
    auto p = scoped("path");
    if (!p) return plugin_args::reject(r, p.error());
    auto opts = options();
    auto recursive = plugin_args::optional_bool(*opts, "recursive", job_.command, false);
    if (!recursive) return plugin_args::reject(r, recursive.error());
    std::error_code ec;
    if (*recursive) {
      // Removing nothing without an error means that the path was absent, which is reported as a
      // failure in both branches. Without "recursive", a folder that still has contents is refused
      // by fs::remove.
      if (platform::remove_tree(*p, ec) == 0 && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (!fs::remove(*p, ec) && !ec) {
      ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (ec) return plugin_args::reject(r, os_error("failed to remove", *p, ec));
    ok_null(r);
  }

  Job job_;
  RuntimeScope& runtime_;
  const PathVariables& variables_;
};

// Decides which commands the plugin takes on; a name accepted here needs its branch in
// FsWork::run.
bool known(std::string_view c) {
  for (std::string_view k : {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "stat", "write_file",
                             "write_text_file", "rename", "remove"})
    if (k == c) return true;
  return false;
}

// write_file carries its path (and optional options) URL-encoded in headers
// and the bytes as the body.
Result<json> write_file_args(const IpcCall& ipc) {
  auto header = ipc.headers.find("path");
  if (header == ipc.headers.end())
    return fail(plugin_args::invalid_args("path", "write_file", "missing header `path`"));
  auto path = url_decode(header->second);
  if (!path) return path.error();
  // Builds the same shape that the other commands receive as their body, so scoped and options
  // read it without a special case.
  json args = {{"path", *path}};
  if (auto o = ipc.headers.find("options"); o != ipc.headers.end()) {
    auto text = url_decode(o->second);
    if (!text) return text.error();
    // This text comes from a header and does not pass through parse_object, so raw NUL characters
    // and deep nesting are refused here, before the parser sees it.
    if (plugin_args::has_raw_nul(*text) || plugin_args::nesting_exceeds(*text, plugin_args::kMaxNesting))
      return fail(plugin_args::invalid_args("options", "write_file", "expected a JSON object"));
    // With exceptions turned off, broken JSON gives a discarded value, which the next test
    // catches. A literal null is accepted like an object.
    json opts = json::parse(*text, nullptr, false);
    if (opts.is_discarded() || !(opts.is_object() || opts.is_null()))
      return fail(plugin_args::invalid_args("options", "write_file", "expected a JSON object"));
    args["options"] = std::move(opts);
  }
  return args;
}

}  // namespace

bool FsPlugin::handle(PluginCall& call) {
  if (!known(call.command)) return false;
  auto responder = call.ipc.responder;
  Job job;
  job.command = call.command;
  job.scopes = call.scopes;
  if (call.command == "write_file") {
    auto args = write_file_args(call.ipc);
    if (!args) {
      plugin_args::reject(*responder, args.error());
      return true;
    }
    job.args = std::move(*args);
    // A JSON payload is written as its text, unparsed: the body {"a":1} becomes a file of 7 bytes.
    if (call.ipc.payload.kind == Payload::Kind::Bytes) {
      job.body = std::move(call.ipc.payload.bytes);
    } else {
      job.body.assign(call.ipc.payload.json.begin(), call.ipc.payload.json.end());
    }
  } else {
    auto args = plugin_args::parse_object(call.ipc.payload, call.command);
    if (!args) {
      plugin_args::reject(*responder, args.error());
      return true;
    }
    job.args = std::move(*args);
  }
  RuntimeScope& runtime = call.app.fs_scope();
  const PathVariables& variables = variables_;
  // The worker may start after handle has returned, so it captures no reference to the call. The
  // lambda is mutable so that the job can be moved out of it and not copied.
  call.app.runtime().spawn_blocking([job = std::move(job), &runtime, &variables, responder]() mutable {
    // An exception from the work, such as a failed allocation, is turned into a rejection, so the
    // caller is not left waiting for an answer.
    try {
      FsWork(std::move(job), runtime, variables).run(*responder);
    } catch (const std::exception& e) {
      plugin_args::reject(*responder, std::string("ファイル操作に失敗しました（") + e.what() + "）");
    }
  });
  // True only says that the command was taken on; the answer may still be on its way from the
  // worker.
  return true;
}

}  // namespace calverond::shell
