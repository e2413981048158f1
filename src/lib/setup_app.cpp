/*
 * Resolves the shared folder from an environment variable, adds it to the file-system scope and
 * registers the outcome, then sizes the main window if there is one.
 */
#include "lib/setup_app.h"

#include <memory>

#include "common/path_text.h"
#include "platform/folders.h"
#include "shared_dir.h"

namespace calverond::lib {

void setup_app(shell::AppHandle& app) {
  SharedDirState state = resolve_shared_dir(platform::env_text(kSharedDirVariable));
  if (state.path) {
    auto st = app.fs_scope().allow_directory(path_from_utf8(*state.path), true);
    if (!st) {
      // The message quotes the path, so it is built before the path is reset.
      state.error = "共通フォルダを許可範囲に足せませんでした（" + *state.path + "）: " + st.error();
      state.path.reset();
    }
  }
  app.states().manage(std::make_shared<SharedDirState>(std::move(state)));

  shell::Window* window = app.window("main");
  if (!window) return;
  (void)window->set_size(1200, 800);
  (void)window->center();
}

}  // namespace calverond::lib
