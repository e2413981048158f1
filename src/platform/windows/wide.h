// UTF-8 at the platform's interface, UTF-16 towards Windows: every call
// into the system goes through these and the wide ("W") functions, never
// through the code page of the process.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace calverond::platform::windows {

// Nothing when `utf8` is not well-formed UTF-8.
std::optional<std::wstring> wide_of(std::string_view utf8);
// Bytes that are not UTF-8 become U+FFFD.
std::wstring wide_or_replaced(std::string_view utf8);
// Unpaired surrogates (Windows names may hold them) become U+FFFD.
std::string utf8_of(std::wstring_view wide);

// "The system cannot find the file specified. (os error 2)": the system's
// description of a Windows error code, in the form os_error_text gives.
std::string win_error_text(DWORD code);

// The whole path of an opened file or folder, in the system's spelling
// ("\\?\C:\..."): reparse points followed, long names, the stored letter case.
std::optional<std::wstring> final_path(HANDLE h);

// Owns a kernel handle; closes it once.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace calverond::platform::windows
