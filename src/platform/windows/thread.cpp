#include "platform/thread.h"

#include <windows.h>

#include <process.h>

#include "platform/windows/wide.h"

namespace calverond::platform {
namespace {

unsigned __stdcall trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return 0;
}

}  // namespace

Status run_on_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> fn) {
  // _beginthreadex (not CreateThread) so the C runtime sets up the thread;
  // the size is the stack reserved, not merely committed.
  const std::uintptr_t h = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &trampoline, &fn,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) return fail(windows::win_error_text(::GetLastError()));
  windows::UniqueHandle thread(reinterpret_cast<HANDLE>(h));
  // A name helps in a debugger; where the call is missing nothing is lost.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (auto set = reinterpret_cast<SetDescription>(
          reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription"))))
    if (auto wide = windows::wide_of(name)) set(thread.get(), wide->c_str());
  ::WaitForSingleObject(thread.get(), INFINITE);
  return ok_status();
}

}  // namespace calverond::platform
