#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

#include "platform/windows/wide.h"

namespace calverond::platform {
namespace {

// Winsock needs starting once per process; it stays started until exit.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

Error socket_error(int code) { return fail(windows::win_error_text(static_cast<DWORD>(code))); }
Error last_socket_error() { return socket_error(::WSAGetLastError()); }

SOCKET as_socket(std::intptr_t h) { return static_cast<SOCKET>(h); }
std::intptr_t as_int(SOCKET s) { return static_cast<std::intptr_t>(s); }

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Waits for `events` for at most `timeout`. 1 ready, 0 timed out, -1 error.
int wait_for(SOCKET s, short events, std::chrono::milliseconds timeout) {
  WSAPOLLFD entry{s, events, 0};
  return ::WSAPoll(&entry, 1, static_cast<INT>(timeout.count()));
}

Status set_timeout(SOCKET s, int option, std::chrono::milliseconds timeout) {
  // Winsock takes milliseconds; 0 would mean "wait for ever".
  DWORD value = static_cast<DWORD>(timeout.count() > 0 ? timeout.count() : 1);
  if (::setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) != 0)
    return last_socket_error();
  return ok_status();
}

// Whether this side of the connection was shut down (shutdown_both, through
// any handle of it). A send of no bytes transmits nothing.
bool was_shut_down(SOCKET s) {
  char none = 0;
  return ::send(s, &none, 0, 0) == SOCKET_ERROR && ::WSAGetLastError() == WSAESHUTDOWN;
}

// A new socket that no child process inherits.
SOCKET new_socket() {
  return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

TcpStream::~TcpStream() { close(); }

TcpStream::TcpStream(TcpStream&& other) noexcept : handle_(other.handle_), read_timeout_(other.read_timeout_) {
  other.handle_ = -1;
}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    read_timeout_ = other.read_timeout_;
    other.handle_ = -1;
  }
  return *this;
}

Result<TcpStream> TcpStream::connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  if (!winsock_ready()) return last_socket_error();
  SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return last_socket_error();
  TcpStream stream(as_int(s));
  u_long nonblocking = 1;
  if (::ioctlsocket(s, FIONBIO, &nonblocking) != 0) return last_socket_error();
  const sockaddr_in address = loopback_address(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return last_socket_error();
    // A refused connection shows as an error event, not as writable.
    int rc = wait_for(s, POLLWRNORM, timeout);
    if (rc < 0) return last_socket_error();
    if (rc == 0) return socket_error(WSAETIMEDOUT);
    int result = 0;
    int length = sizeof result;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length) != 0)
      return last_socket_error();
    if (result != 0) return socket_error(result);
  }
  u_long blocking = 0;
  if (::ioctlsocket(s, FIONBIO, &blocking) != 0) return last_socket_error();
  return stream;
}

// Not SO_RCVTIMEO: after a receive times out through it, Windows leaves
// the connection's state undefined. read_some waits for data first.
Status TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
  read_timeout_ = timeout.count() > 0 ? timeout : std::chrono::milliseconds(1);
  return ok_status();
}

Status TcpStream::set_write_timeout(std::chrono::milliseconds timeout) {
  return set_timeout(as_socket(handle_), SO_SNDTIMEO, timeout);
}

Result<TcpStream> TcpStream::try_clone() const {
  // A duplicate of the socket for this same process.
  WSAPROTOCOL_INFOW info{};
  if (::WSADuplicateSocketW(as_socket(handle_), ::GetCurrentProcessId(), &info) != 0) return last_socket_error();
  SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (copy == INVALID_SOCKET) return last_socket_error();
  TcpStream clone(as_int(copy));
  clone.read_timeout_ = read_timeout_;  // the limit belongs to the connection, as on Linux
  return clone;
}

Status TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const int want = static_cast<int>(bytes.size() < (std::size_t{1} << 30) ? bytes.size() : (std::size_t{1} << 30));
    const int sent = ::send(as_socket(handle_), bytes.data(), want, 0);
    if (sent == SOCKET_ERROR) return last_socket_error();
    if (sent == 0) return socket_error(WSAECONNRESET);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return ok_status();
}

