// Results as values: a command body returns its value or one error text,
// never throws across a boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace calverond {

// The failure side of a Result: one user-facing text (Japanese for command
// bodies, English for the shell's own refusals).
struct Error {
  std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

// The text of a failed Result. It is a string, and handing it back up as the
// failure of another Result just works: `if (!r) return r.error();`.
class ErrorText : public std::string {
 public:
  using std::string::string;
  explicit ErrorText(std::string s) : std::string(std::move(s)) {}
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, ErrorText(std::move(error.message))) {}
  Result(const ErrorText& error) : v_(std::in_place_index<1>, error) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const ErrorText& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, ErrorText> v_;
};

// For bodies that succeed with nothing to say.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace calverond
