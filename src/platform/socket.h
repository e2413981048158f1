// Plain blocking TCP on the IPv4 loopback interface: connect with a time
// limit, send and receive time limits, a second handle for shutting the
// connection down from another thread. Nothing here ever raises SIGPIPE.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace calverond::platform {

// One connected TCP socket. Owns its handle; movable, not copyable.
// Error texts are the operating system's description.
class TcpStream {
 public:
  TcpStream() = default;
  ~TcpStream();
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Connects to 127.0.0.1:port. Fails when the connection is refused or
  // not made within `timeout`. The stream returned is blocking.
  static Result<TcpStream> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout);

  bool is_open() const { return handle_ >= 0; }

  // How long one receive (or one send) may wait before it gives up.
  Status set_read_timeout(std::chrono::milliseconds timeout);
  Status set_write_timeout(std::chrono::milliseconds timeout);

  // A second handle to the same connection. Shutting either down affects
  // both; closing one leaves the other usable.
  Result<TcpStream> try_clone() const;

  // Sends every byte. Fails on any error, a closed peer included, and when
  // a single send waits longer than the write time limit.
  Status write_all(std::string_view bytes);
  // Sends `first` then `second` as one stream of bytes, gathered by the
  // kernel: no copy joins them and no short first part leaves on its own.
  Status write_all(std::string_view first, std::string_view second);

  enum class ReadStatus {
    data,       // `size` bytes were received
    closed,     // the peer closed its side (or the connection was shut down)
    timed_out,  // nothing arrived within the read time limit; try again
    failed,     // any other error; `error` says which
  };
  struct ReadOutcome {
    ReadStatus status = ReadStatus::failed;
    std::size_t size = 0;
    std::string error;
  };
  // Receives up to `capacity` bytes, waiting at most the read time limit.
  ReadOutcome read_some(char* buffer, std::size_t capacity);

  // Shuts the connection down in both directions. A receive blocked in
  // another thread returns at once. Errors are ignored.
  void shutdown_both() noexcept;

  void close() noexcept;

 private:
  explicit TcpStream(std::intptr_t handle) : handle_(handle) {}
  friend class TcpListener;
  // A file descriptor, or a Windows SOCKET (INVALID_SOCKET is -1 here too).
  std::intptr_t handle_ = -1;
  // Where the system's own receive limit cannot be used (on Windows a
  // receive that timed out leaves the connection in an undefined state),
  // read_some waits for data itself for at most this long; negative: no limit.
  std::chrono::milliseconds read_timeout_{-1};
};

// A listening socket on 127.0.0.1, for local servers (the tests' stand-ins).
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Port 0 picks a free port. The address is reusable at once after a
  // previous listener on the same port closed.
  static Result<TcpListener> bind_loopback(std::uint16_t port, int backlog = 16);

  std::uint16_t port() const { return port_; }

  // Waits at most `timeout` for the next connection. A timeout fails with
  // the text "timed out".
  Result<TcpStream> accept(std::chrono::milliseconds timeout);

  void close() noexcept;

 private:
  std::intptr_t handle_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace calverond::platform