Status TcpStream::write_all(std::string_view first, std::string_view second) {
  // Gathered by the system: no copy joins the two parts.
  while (!first.empty()) {
    WSABUF parts[2] = {{static_cast<ULONG>(first.size()), const_cast<char*>(first.data())},
                       {static_cast<ULONG>(second.size()), const_cast<char*>(second.data())}};
    DWORD sent = 0;
    if (::WSASend(as_socket(handle_), parts, second.empty() ? 1 : 2, &sent, 0, nullptr, nullptr) != 0)
      return last_socket_error();
    if (sent == 0) return socket_error(WSAECONNRESET);
    if (sent < first.size()) {
      first.remove_prefix(sent);
      continue;
    }
    second.remove_prefix(sent - first.size());
    first = {};
  }
  return write_all(second);
}

TcpStream::ReadOutcome TcpStream::read_some(char* buffer, std::size_t capacity) {
  if (read_timeout_.count() >= 0) {
    // Ready covers data and a connection the peer closed: recv tells which.
    // A shutdown made here (through either handle) need not make the socket
    // readable at all: Wine's WSAPoll and select never report it, even on
    // the very handle that was shut down. So the wait goes in short slices,
    // and between two slices a zero-byte send asks whether this side was shut
    // down; on a live connection it sends nothing and succeeds.
    const auto deadline = std::chrono::steady_clock::now() + read_timeout_;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {ReadStatus::timed_out, 0, {}};
      const int rc = wait_for(as_socket(handle_), POLLRDNORM, std::min(left, std::chrono::milliseconds(100)));
      if (rc > 0) break;
      if (rc < 0) return {ReadStatus::failed, 0, windows::win_error_text(static_cast<DWORD>(::WSAGetLastError()))};
      if (was_shut_down(as_socket(handle_))) return {ReadStatus::closed, 0, {}};
    }
  }
  const int want = static_cast<int>(capacity < (std::size_t{1} << 30) ? capacity : (std::size_t{1} << 30));
  const int received = ::recv(as_socket(handle_), buffer, want, 0);
  if (received > 0) return {ReadStatus::data, static_cast<std::size_t>(received), {}};
  if (received == 0) return {ReadStatus::closed, 0, {}};
  const int err = ::WSAGetLastError();
  if (err == WSAETIMEDOUT || err == WSAEWOULDBLOCK) return {ReadStatus::timed_out, 0, {}};
  // A connection shut down from another thread, or reset by the peer.
  if (err == WSAESHUTDOWN || err == WSAECONNABORTED || err == WSAECONNRESET) return {ReadStatus::closed, 0, {}};
  return {ReadStatus::failed, 0, windows::win_error_text(static_cast<DWORD>(err))};
}

void TcpStream::shutdown_both() noexcept {
  if (handle_ != -1) ::shutdown(as_socket(handle_), SD_BOTH);
}

void TcpStream::close() noexcept {
  if (handle_ != -1) {
    ::closesocket(as_socket(handle_));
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
  if (!winsock_ready()) return last_socket_error();
  TcpListener listener;
  SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return last_socket_error();
  listener.handle_ = as_int(s);
  // On Windows SO_REUSEADDR would let another program bind the same port
  // beside us; exclusive use is the safe form, and a closed listener's port
  // can be bound again at once without any option.
  BOOL yes = TRUE;
  if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes) != 0)
    return last_socket_error();
  sockaddr_in address = loopback_address(port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return last_socket_error();
  if (::listen(s, backlog) != 0) return last_socket_error();
  int length = sizeof address;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return last_socket_error();
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

Result<TcpStream> TcpListener::accept(std::chrono::milliseconds timeout) {
  int rc = wait_for(as_socket(handle_), POLLRDNORM, timeout);
  if (rc < 0) return last_socket_error();
  if (rc == 0) return fail("timed out");
  SOCKET s = ::accept(as_socket(handle_), nullptr, nullptr);
  if (s == INVALID_SOCKET) return last_socket_error();
  // An accepted socket inherits the listener's flags; it is made blocking
  // (the listener is) and stays uninheritable.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return TcpStream(as_int(s));
}

void TcpListener::close() noexcept {
  if (handle_ != -1) {
    ::closesocket(as_socket(handle_));
    handle_ = -1;
  }
}

}  // namespace calverond::platform
