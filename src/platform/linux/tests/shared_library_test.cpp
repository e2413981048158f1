#include "platform/shared_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace calverond::platform {
namespace {

namespace fs = std::filesystem;

TEST(SharedLibrary, FindsASymbolAndNamesWhatIsMissing) {
  auto found = load_library_symbol("libc.so.6", "strlen");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(reinterpret_cast<std::size_t (*)(const char*)>(*found)("工事"), 6u);

  auto no_library = load_library_symbol("libcalverond-absent.so.1", "anything");
  ASSERT_FALSE(no_library.ok());
  EXPECT_NE(no_library.error().find("libcalverond-absent.so.1"), std::string::npos) << no_library.error();

  auto no_symbol = load_library_symbol("libc.so.6", "calverond_absent_symbol");
  ASSERT_FALSE(no_symbol.ok());
  EXPECT_NE(no_symbol.error().find("calverond_absent_symbol"), std::string::npos) << no_symbol.error();
}

// The loader would open a FIFO with a blocking open() under its own lock and
// wait for a writer forever; links and anything but a regular library file
// are refused before it is asked.
TEST(SharedLibrary, OnlyARegularFileOfALibrarysSizeReachesTheLoader) {
  Dl_info libc{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&strlen), &libc), 0);
  const fs::path real = fs::canonical(libc.dli_fname);
  std::string templ = (fs::temp_directory_path() / "calverond-lib-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;

  const fs::path fifo = dir / "fifo.so.1", link = dir / "link.so.1", folder = dir / "folder.so.1",
                 tiny = dir / "tiny.so.1", absent = dir / "absent.so.1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(real, link);
  fs::create_directory(folder);
  std::ofstream(tiny) << "\x7f"
                         "ELF";
  struct Case {
    fs::path file;
    const char* why;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},
      {link, "a link"},
      {folder, "not a regular file"},
      {tiny, "not the size of a library"},
      {absent, "cannot open shared object file"},
  };
  for (const auto& c : cases) {
    auto r = load_library_symbol(c.file.string(), "strlen");
    ASSERT_FALSE(r.ok()) << c.file;
    EXPECT_NE(r.error().find(c.file.string()), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.why), std::string::npos) << r.error();
  }
  // The file the link points to is a library like any other.
  auto direct = load_library_symbol(real.string(), "strlen");
  ASSERT_TRUE(direct.ok()) << direct.error();
  EXPECT_EQ(reinterpret_cast<std::size_t (*)(const char*)>(*direct)("abc"), 3u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace calverond::platform
