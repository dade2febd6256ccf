#pragma once
// The errors the program names. Each carries the program's own text; the general error report
// shows what() as it stands (see ErrorReportText for the full stop rule).

#include <stdexcept>
#include <string>

namespace grendix {

class EGrendixError : public std::runtime_error {
 public:
  explicit EGrendixError(const std::string& message) : std::runtime_error(message) {}
};

// "Cannot open file %s": a file could not be opened, or is no regular file. ErrorCode holds the
// errno value when there is one (ENOENT: the file is missing), else 0.
class EFOpenError : public EGrendixError {
 public:
  explicit EFOpenError(const std::string& path, int code = 0)
      : EGrendixError("Cannot open file " + path), ErrorCode(code) {}
  int ErrorCode;
};

// "Cannot create file %s": a file could not be created or written.
class EFCreateError : public EGrendixError {
 public:
  explicit EFCreateError(const std::string& path) : EGrendixError("Cannot create file " + path) {}
};

// An input/output error carrying the system's error code (errno here).
class EInOutError : public EGrendixError {
 public:
  EInOutError(const std::string& message, int code) : EGrendixError(message), ErrorCode(code) {}
  int ErrorCode;
};

// Registry failures: "Failed to set data for '%s'", "Invalid data type for '%s'".
class ERegistryException : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

}  // namespace grendix
