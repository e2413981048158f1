#include "platform/process.h"

#include <windows.h>

#include <cstdio>

namespace calverond::platform {
namespace {

// Set by the console control handler, waited on by the main thread.
HANDLE termination_event() {
  static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Ctrl+C, Ctrl+Break, the console closing and the session ending: the
// Windows forms of SIGINT and SIGTERM. The handler returns TRUE for them,
// and the program ends cleanly through wait_for_termination_signal.
BOOL WINAPI on_console_event(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::SetEvent(termination_event());
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Windows has no SIGPIPE: a send to a closed peer fails with an error.
void take_termination_signals() {
  termination_event();
  ::SetConsoleCtrlHandler(&on_console_event, TRUE);
}

void wait_for_termination_signal() { ::WaitForSingleObject(termination_event(), INFINITE); }

void wait_for_stdin_end() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return;
  char buf[256];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(in, buf, sizeof buf, &n, nullptr) || n == 0) return;
  }
}

// TerminateProcess, not ExitProcess: the latter would still call every
// loaded library's detach routine, the teardown this end exists to avoid.
void end_process_now(int code) {
  std::fflush(nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  ::ExitProcess(static_cast<UINT>(code));  // not reached
}

}  // namespace calverond::platform
