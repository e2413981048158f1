/*
 * Shows file choosers and message boxes without blocking the caller. Each method builds its
 * dialog, moves `done` to the heap, connects a response handler and returns; the answer comes
 * later from the GTK main loop. The handler takes the heap callback over, copies the choice out,
 * lets go of the dialog and calls back last. A cancelled or closed dialog still calls back, with
 * an empty choice or with false.
 */
#include "shell/gtk/dialogs_gtk.h"

#include <cctype>
#include <memory>
#include <utility>

namespace calverond::shell {

namespace fs = std::filesystem;

namespace {

// GTK 3 patterns match letter case exactly; "pdf" becomes "*.[pP][dD][fF]".
std::string any_case_pattern(const std::string& extension) {
  std::string p = "*.";
  // The bytes are taken as unsigned because std::isalpha and its kin accept no negative values,
  // which a plain char may give for UTF-8 text.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      p += '[';
      p += static_cast<char>(std::tolower(c));
      p += static_cast<char>(std::toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[') {
      // A one-character list makes a wildcard literal: "a*" becomes "*.[aA][*]".
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // The wildcard entry has to skip any_case_pattern, which would turn "*" into "*.[*]" and so
      // show just the names that end in ".*".
      if (ext == "*" || ext.empty())
        gtk_file_filter_add_pattern(filter, "*");
      else
        gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Opens the chooser at `default_path`: a folder opens there; for a file path
// its folder opens and, when saving, its name is proposed.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path, bool saving) {
  if (!default_path || default_path->empty()) return;
  const fs::path p(*default_path);
  std::error_code ec;
  // With the error code, a path that is missing or cannot be read counts as no folder instead of
  // throwing.
  if (fs::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  // A relative path sets no folder, but its name is still proposed when saving. "/home/u/a.pdf"
  // opens "/home/u" and proposes "a.pdf"; plain "a.pdf" does just the latter.
  if (p.has_parent_path() && p.is_absolute()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

std::vector<fs::path> chosen_files(GtkFileChooser* chooser) {
  std::vector<fs::path> out;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next) {
    out.emplace_back(static_cast<const char*>(n->data));
    // GTK hands over both the list and its strings: each name is freed once copied, the list nodes
    // after the loop.
    g_free(n->data);
  }
  g_slist_free(names);
  return out;
}

}  // namespace

void GtkDialogs::open(const OpenDialogOptions& options, std::function<void(Picked)> done) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title =
      options.title.empty() ? (options.directory ? "フォルダを選択" : "ファイルを選択") : options.title.c_str();
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent_, action, "選択(_O)", "キャンセル(_C)");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // The choice is read back as file names, which a remote location may not have.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!options.directory) add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, false);

  // A C signal carries one plain pointer, so the callback moves to the heap; the response handler
  // deletes it.
  auto* pending = new std::function<void(Picked)>(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(Picked)>> cb(static_cast<std::function<void(Picked)>*>(data));
                     Picked picked;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       auto files = chosen_files(GTK_FILE_CHOOSER(dialog));
                       // An accepted dialog that yields no file name is reported like a cancelled
                       // one.
                       if (!files.empty()) picked = std::move(files);
                     }
                     // This drops the reference that gtk_file_chooser_native_new gave to open().
                     // The names have been copied by now, so the callback does not depend on the
                     // dialog.
                     g_object_unref(dialog);
                     (*cb)(std::move(picked));
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkDialogs::save(const SaveDialogOptions& options, std::function<void(std::optional<fs::path>)> done) {
  const char* title = options.title.empty() ? "保存先を選択" : options.title.c_str();
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title, parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "保存(_S)", "キャンセル(_C)");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // The chooser itself asks before an existing file is picked, so `done` gets a path the user has
  // already agreed to replace.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, true);

  using Callback = std::function<void(std::optional<fs::path>)>;
  auto* pending = new Callback(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<Callback> cb(static_cast<Callback*>(data));
                     std::optional<fs::path> chosen;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // The name is null when the choice has no local path, and `chosen` then
                       // stays empty as after a cancel.
                       if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         chosen = fs::path(name);
                         g_free(name);
                       }
                     }
                     g_object_unref(dialog);
                     (*cb)(std::move(chosen));
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkDialogs::message(const std::string& title, const std::string& text, bool ask, std::function<void(bool)> done) {
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  // The text goes through "%s", so a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent_, flags, ask ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             ask ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", text.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  using Callback = std::function<void(bool)>;
  auto* pending = new Callback(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     std::unique_ptr<Callback> cb(static_cast<Callback*>(data));
                     // A message dialog is a top-level window that GTK itself holds, so it is
                     // destroyed, not unreferenced as the native choosers are. Closing it by its
                     // window button gives another response than OK, so `done` gets false even for
                     // a plain notice.
                     gtk_widget_destroy(GTK_WIDGET(d));
                     (*cb)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                   }),
                   pending);
  gtk_widget_show(dialog);
}

}  // namespace calverond::shell
