#include "platform/shared_library.h"

#include <windows.h>

#include <filesystem>

#include "common/path_text.h"
#include "platform/folders.h"
#include "platform/windows/wide.h"

namespace calverond::platform {

namespace {

namespace fs = std::filesystem;

// A DLL holds at least its MS-DOS and PE headers, and none that we load
// comes near a gigabyte.
constexpr long long kMinLibraryBytes = 64;
constexpr long long kMaxLibraryBytes = 1LL << 30;

// The file a bare name stands for: the executable's own folder, never the
// DLL search path (the current folder, PATH and the system folders could
// hold a planted copy).
Result<fs::path> library_path(const std::string& file) {
  if (file.find_first_of("\\/") != std::string::npos) return path_from_utf8(file);
  auto own = resource_dir();
  if (!own) return own.error();
  return *own / path_from_utf8(file);
}

// The candidate is opened first, without following a link, and must be a
// regular file of a library's size; anything else fails the load before
// the loader sees it.
Status check_candidate(const fs::path& path) {
  const std::string shown = utf8_of_path(path);
  windows::UniqueHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      return fail(shown + ": cannot open shared object file: " + windows::win_error_text(err));
    return fail(shown + ": " + windows::win_error_text(err));
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      !::GetFileInformationByHandleEx(h.get(), FileStandardInfo, &standard, sizeof standard))
    return fail(shown + ": " + windows::win_error_text(::GetLastError()));
  // Wine's handles do not carry the attribute of a link they were opened
  // on; the path's attributes do. Either one refuses.
  const DWORD listed = ::GetFileAttributesW(path.c_str());
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT)))
    return fail(shown + ": a link, not a library file");
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(h.get()) != FILE_TYPE_DISK)
    return fail(shown + ": not a regular file");
  const long long size = standard.EndOfFile.QuadPart;
  if (size < kMinLibraryBytes || size > kMaxLibraryBytes)
    return fail(shown + ": not the size of a library (" + std::to_string(size) + " bytes)");
  return ok_status();
}

}  // namespace

Result<void*> load_library_symbol(const std::string& file, const std::string& symbol) {
  auto path = library_path(file);
  if (!path) return path.error();
  if (auto checked = check_candidate(*path); !checked) return checked.error();
  // A whole path, and the DLL's own folder first for what it needs in turn.
  // Loading the same file again only takes another reference; the module
  // stays loaded until the process ends.
  HMODULE module = ::LoadLibraryExW(path->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return fail(utf8_of_path(*path) + ": " + windows::win_error_text(::GetLastError()));
  FARPROC address = ::GetProcAddress(module, symbol.c_str());
  if (address == nullptr) return fail(symbol + " not found in " + file);
  return reinterpret_cast<void*>(address);
}

std::string shared_library_file_name(std::string_view name, int) { return std::string(name) + ".dll"; }

}  // namespace calverond::platform
