#include "platform/dir_handle.h"

#include <winternl.h>

#include <algorithm>
#include <vector>

#include "platform/windows/wide.h"

// Opening a name relative to an open folder is the NT layer's own form of
// openat (NtCreateFile with a root handle), documented for drivers and
// exported by ntdll for programs. The Win32 layer has no equivalent: every
// CreateFileW takes a whole path, which a swapped folder could redirect.

namespace calverond::platform {

namespace {

constexpr NTSTATUS kObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kObjectPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kObjectNameInvalid = static_cast<NTSTATUS>(0xC0000033);

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t as_int(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }
bool open_handle(std::intptr_t h) { return h != -1 && h != 0; }

OsFailure failure_from_win32(DWORD err) {
  OsFailureKind kind = OsFailureKind::other;
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
    kind = OsFailureKind::not_found;
  else if (err == ERROR_DIRECTORY)
    kind = OsFailureKind::not_directory;
  else if (err == ERROR_CANT_ACCESS_FILE || err == ERROR_CANT_RESOLVE_FILENAME)
    kind = OsFailureKind::is_link;
  return OsFailure{kind, windows::win_error_text(err)};
}

OsFailure failure_from_status(NTSTATUS status) {
  OsFailureKind kind = OsFailureKind::other;
  if (status == kObjectNameNotFound || status == kObjectPathNotFound)
    kind = OsFailureKind::not_found;
  else if (status == kNotADirectory)
    kind = OsFailureKind::not_directory;
  return OsFailure{kind, windows::win_error_text(::RtlNtStatusToDosError(status))};
}

OsFailure failure(OsFailureKind kind, DWORD err) { return OsFailure{kind, windows::win_error_text(err)}; }

// One plain name: not empty, not "." or "..", no separator, no stream
// (":"), no NUL and no character Windows refuses in a name.
bool plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:*?\"<>|\0", 10)) == std::string_view::npos;
}

// What `handle` names, looked at on the handle itself.
struct Info {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
};

bool info_of(HANDLE h, Info& info) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  info.attributes = tag.FileAttributes;
  info.reparse_tag = tag.ReparseTag;
  return true;
}

// A symbolic link or a junction (a "name surrogate": it stands for another
// name). Other reparse points, such as files a cloud service keeps, are the
// file itself and are read as such.
bool is_link(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag));
}

EntryType type_of(HANDLE h, const Info& info) {
  if (is_link(info.attributes, info.reparse_tag)) return EntryType::link;
  if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::directory;
  return ::GetFileType(h) == FILE_TYPE_DISK ? EntryType::regular : EntryType::other;
}

// Whether the folder's entry `name` is a link, as its folder lists it. On
// Windows the opened handle already tells (above); Wine's handles do not
// carry the attribute of a link they were opened on, its folder listing
// does. This can only add a refusal, never lift one.
bool listed_as_link(HANDLE dir, const std::wstring& name) {
  auto folder = windows::final_path(dir);
  if (!folder) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search =
      ::FindFirstFileExW((*folder + L"\\" + name).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return is_link(found.dwFileAttributes, found.dwReserved0);
}

constexpr ACCESS_MASK kWalkAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kListAccess = kWalkAccess | FILE_LIST_DIRECTORY;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ACCESS_MASK dir_access(DirHandle::Access access) {
  return access == DirHandle::Access::list ? kListAccess : kWalkAccess;
}

// NtCreateFile of `name` relative to the folder `dir`.
NTSTATUS open_relative(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG options, HANDLE& out) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
  IO_STATUS_BLOCK io{};
  out = INVALID_HANDLE_VALUE;
  return ::NtCreateFile(&out, access, &attributes, &io, nullptr, 0, kShareAll, FILE_OPEN,
                        options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// The name as Windows takes it; a name no folder could hold fails here.
OsResult<std::wstring> wide_name(std::string_view name) {
  if (!plain_name(name) || name.size() > 32767) return failure(OsFailureKind::other, ERROR_INVALID_NAME);
  auto wide = windows::wide_of(name);
  if (!wide) return failure(OsFailureKind::other, ERROR_NO_UNICODE_TRANSLATION);
  return std::move(*wide);
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (open_handle(fd_)) ::CloseHandle(as_handle(fd_));
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (open_handle(fd_)) ::CloseHandle(as_handle(fd_));
}

OsResult<EntryType> FileHandle::type() const {
  Info info;
  if (!info_of(as_handle(fd_), info)) return failure_from_win32(::GetLastError());
  return type_of(as_handle(fd_), info);
}

namespace {

template <typename Buffer>
OsResult<Buffer> read_up_to(HANDLE h, std::uint64_t max_bytes) {
  Buffer out;
  // Grow as data arrives rather than trusting the size the file claims: a
  // file may grow or shrink while it is read.
  const std::size_t chunk = 1 << 16;
  while (out.size() < max_bytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, max_bytes - out.size()));
    const std::size_t old = out.size();
    out.resize(old + want);
    DWORD n = 0;
    if (!::ReadFile(h, out.data() + old, static_cast<DWORD>(want), &n, nullptr)) {
      const DWORD err = ::GetLastError();
      out.resize(old);
      if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) break;
      return failure_from_win32(err);
    }
    out.resize(old + n);
    if (n == 0) break;
  }
  return out;
}

}  // namespace

