/*
 * Checks the arguments of a dialog call, shows the dialog through the application's provider and
 * answers from the callback once the user has decided. Pickers read their settings through
 * common_options, admit the chosen paths to the run-time scope and only then send them back, so a
 * path is usable as soon as the interface receives it. Message boxes skip both steps and answer
 * with a boolean. Argument errors are answered at once, before a dialog appears.
 */
#include "shell/plugins/dialog_plugin.h"

#include "common/path_text.h"
#include "shell/app.h"
#include "shell/plugins/plugin_args.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using plugin_args::json;

namespace {

// A missing or null "filters" means no filters, while a value of the wrong type fails the whole
// call instead of being skipped.
Result<std::vector<FileFilter>> filters_of(const json& options, std::string_view command) {
  std::vector<FileFilter> out;
  auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return out;
  if (!it->is_array()) return fail(plugin_args::invalid_args("filters", command, "invalid type: expected an array"));
  for (const auto& f : *it) {
    if (!f.is_object()) return fail(plugin_args::invalid_args("filters", command, "invalid type: expected an object"));
    FileFilter filter;
    auto name = plugin_args::optional_string(f, "name", command);
    if (!name) return name.error();
    filter.name = name->value_or("");
    // A filter without extensions is kept, with an empty list.
    if (auto e = f.find("extensions"); e != f.end() && !e->is_null()) {
      if (!e->is_array())
        return fail(plugin_args::invalid_args("extensions", command, "invalid type: expected an array"));
      for (const auto& ext : *e) {
        if (!ext.is_string())
          return fail(plugin_args::invalid_args("extensions", command, "invalid type: expected a string"));
        filter.extensions.push_back(ext.get<std::string>());
      }
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// The options object: {"options": {...}}, or the keys at the top level.
Result<json> options_of(const json& args, std::string_view command) {
  // Once "options" is present, keys beside it at the top level are ignored.
  if (args.contains("options")) return plugin_args::optional_object(args, "options", command);
  return args;
}

// Fills the outputs one after another, so after a failure some are already set and the caller has
// to drop them all.
Status common_options(const json& o, std::string_view command, std::string& title,
                      std::optional<std::string>& default_path, std::vector<FileFilter>& filters) {
  auto t = plugin_args::optional_string(o, "title", command);
  if (!t) return t.error();
  title = t->value_or("");
  auto d = plugin_args::optional_string(o, "defaultPath", command);
  if (!d) return d.error();
  default_path = *d;
  auto f = filters_of(o, command);
  if (!f) return f.error();
  filters = std::move(*f);
  return ok_status();
}

std::string path_text(const fs::path& p) { return utf8_of_path(p); }

void open_dialog(PluginCall& call, const json& o) {
  // The callback keeps its own copy of this handle, because it may run after the call object is
  // gone.
  auto responder = call.ipc.responder;
  OpenDialogOptions opts;
  if (auto s = common_options(o, call.command, opts.title, opts.default_path, opts.filters); !s)
    return plugin_args::reject(*responder, s.error());
  // Pairs each key with the field it fills; an absent key leaves the field false.
  for (auto [key, field] : {std::pair{"directory", &opts.directory}, std::pair{"multiple", &opts.multiple},
                            std::pair{"recursive", &opts.recursive}}) {
    auto b = plugin_args::optional_bool(o, key, call.command, false);
    if (!b) return plugin_args::reject(*responder, b.error());
    *field = *b;
  }
  RuntimeScope& scope = call.app.fs_scope();
  // The options are captured by value because the callback still needs directory, recursive and
  // multiple after this function has returned. The scope is captured by reference and has to
  // outlive the open dialog.
  call.app.dialogs().open(opts, [responder, &scope, opts](Picked picked) {
    // A cancelled dialog is answered with null and admits nothing.
    if (!picked) return responder->ok_json("null");
    json answer = json::array();
    for (const auto& p : *picked) {
      // A pick is reachable for the rest of the run: a folder with its
      // contents (everything below it for a recursive pick), a file alone.
      Status admitted = opts.directory ? scope.allow_directory(p, opts.recursive) : scope.allow_file(p);
      if (!admitted) return plugin_args::reject(*responder, "選んだ場所を使えません（" + admitted.error() + "）");
      answer.push_back(path_text(p));
    }
    // A single pick is answered as a bare string and a multiple pick as an array, even when it
    // holds one path. An empty pick gives null in the first case and [] in the second.
    if (!opts.multiple) {
      if (answer.empty()) return responder->ok_json("null");
      return responder->ok_json(plugin_args::dump(answer[0]));
    }
    responder->ok_json(plugin_args::dump(answer));
  });
}

void save_dialog(PluginCall& call, const json& o) {
  auto responder = call.ipc.responder;
  SaveDialogOptions opts;
  if (auto s = common_options(o, call.command, opts.title, opts.default_path, opts.filters); !s)
    return plugin_args::reject(*responder, s.error());
  RuntimeScope& scope = call.app.fs_scope();
  call.app.dialogs().save(opts, [responder, &scope](std::optional<fs::path> chosen) {
    if (!chosen) return responder->ok_json("null");
    // The chosen file is admitted alone, not its folder, so files beside it gain no access from
    // this pick.
    if (auto s = scope.allow_file(*chosen); !s)
      return plugin_args::reject(*responder, "選んだ場所を使えません（" + s.error() + "）");
    responder->ok_json(plugin_args::dump(json(path_text(*chosen))));
  });
}

void message_dialog(PluginCall& call, const json& args) {
  auto responder = call.ipc.responder;
  auto text = plugin_args::required_string(args, "message", call.command);
  if (!text) return plugin_args::reject(*responder, text.error());
  auto title = plugin_args::optional_string(args, "title", call.command);
  if (!title) return plugin_args::reject(*responder, title.error());
  // True for "ask" and "confirm", which need a decision from the user; all three commands still
  // get a boolean answer.
  const bool ask = call.command != "message";
  call.app.dialogs().message(title->value_or(""), *text, ask,
                             [responder](bool confirmed) { responder->ok_json(confirmed ? "true" : "false"); });
}

}  // namespace

bool DialogPlugin::handle(PluginCall& call) {
  const std::string& c = call.command;
  // An unknown command leaves before the payload is parsed, so the responder is still unused when
  // the shell reports it.
  if (c != "open" && c != "save" && c != "ask" && c != "confirm" && c != "message") return false;
  auto args = plugin_args::parse_object(call.ipc.payload, c);
  if (!args) {
    plugin_args::reject(*call.ipc.responder, args.error());
    return true;
  }
  // Message boxes branch off before options_of, since their text and title are read from the top
  // level of the arguments.
  if (c == "ask" || c == "confirm" || c == "message") {
    message_dialog(call, *args);
    return true;
  }
  auto options = options_of(*args, c);
  if (!options) {
    plugin_args::reject(*call.ipc.responder, options.error());
    return true;
  }
  if (c == "open")
    open_dialog(call, *options);
  else
    save_dialog(call, *options);
  return true;
}

}  // namespace calverond::shell
