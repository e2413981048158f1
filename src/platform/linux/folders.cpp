/*
 * Works out the user's folders and the program's own from environment variables, the
 * user-dirs.dirs file, the password database and /proc. Each lookup prefers the explicit setting
 * and falls back to a fixed name below the home folder, so home_dir failing matters only once that
 * fallback is needed. Nothing is cached or created here, so a returned folder may not exist yet.
 */
#include "platform/folders.h"

#include "common/utf8.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace calverond::platform {
namespace fs = std::filesystem;

namespace {

// An XDG base variable counts only when it holds an absolute path.
std::optional<fs::path> xdg_var(const char* name) {
  auto v = env_text(name);
  if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
  return fs::path(*v);
}

// Reads XDG_<NAME>_DIR from user-dirs.dirs ("$HOME/..." or absolute).
std::optional<fs::path> user_dir(const char* key) {
  auto cfg = config_dir();
  auto home = home_dir();
  // Both are needed: the file lies in the config folder, and its values may be relative to the
  // home folder.
  if (!cfg || !home) return std::nullopt;
  std::ifstream in(*cfg / "user-dirs.dirs");
  std::string line;
  // The "=" keeps a longer key that begins with the same letters from matching.
  std::string prefix = std::string(key) + "=";
  // A file that cannot be opened ends the loop at once, which gives the fallback name.
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string v = line.substr(prefix.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // "$HOME/Docs" leaves "/Docs", and relative_path() makes it "Docs"; joined as an absolute path
    // it would replace the home folder instead of extending it.
    if (v.rfind("$HOME", 0) == 0) return *home / fs::path(v.substr(5)).relative_path();
    if (!v.empty() && v[0] == '/') return fs::path(v);
  }
  return std::nullopt;
}

Result<fs::path> user_dir_or(const char* key, const char* fallback) {
  if (auto d = user_dir(key)) return *d;
  auto home = home_dir();
  if (!home) return home;
  return *home / fallback;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  std::string s(v);
  // Text that is not valid UTF-8 is treated like an unset variable, so callers move on to their
  // fallback.
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

Result<fs::path> home_dir() {
  if (auto h = env_text("HOME"); h && !h->empty() && (*h)[0] == '/') return fs::path(*h);
  // Covers a process started without a usable HOME.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return fs::path(pw->pw_dir);
  return fail("ホームフォルダが分かりません");
}

Result<fs::path> data_dir() {
  if (auto d = xdg_var("XDG_DATA_HOME")) return *d;
  auto home = home_dir();
  if (!home) return home;
  return *home / ".local" / "share";
}

Result<fs::path> app_data_dir() {
  auto d = data_dir();
  if (!d) return d;
  return *d / kAppIdentifier;
}

Result<fs::path> config_dir() {
  if (auto d = xdg_var("XDG_CONFIG_HOME")) return *d;
  auto home = home_dir();
  if (!home) return home;
  return *home / ".config";
}

Result<fs::path> cache_dir() {
  if (auto d = xdg_var("XDG_CACHE_HOME")) return *d;
  auto home = home_dir();
  if (!home) return home;
  return *home / ".cache";
}

Result<fs::path> document_dir() { return user_dir_or("XDG_DOCUMENTS_DIR", "Documents"); }
Result<fs::path> desktop_dir() { return user_dir_or("XDG_DESKTOP_DIR", "Desktop"); }
Result<fs::path> download_dir() { return user_dir_or("XDG_DOWNLOAD_DIR", "Downloads"); }

Result<fs::path> resource_dir() {
  std::error_code ec;
  // The link names the running executable itself, whatever the working directory or the way it was
  // started.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message());
  return exe.parent_path();
}

fs::path temp_dir() {
  std::error_code ec;
  // Fails when the folder the environment names is not a directory, hence the fallback below.
  fs::path t = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : t;
}

}  // namespace calverond::platform
