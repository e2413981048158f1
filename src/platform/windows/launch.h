// Starting a system program with a list of arguments, without a shell.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calverond::platform::windows {

// The Windows folder: the environment's SystemRoot when it is an absolute
// path (a drive and a root, "C:\Windows", or a share and a root), else
// "C:\Windows". The value is taken as the system gives it.
std::filesystem::path system_root();

// One argument as the C runtime's command-line parser (CommandLineToArgvW)
// reads it back: quoted when it holds a space, a tab or a quote or is empty,
// with a quote written \" and the backslashes before a quote doubled. No
// shell reads the line, so &, ^, % and | need nothing.
std::wstring quote_argument(std::wstring_view argument);

// `program` and its arguments as one command line.
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);

// Starts `program` (a whole path: the search path is never consulted) and
// returns at once, keeping no handle of the new process. The error text is
// the system's.
Status start_detached(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);

}  // namespace calverond::platform::windows
