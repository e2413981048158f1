#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/path_text.h"
#include "os_test_support.h"
#include "platform/folders.h"

namespace calverond::platform {
namespace {

namespace fs = std::filesystem;

// The test executables sit beside the build's copy of onnxruntime.dll.
TEST(SharedLibrary, ABareNameIsLookedForInTheExecutablesFolderOnly) {
  auto found = load_library_symbol(shared_library_file_name("onnxruntime", 1), "OrtGetApiBase");
  ASSERT_TRUE(found.ok()) << found.error();

  // kernel32.dll is on the DLL search path of every process, but not in
  // this folder: the search path is never consulted.
  auto system_dll = load_library_symbol("kernel32.dll", "GetTickCount64");
  ASSERT_FALSE(system_dll.ok());
  EXPECT_NE(system_dll.error().find("cannot open shared object file"), std::string::npos) << system_dll.error();

  auto no_symbol = load_library_symbol("onnxruntime.dll", "calverond_absent_symbol");
  ASSERT_FALSE(no_symbol.ok());
  EXPECT_NE(no_symbol.error().find("calverond_absent_symbol"), std::string::npos) << no_symbol.error();
}

// What a broken installation may leave where the runtime should be: each
// fails with a text naming the file, and nothing is loaded.
TEST(SharedLibrary, OnlyARegularFileOfALibrarysSizeReachesTheLoader) {
  auto own = resource_dir();
  ASSERT_TRUE(own);
  const fs::path real = *own / "onnxruntime.dll";
  const fs::path dir = test_support::make_temp_dir("calverond-lib");
  const fs::path text = dir / "text.dll", folder = dir / "folder.dll", tiny = dir / "tiny.dll",
                 truncated = dir / "truncated.dll", absent = dir / "absent.dll";
  std::ofstream(text) << std::string(4096, 'x');
  fs::create_directory(folder);
  std::ofstream(tiny) << "MZ";
  {
    std::ifstream in(real, std::ios::binary);
    std::string head(200000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(truncated, std::ios::binary) << head;
  }
  struct Case {
    fs::path file;
    const char* why;  // a part of the text; "" where the loader's own text is all
  };
  const Case cases[] = {
      {text, ""},
      {truncated, ""},
      {folder, "not a regular file"},
      {tiny, "not the size of a library"},
      {absent, "cannot open shared object file"},
  };
  for (const auto& c : cases) {
    auto r = load_library_symbol(utf8_of_path(c.file), "OrtGetApiBase");
    ASSERT_FALSE(r.ok()) << c.file;
    EXPECT_NE(r.error().find(utf8_of_path(c.file)), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.why), std::string::npos) << r.error();
  }
  const fs::path link = dir / "link.dll";
  if (auto why = test_support::make_link(real, link)) {
    fs::remove_all(dir);
    GTEST_SKIP() << "the link case: " << *why;
  }
  auto r = load_library_symbol(utf8_of_path(link), "OrtGetApiBase");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("a link"), std::string::npos) << r.error();
  fs::remove_all(dir);
}

TEST(SharedLibrary, FileNamesFollowTheSystemsConvention) {
  EXPECT_EQ(shared_library_file_name("onnxruntime", 1), "onnxruntime.dll");
}

}  // namespace
}  // namespace calverond::platform
