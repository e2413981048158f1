/*
 * Provides blocking TCP over the IPv4 loopback address with limits on each wait. A TcpListener
 * binds a port and hands out a TcpStream per accepted connection, while connect_loopback makes one
 * from the other side. Each object owns one descriptor, with -1 for none; moving passes it on and
 * destruction closes it. Connecting and accepting are limited through poll, reading and writing
 * through timeouts set on the socket.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace calverond::platform {
namespace {

Error os_error(int code) { return fail(std::strerror(code)); }

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Waits for `events` on `handle` for at most `timeout`, restarting after
// signals with the time that is left. Returns 1 when ready, 0 on timeout,
// -1 with errno set on error.
int wait_for(int handle, short events, std::chrono::milliseconds timeout) {
  // A fixed deadline on the steady clock keeps repeated signals from stretching the wait and is
  // not moved by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait for ever; 0 still checks once whether the socket is
    // ready.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    pollfd entry{handle, events, 0};
    int rc = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    return rc;
  }
}

Status set_timeout(int handle, int option, std::chrono::milliseconds timeout) {
  timeval value{};
  // 1500 ms becomes 1 s and 500000 µs; the microseconds must stay below one million.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  // A zero timeval means "wait for ever" to the kernel; the shortest real
  // limit is one microsecond.
  if (value.tv_sec == 0 && value.tv_usec == 0) value.tv_usec = 1;
  if (::setsockopt(handle, SOL_SOCKET, option, &value, sizeof value) != 0) return os_error(errno);
  return ok_status();
}

}  // namespace

TcpStream::~TcpStream() { close(); }

TcpStream::TcpStream(TcpStream&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

Result<TcpStream> TcpStream::connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  // Non-blocking at first, so that connect returns at once and the wait can be limited by
  // `timeout`.
  int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (handle < 0) return os_error(errno);
  // Owns the descriptor from here on, so each error return below closes it.
  TcpStream stream(handle);
  const sockaddr_in address = loopback_address(port);
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return os_error(errno);
    int rc = wait_for(handle, POLLOUT, timeout);
    if (rc < 0) return os_error(errno);
    if (rc == 0) return os_error(ETIMEDOUT);
    // Being writable means only that the attempt has ended; SO_ERROR tells whether it succeeded
    // or, for example, was refused.
    int result = 0;
    socklen_t length = sizeof result;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &result, &length) != 0) return os_error(errno);
    if (result != 0) return os_error(result);
  }
  // Back to blocking mode, since the read and write timeouts have no effect on a non-blocking
  // socket.
  int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
  return stream;
}

Status TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
  return set_timeout(handle_, SO_RCVTIMEO, timeout);
}

Status TcpStream::set_write_timeout(std::chrono::milliseconds timeout) {
  return set_timeout(handle_, SO_SNDTIMEO, timeout);
}

Result<TcpStream> TcpStream::try_clone() const {
  // The copy is a second descriptor for the same connection: each is closed separately, but
  // timeouts and shutdown_both act on both.
  int copy = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return os_error(errno);
  return TcpStream(copy);
}

Status TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE. The write
    // timeout applies to each send, not to the whole text.
    ssize_t sent = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // The write timeout shows up as EAGAIN on a blocking socket. Part of the bytes may already
      // have gone out, so repeating the whole write could send them twice.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return os_error(ETIMEDOUT);
      return os_error(errno);
    }
    if (sent == 0) return os_error(EPIPE);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return ok_status();
}

// Sends both pieces with one system call where possible, without copying them together, and leaves
// what remains of the second to the other write_all.
Status TcpStream::write_all(std::string_view first, std::string_view second) {
  while (!first.empty()) {
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = second.empty() ? 1 : 2;
    ssize_t sent = ::sendmsg(handle_, &msg, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return os_error(ETIMEDOUT);
      return os_error(errno);
    }
    if (sent == 0) return os_error(EPIPE);
    auto n = static_cast<std::size_t>(sent);
    // With 10 bytes in `first` and 100 in `second`, sending 4 leaves 6 and 100 for another round;
    // sending 30 finishes `first` and takes 20 off `second`.
    if (n < first.size()) {
      first.remove_prefix(n);
      continue;
    }
    second.remove_prefix(n - first.size());
    first = {};
  }
  return write_all(second);
}

// `capacity` must be above 0, since a zero-length receive returns 0 and would be reported as
// closed.
TcpStream::ReadOutcome TcpStream::read_some(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t received = ::recv(handle_, buffer, capacity, 0);
    if (received > 0) return {ReadStatus::data, static_cast<std::size_t>(received), {}};
    if (received == 0) return {ReadStatus::closed, 0, {}};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadStatus::timed_out, 0, {}};
    return {ReadStatus::failed, 0, std::strerror(errno)};
  }
}

void TcpStream::shutdown_both() noexcept {
  // Ends the connection in both directions and wakes a thread blocked in a read on it, but keeps
  // the descriptor, so its number cannot be reused while that thread still holds it.
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

void TcpStream::close() noexcept {
  if (handle_ >= 0) {
    ::close(handle_);
    // Makes a second close(), such as the destructor's, do nothing instead of closing a descriptor
    // that has since been given the same number.
    handle_ = -1;
  }
}

TcpListener::~TcpListener() { close(); }

TcpListener::TcpListener(TcpListener&& other) noexcept : handle_(other.handle_), port_(other.port_) {
  other.handle_ = -1;
  other.port_ = 0;
}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    port_ = other.port_;
    other.handle_ = -1;
    other.port_ = 0;
  }
  return *this;
}

Result<TcpListener> TcpListener::bind_loopback(std::uint16_t port, int backlog) {
  // The local listener owns the socket, so its destructor closes it on each error return.
  TcpListener listener;
  listener.handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener.handle_ < 0) return os_error(errno);
  int yes = 1;
  // Allows binding a port again while connections of an earlier listener are still in TIME_WAIT.
  if (::setsockopt(listener.handle_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) return os_error(errno);
  sockaddr_in address = loopback_address(port);
  if (::bind(listener.handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return os_error(errno);
  }
  if (::listen(listener.handle_, backlog) != 0) return os_error(errno);
  socklen_t length = sizeof address;
  // With port 0 the system picks a free one, so the real number is read back after binding.
  if (::getsockname(listener.handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return os_error(errno);
  }
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

Result<TcpStream> TcpListener::accept(std::chrono::milliseconds timeout) {
  int rc = wait_for(handle_, POLLIN, timeout);
  if (rc < 0) return os_error(errno);
  if (rc == 0) return fail("timed out");
  for (;;) {
    // The new socket is blocking and does not take over the listener's file status flags;
    // close-on-exec has to be asked for here.
    int handle = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
    if (handle >= 0) return TcpStream(handle);
    if (errno == EINTR) continue;
    return os_error(errno);
  }
}

void TcpListener::close() noexcept {
  if (handle_ >= 0) {
    ::close(handle_);
    handle_ = -1;
  }
}

}  // namespace calverond::platform
