/*
 * Checks how the launcher builds a command line, finds the Windows folder and reports a program it
 * can't start. The first test is pure text: a built line goes through the system's parser and must
 * come back unchanged. The other two change SystemRoot for the whole process, so each saves the
 * value first and puts it back afterwards.
 */
#include "platform/launcher.h"

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which defines its types
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/path_text.h"
#include "os_test_support.h"
#include "platform/folders.h"
#include "platform/windows/launch.h"

namespace calverond::platform::windows {
namespace {

// Windows' own parser (the C runtime's rules) reads every argument back as
// it was given: nothing in a path or an address can split it or add one.
TEST(Launcher, EveryArgumentComesBackWholeThroughTheSystemsParser) {
  // With a space inside and a backslash at the end, a plain closing quote would be read as an
  // escaped one; an empty argument disappears unless it is quoted.
  const std::vector<std::wstring> args = {
      L"url.dll,FileProtocolHandler",
      L"https://example.invalid/a?b=1&c=2^3%PATH%",
      L"C:\\Users\\現場 事務所\\Documents\\安全書類",
      L"C:\\trailing backslash\\",
      L"a \"quoted\" name",
      L"ends with quote\\\"",
      L"\\\\server\\share\\a b",
      L"",
      L"tab\there",
      L"&calc.exe",
      L"\" & calc.exe & \"",
  };
  const std::wstring line = command_line(L"C:\\Windows\\System32\\rundll32.exe", args);
  int count = 0;
  LPWSTR* parsed = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  // Entry 0 is the program, so the 11 arguments make a count of 12. The copy must come before
  // LocalFree releases the parsed strings.
  std::vector<std::wstring> back(parsed + 1, parsed + count);
  ::LocalFree(parsed);
  ASSERT_EQ(count, static_cast<int>(args.size()) + 1) << test_support::path_from_wide(line);
  EXPECT_EQ(back, args);
}

TEST(Launcher, TheWindowsFolderComesFromSystemRootWhenItIsAbsolute) {
  // "\Windows" names no drive and "C:Windows" depends on that drive's current folder, so both fall
  // back like an unset value.
  struct Case {
    const char* value;  // nullptr: unset
    const wchar_t* expected;
  } cases[] = {
      {nullptr, L"C:\\Windows"},
      {"D:\\Win", L"D:\\Win"},
      {"\\\\server\\share\\Windows", L"\\\\server\\share\\Windows"},
      {"\\Windows", L"C:\\Windows"},
      {"Windows", L"C:\\Windows"},
      {"C:Windows", L"C:\\Windows"},
      {"", L"C:\\Windows"},
  };
  const auto saved = env_text("SystemRoot");
  for (const auto& c : cases) {
    if (c.value)
      test_support::set_env("SystemRoot", c.value);
    else
      test_support::unset_env("SystemRoot");
    EXPECT_EQ(system_root().native(), c.expected) << (c.value ? c.value : "(unset)");
  }
  if (saved) test_support::set_env("SystemRoot", *saved);
}

TEST(Launcher, AMissingProgramFailsWithTheSystemsText) {
  const auto saved = env_text("SystemRoot");
  const auto empty = test_support::make_temp_dir("calverond-sysroot");
  test_support::set_env("SystemRoot", utf8_of_path(empty));
  auto url = system_launcher().open_url("https://example.invalid/");
  auto folder = system_launcher().open_folder(empty);
  // Restored before the assertions, since a failed ASSERT returns at once and would leave the
  // changed value to later tests.
  if (saved) test_support::set_env("SystemRoot", *saved);
  ASSERT_FALSE(url);
  EXPECT_NE(url.error().find("(os error 2)"), std::string::npos) << url.error();
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().find("(os error 2)"), std::string::npos) << folder.error();
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace calverond::platform::windows
