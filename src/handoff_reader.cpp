#include "handoff_reader.h"

#include "common/path_text.h"
#include "common/utf8.h"

#include <algorithm>

#include "platform/dir_handle.h"

namespace calverond {

namespace {

namespace fs = std::filesystem;
using platform::DirHandle;
using platform::EntryType;
using platform::FileHandle;
using platform::OsFailureKind;

const char kRootOutside[] = "受け渡しフォルダが共有フォルダの外を指しています";
const char kBadName[] = "受け渡しの相対名が不正です";
const char kOutside[] = "受け渡しの外は読めません";
const char kNotPhoto[] = "写真ではありません";
const char kTooBig[] = "受け渡しのファイルが大きすぎます";
const char kRootUnreadable[] = "Pellumo の受け渡しを読めません: ";
const char kTooMany[] = "受け渡しが多すぎます（上限1000件）";
const char kListingTooBig[] = "受け渡しの一覧が大きすぎます";
const char kNotUtf8[] = "manifest.json が UTF-8 ではありません";
const char kNotImage[] = "JPEG／PNG だけを読めます";

// The name as text, each byte that is not part of well-formed UTF-8 shown
// as U+FFFD.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    if (next_code_point(s, i)) {
      out.append(s.substr(start, i - start));
    } else {
      out += "\xEF\xBF\xBD";
      i = start + 1;
    }
  }
  return out;
}

bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  return std::equal(s.begin(), s.end(), suffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

// The hand-off root, opened, or why not.
struct Root {
  enum class State {
    open,
    missing,     // no such folder: the listing is empty
    unreadable,  // it could not be opened for another reason
    refused,     // the shared folder's own error, or the root leads outside it
  };
  State state;
  DirHandle dir;
  std::string text;
};

// Opens the shared folder (links followed: it is the user's choice) and the
// root inside it. The root may itself be a link, but the folder it leads to
// must lie directly in the shared folder; that is checked on the opened
// handle, through the folder that really holds it.
Root open_handoff_root(const SharedDirState& shared, const Result<fs::path>& default_shared, DirHandle::Access access) {
  if (shared.error) return Root{Root::State::refused, {}, *shared.error};
  fs::path folder;
  if (shared.path) {
    folder = path_from_utf8(*shared.path);
  } else {
    if (!default_shared) return Root{Root::State::refused, {}, default_shared.error()};
    folder = *default_shared;
  }
  auto missing_or_unreadable = [](const platform::OsFailure& f) {
    bool missing = f.kind == OsFailureKind::not_found || f.kind == OsFailureKind::not_directory;
    return Root{missing ? Root::State::missing : Root::State::unreadable, {}, f.text};
  };
  auto shared_dir = DirHandle::open(folder, DirHandle::Access::walk);
  if (!shared_dir) return missing_or_unreadable(shared_dir.failure());
  auto root = shared_dir->open_dir(kHandoffRootName, access);
  if (!root) {
    // A root that is a file is there but unusable; only an absent one (or a
    // link to nothing) means there is nothing to list.
    if (root.failure().kind == OsFailureKind::not_found) return Root{Root::State::missing, {}, root.failure().text};
    return Root{Root::State::unreadable, {}, root.failure().text};
  }
  auto parent = root->open_parent();
  if (!parent) return Root{Root::State::refused, {}, parent.failure().text};
  if (!parent->same_folder(*shared_dir)) return Root{Root::State::refused, {}, kRootOutside};
  return Root{Root::State::open, std::move(*root), {}};
}

bool valid_folder_name(std::string_view name) { return is_valid_handoff_name(name) && name.front() != '.'; }

// Reads the file `file` of an opened hand-off folder, at most `limit` bytes.
// A link is refused as leading outside; only a regular file is read.
Result<std::vector<std::uint8_t>> read_file_bounded(const DirHandle& folder, std::string_view file,
                                                    std::uint64_t limit) {
  auto handle = folder.open_file_no_follow(file);
  if (!handle) return fail(handle.failure().kind == OsFailureKind::is_link ? kOutside : handle.failure().text);
  auto type = handle->type();
  if (!type) return fail(type.failure().text);
  if (*type != EntryType::regular) return fail(kNotPhoto);
  auto bytes = handle->read_at_most(limit + 1);
  if (!bytes) return fail(bytes.failure().text);
  if (bytes->size() > limit) return fail(kTooBig);
  return std::move(*bytes);
}

// Opens the hand-off folder `name` of the root without following a link.
Result<DirHandle> open_handoff_folder(const DirHandle& root, std::string_view name) {
  auto folder = root.open_dir_no_follow(name);
  if (!folder) return fail(folder.failure().kind == OsFailureKind::is_link ? kOutside : folder.failure().text);
  return std::move(*folder);
}

}  // namespace

