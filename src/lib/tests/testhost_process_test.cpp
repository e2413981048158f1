// The test host as a whole process: what its memory does while callers
// announce bodies they never send, what OCR does when the file beside the
// executable named like ONNX Runtime is no library, how it ends when closed
// in the middle of its first recognition, and what idle callers cost it.
// Timings here only guard against a hang or spread the moments of a close;
// they are printed, never asserted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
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
    const auto ocr = host.call("ocr_recognize", ocr_body(), 10min);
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
    EXPECT_EQ(host.call("ocr_recognize", ocr_body(), 10min).status, c.status);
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

// A grey A4 page at 300 dpi with dark bars where lines of text would be, so
// that the first recognition builds the engine and then has lines to read.
std::string a4_page() {
  constexpr int kWidth = 2480, kHeight = 3508;
  std::string pixels(static_cast<size_t>(kWidth) * kHeight, static_cast<char>(250));
  for (int line = 0; line < 24; ++line) {
    const int top = 300 + line * 120;
    for (int y = top; y < top + 36; ++y)
      for (int x = 250; x < 250 + 60 * (line % 7 + 20); ++x)
        if ((x / 28) % 3 != 2) pixels[static_cast<size_t>(y) * kWidth + x] = 20;
  }
  return pixels;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Closed while the first recognition of the process runs, at moments spread
// over the whole of it (the engine's build above all, which nothing can
// interrupt), the host ends by itself with status 0 every time.
TEST(TestHostProcess, ClosingDuringTheFirstRecognitionEndsCleanly) {
  Scratch scratch;
  const std::string page = a4_page();
  const std::string headers = "id: first\r\nwidth: 2480\r\nheight: 3508\r\n";
  const std::string runtime = "libonnxruntime";

  // The first recognition of a tiny page, to know how long the engine's
  // build takes on this machine now: loading the runtime to the answer.
  std::chrono::milliseconds build{0};
  {
    TestHostProcess host(CALVEROND_TESTHOST, scratch.path() / "build");
    auto conn = host.send("ocr_recognize", ocr_body());
    ASSERT_TRUE(conn.ok()) << conn.error();
    const auto t0 = std::chrono::steady_clock::now();
    while (!host.maps(runtime) && std::chrono::steady_clock::now() - t0 < 120s) std::this_thread::sleep_for(1ms);
    const auto loaded = std::chrono::steady_clock::now();
    ASSERT_TRUE(conn->set_read_timeout(240s).ok());
    const auto reply = TestHostProcess::read_reply(*conn);
    ASSERT_EQ(reply.status, 200) << reply.body;
    build = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - loaded);
  }
  std::cout << "[ figures  ] the engine's build took about " << build.count() << " ms\n";

  // Each round closes the host a random moment after the runtime was
  // loaded, spread over the build and a little beyond, into the reading of
  // the page that follows it.
  constexpr int kRounds = 20;
  const auto span = std::max<std::chrono::milliseconds>(build * 3 / 2, 200ms);
  std::mt19937 random(std::random_device{}());
  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    const auto delay = std::chrono::milliseconds(
        static_cast<long>(span.count() * (round + std::uniform_real_distribution<double>(0, 1)(random)) / kRounds));
    TestHostProcess host(CALVEROND_TESTHOST, scratch.path() / ("round-" + std::to_string(round)));
    auto conn = host.send("ocr_recognize", page, "application/octet-stream", headers);
    ASSERT_TRUE(conn.ok()) << conn.error();
    const auto t0 = std::chrono::steady_clock::now();
    while (!host.maps(runtime) && std::chrono::steady_clock::now() - t0 < 120s) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(delay);
    const auto closed = std::chrono::steady_clock::now();
    const auto status = host.close_and_wait(180s);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count();
    const std::string outcome = status ? describe(*status) : "still running";
    std::cout << "[ round    ] closed " << delay.count() << " ms after the runtime was loaded: " << outcome
              << ", ended " << took << " ms later\n";
    if (outcome != "exit 0") failures.push_back(std::to_string(delay.count()) + " ms: " + outcome);
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Idle connections are closed after the read time-out, and no more than the
// cap are served at once: a caller beyond it waits for a free place instead
// of costing a thread.
TEST(TestHostProcess, IdleConnectionsAreCappedAndClosed) {
  Scratch scratch;
  constexpr int kCap = 8;
  TestHostProcess host(CALVEROND_TESTHOST, scratch.path(),
                       {"--read-timeout-ms", "1500", "--max-connections", std::to_string(kCap)});
  ASSERT_EQ(host.call("get_shared_dir", "{}").status, 200);
  const long threads_before = host.threads();

  // Forty callers connect and say nothing, or stop half-way through a head
  // or a body; the host's thread count grows by the cap at most.
  std::vector<platform::TcpStream> idle;
  for (int i = 0; i < 40; ++i) {
    auto conn = platform::TcpStream::connect_loopback(host.port(), 5s);
    ASSERT_TRUE(conn.ok()) << conn.error();
    if (i % 3 == 1) {
      ASSERT_TRUE(conn->write_all("POST /ipc/get_shared_dir HTTP/1.1\r\nHost: ").ok());
    } else if (i % 3 == 2) {
      ASSERT_TRUE(conn->write_all(host.head("/ipc/get_shared_dir", 100, true) + "{").ok());
    }
    idle.push_back(std::move(*conn));
  }
  long peak = 0;
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(50ms);
    peak = std::max(peak, host.threads());
  }
  std::cout << "[ figures  ] host threads: " << threads_before << " before, at most " << peak
            << " with 40 idle callers\n";
  EXPECT_LE(peak - threads_before, kCap);

  // The host closes each of them in turn, and then answers a new caller.
  for (auto& conn : idle) {
    ASSERT_TRUE(conn.set_read_timeout(120s).ok());
    char c;
    const auto got = conn.read_some(&c, 1);
    EXPECT_TRUE(got.status == platform::TcpStream::ReadStatus::closed ||
                got.status == platform::TcpStream::ReadStatus::failed)
        << static_cast<int>(got.status);
  }
  EXPECT_EQ(host.call("get_shared_dir", "{}", 120s).status, 200);
  const auto status = host.close_and_wait(60s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(describe(*status), "exit 0");
}

}  // namespace
}  // namespace calverond::lib
