#include "platform/atomic_file.h"

#include <windows.h>
// after windows.h, which defines its types
#include <bcrypt.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/windows/wide.h"

namespace calverond::platform {
namespace fs = std::filesystem;

namespace {

// "<target>.<8 random hex digits>.tmp".
fs::path random_temp_path(const fs::path& target) {
  std::uint32_t r = 0;
  if (!BCRYPT_SUCCESS(
          ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&r), sizeof r, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // The clock still varies the name, and CREATE_NEW keeps a clash harmless.
    r = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  wchar_t suffix[16];
  std::swprintf(suffix, 16, L".%08x.tmp", r);
  fs::path temp = target;
  temp += suffix;
  return temp;
}

// Creates a new temporary file beside the target: CREATE_NEW never opens an
// existing file, and a name taken by a link or junction counts as existing.
windows::UniqueHandle create_temp(const fs::path& target, fs::path& temp, DWORD& error) {
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp = random_temp_path(target);
    windows::UniqueHandle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (h.valid()) return h;
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return windows::UniqueHandle();
}

bool write_all(HANDLE h, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // WriteFile takes 32-bit counts: large contents go in pieces.
    const DWORD want = static_cast<DWORD>(left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30));
    DWORD written = 0;
    if (!::WriteFile(h, p, want, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

std::optional<AtomicWriteError> write_file_atomically(const fs::path& target, std::string_view content) {
  fs::path temp;
  DWORD error = ERROR_SUCCESS;
  windows::UniqueHandle file = create_temp(target, temp, error);
  if (!file.valid()) return AtomicWriteError{AtomicWriteStage::write, windows::win_error_text(error)};
  auto fail_write = [&](DWORD err) {
    file.reset();
    ::DeleteFileW(temp.c_str());
    return AtomicWriteError{AtomicWriteStage::write, windows::win_error_text(err)};
  };
  // The data reaches the disk before the rename can make it visible.
  if (!write_all(file.get(), content) || !::FlushFileBuffers(file.get())) return fail_write(::GetLastError());
  file.reset();

  // Replaces the target in one step; write-through returns only when the
  // rename itself is on the disk.
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    return AtomicWriteError{AtomicWriteStage::replace, windows::win_error_text(err)};
  }
  return std::nullopt;
}

}  // namespace calverond::platform
