// Status and Result<T>: how every platform call that can fail reports it.
//
// "Not found", "locked", "conflict" and "in use" are ordinary outcomes that callers
// branch on; corruption names the file, the field or page and the byte offset in its
// message. A Status is cheap to copy; an ok Status carries no message.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace core {

enum class StatusCode {
  kOk = 0,
  kNotFound,         // file, record, key, variable or tag does not exist
  kExists,           // exclusive create of something that exists
  kLocked,           // a lock is held by another process or another view
  kInUse,            // exclusive use refused: the table is open elsewhere
  kConflict,         // the record changed on disk since it was read
  kCorruption,       // a file's bytes disagree with its format
  kInvalidArgument,  // a caller passed a value the operation cannot take
  kOverflow,         // a value does not fit its field or type
  kUnsupported,      // a file variant or operation we do not handle
  kIOError,          // the operating system refused a read, write or open
  kSyntax,           // an expression or text could not be parsed
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}

  static Status Ok() { return {}; }
  static Status NotFound(std::string m) { return {StatusCode::kNotFound, std::move(m)}; }
  static Status Exists(std::string m) { return {StatusCode::kExists, std::move(m)}; }
  static Status Locked(std::string m) { return {StatusCode::kLocked, std::move(m)}; }
  static Status InUse(std::string m) { return {StatusCode::kInUse, std::move(m)}; }
  static Status Conflict(std::string m) { return {StatusCode::kConflict, std::move(m)}; }
  static Status Corruption(std::string m) { return {StatusCode::kCorruption, std::move(m)}; }
  static Status InvalidArgument(std::string m) {
    return {StatusCode::kInvalidArgument, std::move(m)};
  }
  static Status Overflow(std::string m) { return {StatusCode::kOverflow, std::move(m)}; }
  static Status Unsupported(std::string m) { return {StatusCode::kUnsupported, std::move(m)}; }
  static Status IOError(std::string m) { return {StatusCode::kIOError, std::move(m)}; }
  static Status Syntax(std::string m) { return {StatusCode::kSyntax, std::move(m)}; }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }
  bool is(StatusCode c) const { return code_ == c; }

  // "Corruption: raw.dbf: header length 1025 disagrees with 31 fields (offset 8)".
  std::string to_string() const;

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

const char* status_code_name(StatusCode code);

// A value or the Status that explains why there is none. Accessing the value of a
// failed Result is a programmer error (asserted).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace core

#define INV_CONCAT_INNER(a, b) a##b
#define INV_CONCAT(a, b) INV_CONCAT_INNER(a, b)

// Returns the Status of `expr` from the enclosing function when it is not ok.
#define INV_RETURN_IF_ERROR(expr)              \
  do {                                         \
    ::core::Status inv_status_ = (expr);       \
    if (!inv_status_.ok()) return inv_status_; \
  } while (false)

// `lhs` = the value of the Result `expr`, or return its Status.
#define INV_ASSIGN_OR_RETURN(lhs, expr) \
  INV_ASSIGN_OR_RETURN_IMPL(INV_CONCAT(inv_result_, __LINE__), lhs, expr)
#define INV_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return tmp.status();             \
  lhs = std::move(tmp).value()
