// A real calverond-testhost process for tests of what only a whole process
// shows (its memory, the libraries its loader finds): started with its own
// temporary home, talked to over HTTP on 127.0.0.1, stopped by closing its
// standard input.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/socket.h"
#include "testing/slowness.h"

namespace calverond::lib::testing {

class TestHostProcess {
 public:
  struct Reply {
    int status = 0;  // 0: no answer before the connection ended or the hang guard ran out
    std::string body;
  };

  // Starts `binary` with HOME and the XDG folders under `home` and waits
  // for its "listening" line. `args` follow the program's name.
  TestHostProcess(const std::filesystem::path& binary, const std::filesystem::path& home,
                  const std::vector<std::string>& args = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(home / ".local/share");
    const std::vector<std::string> env_text = {"HOME=" + home.string(),
                                               "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                               "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                               "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                               "TZ=Asia/Tokyo",
                                               "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (const auto& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string path = binary.string();
    // A recognition's limit is a hang guard here, not the application's 120 s.
    const std::string ocr_deadline = std::to_string(test_limits::scaled(std::chrono::minutes(20)).count());
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>("--ocr-deadline-ms"),
                               const_cast<char*>(ocr_deadline.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start " + path);
    // "listening http://127.0.0.1:PORT/ token=TOKEN"
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
      pollfd p{stdout_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0) break;
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c[256];
      const ssize_t n = ::read(stdout_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    const auto port_at = line.find("127.0.0.1:"), token_at = line.find("token=");
    if (port_at == std::string::npos || token_at == std::string::npos) {
      stop();
      throw std::runtime_error("unexpected start line: " + line);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(port_at + 10)));
    token_ = line.substr(token_at + 6, line.find('\n') - token_at - 6);
  }

  ~TestHostProcess() { stop(); }

  TestHostProcess(const TestHostProcess&) = delete;
  TestHostProcess& operator=(const TestHostProcess&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }

  // The head of a POST to `target` announcing `length` bytes.
  std::string head(const std::string& target, std::size_t length, bool with_token) const {
    std::string h = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    if (with_token) h += "X-Calverond-Token: " + token_ + "\r\n";
    return h + "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  }

  // Sends a command call and leaves its answer unread on the connection
  // returned. `headers` are extra request lines ("name: value\r\n" each).
  Result<platform::TcpStream> send(const std::string& command, std::string_view body,
                                   const std::string& content_type = "application/json",
                                   const std::string& headers = "") const {
    std::string target = "/ipc/";
    for (unsigned char c : command) {
      if (std::isalnum(c) || c == '_' || c == '-') {
        target += static_cast<char>(c);
      } else {
        static const char* hex = "0123456789ABCDEF";
        target += '%';
        target += hex[c >> 4];
        target += hex[c & 15];
      }
    }
    auto conn = platform::TcpStream::connect_loopback(port_, std::chrono::seconds(5));
    if (!conn) return conn.error();
    std::string request = head(target, body.size(), true);
    request.insert(request.size() - 2, "Connection: close\r\n" + headers);
    const auto type_at = request.find("application/json");
    request.replace(type_at, 16, content_type);
    if (auto sent = conn->write_all(request, body); !sent) return sent.error();
    return std::move(*conn);
  }

  // A command call; waits at most `hang_guard` for the answer.
  Reply call(const std::string& command, const std::string& body,
             std::chrono::milliseconds hang_guard = std::chrono::seconds(60)) const {
    auto conn = send(command, body);
    if (!conn) return {};
    (void)conn->set_read_timeout(test_limits::scaled(hang_guard));
    return read_reply(*conn);
  }

  // Everything the host sends on `conn` until it closes it.
  static Reply read_reply(platform::TcpStream& conn) {
    std::string raw;
    char buf[65536];
    for (;;) {
      auto got = conn.read_some(buf, sizeof buf);
      if (got.status != platform::TcpStream::ReadStatus::data) break;
      raw.append(buf, got.size);
    }
    Reply r;
    const auto end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
    r.status = std::stoi(raw.substr(9, 3));
    r.body = raw.substr(end + 4);
    return r;
  }

  // The process's resident memory in KiB, as the kernel reports it.
  long rss_kib() const { return status_field("VmRSS:"); }
  // Its threads, as the kernel counts them.
  long threads() const { return status_field("Threads:"); }

  // Whether the process has mapped a file whose path contains `name`.
  bool maps(const std::string& name) const {
    std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find(name) != std::string::npos) return true;
    return false;
  }

  // Closes the host's standard input, as the test runners do to end it, and
  // waits for it to end by itself: its wait status, or nothing when it had
  // not ended after `guard` (the destructor then kills it).
  std::optional<int> close_and_wait(std::chrono::milliseconds guard) {
    ::close(stdin_);
    stdin_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + guard;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  long status_field(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
  }

  void stop() {
    if (stdin_ >= 0) ::close(stdin_);
    ::close(stdout_);
    if (pid_ < 0) return;
    // A host that cannot end by itself (stuck in its loader, say) is killed.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  std::uint16_t port_ = 0;
  std::string token_;
};

}  // namespace calverond::lib::testing