bool is_valid_handoff_name(std::string_view name) {
  if (name.empty() || name.size() > kHandoffMaxNameBytes) return false;
  if (name.find("..") != std::string_view::npos) return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  for (size_t i = 0; i < name.size();) {
    auto cp = next_code_point(name, i);
    if (!cp) return false;
    if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return false;
    if (std::u32string_view(U"\\/:*?\"<>|").find(*cp) != std::u32string_view::npos) return false;
  }
  return true;
}

Result<std::vector<HandoffEntry>> pellumo_list_handoffs(const SharedDirState& shared,
                                                        const Result<fs::path>& default_shared) {
  Root root = open_handoff_root(shared, default_shared, DirHandle::Access::list);
  switch (root.state) {
    case Root::State::open:
      break;
    case Root::State::missing:
      return std::vector<HandoffEntry>{};
    case Root::State::unreadable:
      return fail(kRootUnreadable + root.text);
    case Root::State::refused:
      return fail(root.text);
  }
  auto names = root.dir.entry_names();
  if (!names) return fail(names.failure().text);

  std::vector<HandoffEntry> entries;
  std::uint64_t total = 0;
  for (const std::string& name : *names) {
    if (name.front() == '.') continue;
    // Only real folders count; a link to a folder is not one.
    auto type = root.dir.entry_type(name, false);
    if (!type) {
      if (type.failure().kind == OsFailureKind::not_found) continue;  // removed meanwhile
      return fail(type.failure().text);
    }
    if (*type != EntryType::directory) continue;
    auto folder = root.dir.open_dir_no_follow(name);
    if (!folder) continue;  // replaced or removed since it was looked at
    // A folder whose manifest is not written yet is not listed, and does
    // not count toward the limit.
    if (!folder->entry_type(kHandoffManifestName, true)) continue;
    if (entries.size() == kHandoffMaxFolders) return fail(kTooMany);

    HandoffEntry entry;
    entry.folder = lossy_utf8(name);
    if (!valid_folder_name(name)) {
      entry.error = kBadName;
    } else if (auto bytes = read_file_bounded(*folder, kHandoffManifestName, kHandoffMaxManifestBytes); !bytes) {
      entry.error = bytes.error();
    } else {
      std::string text(bytes->begin(), bytes->end());
      if (!is_valid_utf8(text)) {
        entry.error = kNotUtf8;
      } else {
        total += text.size();
        if (total > kHandoffMaxListingBytes) return fail(kListingTooBig);
        entry.manifest = std::move(text);
      }
    }
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HandoffEntry& a, const HandoffEntry& b) { return a.folder > b.folder; });
  return entries;
}

Result<std::vector<std::uint8_t>> pellumo_read_file(const SharedDirState& shared,
                                                    const Result<fs::path>& default_shared, std::string_view folder,
                                                    std::string_view file) {
  if (!ends_with_ci(file, ".jpg") && !ends_with_ci(file, ".jpeg") && !ends_with_ci(file, ".png"))
    return fail(kNotImage);
  // The shared folder's own error comes first; the name rule comes before
  // the folders are opened, so a bad name gets its own text whatever the
  // disk holds (no hand-off folder at all included).
  if (shared.error) return fail(*shared.error);
  if (!shared.path && !default_shared) return fail(default_shared.error());
  if (!valid_folder_name(folder) || !is_valid_handoff_name(file)) return fail(kBadName);
  Root root = open_handoff_root(shared, default_shared, DirHandle::Access::walk);
  if (root.state != Root::State::open) return fail(root.text);
  auto dir = open_handoff_folder(root.dir, folder);
  if (!dir) return Error{dir.error()};
  return read_file_bounded(*dir, file, kHandoffMaxPhotoBytes);
}

}  // namespace calverond
