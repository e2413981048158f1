// The test host as a whole process: what its memory does while callers
// announce bodies they never send, and what OCR does when the file beside
// the executable named like ONNX Runtime is no library. Timings here only
// guard against a hang; they are printed, never asserted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "lib/tests/testhost_process.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::lib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TestHostProcess;

// A scratch folder in the build tree, so the executable and the runtime can
// be hard-linked into it instead of copied.
class Scratch {
 public:
  Scratch() {
    fs::create_directories(CALVEROND_TEST_SCRATCH);
    std::string templ = (fs::path(CALVEROND_TEST_SCRATCH) / "host-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void link_or_copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to);
}

std::string ocr_body() {
  nlohmann::json j{{"id", "page"}, {"width", 32}, {"height", 32}, {"pixels", std::vector<int>(32 * 32, 255)}};
  return j.dump();
}

TEST(TestHostProcess, ARuntimeLibraryThatIsNoFileFailsOcrAlone) {
  Scratch scratch;
  const fs::path exe = scratch.path() / "calverond-testhost";
  link_or_copy(CALVEROND_TESTHOST, exe);
  const fs::path runtime = fs::path(CALVEROND_TESTHOST).parent_path() / "libonnxruntime.so.1";
  const fs::path beside = scratch.path() / "libonnxruntime.so.1";
  const std::string failure = nlohmann::json(ocr::kOcrFailureText).dump();
  struct Case {
    const char* name;
    void (*make)(const fs::path& beside, const fs::path& runtime);
    int status;  // of the OCR call
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& b, const fs::path&) { ASSERT_EQ(mkfifo(b.c_str(), 0600), 0); }, 400},
      {"link", [](const fs::path& b, const fs::path& r) { fs::create_symlink(r, b); }, 400},
      {"folder", [](const fs::path& b, const fs::path&) { fs::create_directory(b); }, 400},
      // The same library as a plain file: the copied host finds it beside itself.
      {"file", [](const fs::path& b, const fs::path& r) { link_or_copy(r, b); }, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(beside);
    c.make(beside, runtime);
    fs::create_directories(scratch.path() / c.name);
    TestHostProcess host(exe, scratch.path() / c.name);
    const auto started = std::chrono::steady_clock::now();
    const auto ocr = host.call("ocr_recognize", ocr_body(), 60s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "[ figures  ] OCR with a " << c.name << " as the runtime answered " << ocr.status << " in "
              << took.count() << " ms\n";
    EXPECT_EQ(ocr.status, c.status) << ocr.body;
    if (c.status == 400) {
      EXPECT_EQ(ocr.body, failure);
    }
    if (c.status == 200) {
      EXPECT_EQ(ocr.body, "[]");
    }
    // Other commands answer, and so does OCR again.
    const auto other = host.call("get_shared_dir", "{}", 30s);
    EXPECT_EQ(other.status, 200) << other.body;
    const auto sql = host.call("plugin:sql|load", R"({"db":"sqlite:calverond.db"})", 30s);
    EXPECT_EQ(sql.status, 200) << sql.body;
    EXPECT_EQ(host.call("ocr_recognize", ocr_body(), 60s).status, c.status);
  }
}

TEST(TestHostProcess, AnnouncedBodiesCommitNoMemoryBeforeTheyArrive) {
  Scratch scratch;
  TestHostProcess host(CALVEROND_TESTHOST, scratch.path());
  ASSERT_EQ(host.call("get_shared_dir", "{}").status, 200);
  const long before = host.rss_kib();
  ASSERT_GT(before, 0);
  constexpr std::size_t kAnnounced = 500'000'000;
  const std::string target = "/ipc/plugin%3Asql%7Cselect";

  // Without the token, or naming another host: refused on the head alone.
  for (int i = 0; i < 4; ++i) {
    auto conn = platform::TcpStream::connect_loopback(host.port(), 5s);
    ASSERT_TRUE(conn.ok()) << conn.error();
    ASSERT_TRUE(conn->set_read_timeout(30s).ok());
    std::string head = host.head(target, kAnnounced, i == 3);
    if (i == 3) head.replace(head.find("127.0.0.1:"), 9, "localhost");
    ASSERT_TRUE(conn->write_all(head).ok());
    EXPECT_EQ(TestHostProcess::read_reply(*conn).status, 403) << i;
  }
  // With the token, the body is awaited, and only what arrives is held.
  std::vector<platform::TcpStream> waiting;
  for (int i = 0; i < 4; ++i) {
    auto conn = platform::TcpStream::connect_loopback(host.port(), 5s);
    ASSERT_TRUE(conn.ok()) << conn.error();
    ASSERT_TRUE(conn->write_all(host.head(target, kAnnounced, true) + R"({"db":)").ok());
    waiting.push_back(std::move(*conn));
  }
  // Sampled for a while, as the heads are read on the host's own threads.
  long peak = 0;
  for (int i = 0; i < 15; ++i) {
    std::this_thread::sleep_for(100ms);
    peak = std::max(peak, host.rss_kib());
  }
  std::cout << "[ figures  ] host RSS " << before / 1024 << " MiB before, at most " << peak / 1024
            << " MiB with eight 500 MB bodies announced\n";
  EXPECT_LT(peak - before, 64 * 1024) << "RSS grew from " << before << " KiB to " << peak << " KiB";
  // The host still answers.
  EXPECT_EQ(host.call("get_shared_dir", "{}").status, 200);
}

}  // namespace
}  // namespace calverond::lib