OsResult<std::vector<std::uint8_t>> FileHandle::read_at_most(std::uint64_t max_bytes) {
  return read_up_to<std::vector<std::uint8_t>>(as_handle(fd_), max_bytes);
}

OsResult<std::string> FileHandle::read_text_at_most(std::uint64_t max_bytes) {
  return read_up_to<std::string>(as_handle(fd_), max_bytes);
}

DirHandle& DirHandle::operator=(DirHandle&& o) noexcept {
  if (this != &o) {
    if (open_handle(fd_)) ::CloseHandle(as_handle(fd_));
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (open_handle(fd_)) ::CloseHandle(as_handle(fd_));
}

OsResult<DirHandle> DirHandle::open(const std::filesystem::path& path, Access access) {
  // Backup semantics is what lets CreateFileW open a folder at all.
  HANDLE h = ::CreateFileW(path.c_str(), dir_access(access), kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure_from_win32(::GetLastError());
  DirHandle handle(as_int(h));
  Info info;
  if (!info_of(h, info)) return failure_from_win32(::GetLastError());
  if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure(OsFailureKind::not_directory, ERROR_DIRECTORY);
  return handle;
}

OsResult<DirHandle> DirHandle::open_dir(std::string_view name, Access access) const {
  auto wide = wide_name(name);
  if (!wide) return wide.failure();
  HANDLE h;
  const NTSTATUS status = open_relative(as_handle(fd_), *wide, dir_access(access), FILE_DIRECTORY_FILE, h);
  if (!NT_SUCCESS(status)) return failure_from_status(status);
  return DirHandle(as_int(h));
}

OsResult<DirHandle> DirHandle::open_dir_no_follow(std::string_view name) const {
  auto wide = wide_name(name);
  if (!wide) return wide.failure();
  HANDLE h;
  // The reparse point itself is opened, never what it points to, so the
  // checks below look at what the entry is.
  const NTSTATUS status = open_relative(as_handle(fd_), *wide, kWalkAccess, FILE_OPEN_REPARSE_POINT, h);
  if (!NT_SUCCESS(status)) return failure_from_status(status);
  DirHandle handle(as_int(h));
  Info info;
  if (!info_of(h, info)) return failure_from_win32(::GetLastError());
  if (is_link(info.attributes, info.reparse_tag) || listed_as_link(as_handle(fd_), *wide))
    return failure(OsFailureKind::is_link, ERROR_CANT_ACCESS_FILE);
  if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure(OsFailureKind::not_directory, ERROR_DIRECTORY);
  return handle;
}

OsResult<DirHandle> DirHandle::open_parent() const {
  auto path = windows::final_path(as_handle(fd_));
  if (!path) return failure_from_win32(::GetLastError());
  const std::filesystem::path parent = std::filesystem::path(*path).parent_path();
  return open(parent, Access::walk);
}

OsResult<FileHandle> DirHandle::open_file_no_follow(std::string_view name) const {
  auto wide = wide_name(name);
  if (!wide) return wide.failure();
  HANDLE h;
  const NTSTATUS status =
      open_relative(as_handle(fd_), *wide, FILE_GENERIC_READ | SYNCHRONIZE, FILE_OPEN_REPARSE_POINT, h);
  if (!NT_SUCCESS(status)) return failure_from_status(status);
  FileHandle file(as_int(h));
  Info info;
  if (!info_of(h, info)) return failure_from_win32(::GetLastError());
  if (is_link(info.attributes, info.reparse_tag) || listed_as_link(as_handle(fd_), *wide))
    return failure(OsFailureKind::is_link, ERROR_CANT_ACCESS_FILE);
  return file;
}

bool DirHandle::same_folder(const DirHandle& other) const {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (!::GetFileInformationByHandle(as_handle(fd_), &a) || !::GetFileInformationByHandle(as_handle(other.fd_), &b))
    return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

OsResult<EntryType> DirHandle::entry_type(std::string_view name, bool follow_links) const {
  auto wide = wide_name(name);
  if (!wide) return wide.failure();
  if (!follow_links && listed_as_link(as_handle(fd_), *wide)) return EntryType::link;
  HANDLE h;
  const NTSTATUS status = open_relative(as_handle(fd_), *wide, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        follow_links ? 0 : FILE_OPEN_REPARSE_POINT, h);
  if (!NT_SUCCESS(status)) return failure_from_status(status);
  windows::UniqueHandle owned(h);
  Info info;
  if (!info_of(h, info)) return failure_from_win32(::GetLastError());
  if (follow_links) {
    // What the link points to: a reparse point still standing here is one
    // the system could not follow.
    if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::directory;
    return ::GetFileType(h) == FILE_TYPE_DISK ? EntryType::regular : EntryType::other;
  }
  return type_of(h, info);
}

OsResult<std::vector<std::string>> DirHandle::entry_names() const {
  std::vector<std::string> names;
  // 64 KiB holds many entries; each call continues where the last stopped.
  std::vector<std::uint64_t> buffer(8192);
  bool first = true;
  for (;;) {
    if (!::GetFileInformationByHandleEx(as_handle(fd_),
                                        first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_NO_MORE_FILES) break;
      return failure_from_win32(err);
    }
    first = false;
    auto* entry = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(entry);
      const std::wstring_view n(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (n != L"." && n != L"..") names.push_back(windows::utf8_of(n));
      if (info->NextEntryOffset == 0) break;
      entry += info->NextEntryOffset;
    }
  }
  return names;
}

}  // namespace calverond::platform
