// Failures of system steps as values: an Error holds the debug form that a fatal
// failure report prints, and Result<T> holds either a value or an Error.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velmark {

struct Error {
  // Shown after the context text of a report, e.g.
  // «Os { code: 2, kind: NotFound, message: "No such file or directory" }».
  std::string debug;
};

// An operating-system error from its errno value: number, kind name and message.
[[nodiscard]] Error os_error(int code);

// An error raised by this program itself, with a kind name and a message.
[[nodiscard]] Error custom_error(std::string_view kind, std::string_view message);

// The kind name for an errno value, e.g. "NotFound" for ENOENT.
[[nodiscard]] std::string_view error_kind_name(int code);

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  Error& error() { return std::get<1>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// A step that yields nothing but success or an Error.
using Status = Result<std::monostate>;

inline Status ok_status() { return Status(std::monostate{}); }

}  // namespace velmark
