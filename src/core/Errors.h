#pragma once
// The errors the program names. Each carries the program's own text; the general error report
// shows what() as it stands (see ErrorReportText for the full stop rule).

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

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

// "Cannot create file %s": a file could not be created or written. ErrorCode as above.
class EFCreateError : public EGrendixError {
 public:
  explicit EFCreateError(const std::string& path, int code = 0)
      : EGrendixError("Cannot create file " + path), ErrorCode(code) {}
  int ErrorCode;
};

// An input/output error carrying the system's error code (errno here), and the path it concerns
// where the message itself does not name it.
class EInOutError : public EGrendixError {
 public:
  EInOutError(const std::string& message, int code, std::string path = std::string())
      : EGrendixError(message), ErrorCode(code), Path(std::move(path)) {}
  int ErrorCode;
  std::string Path;
};

// What failed and why, for a command line: the message with the path or the system's reason it
// leaves out. The windows show what() alone, as the program always has.
inline std::string ErrorMessage(const std::exception& error) {
  std::string message = error.what();
  int code = 0;
  if (auto open = dynamic_cast<const EFOpenError*>(&error)) code = open->ErrorCode;
  if (auto create = dynamic_cast<const EFCreateError*>(&error)) code = create->ErrorCode;
  if (code != 0) return message + ": " + std::strerror(code);
  if (auto io = dynamic_cast<const EInOutError*>(&error); io && !io->Path.empty())
    return io->Path + ": " + message;
  return message;
}

// Registry failures: "Failed to set data for '%s'", "Invalid data type for '%s'".
class ERegistryException : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

}  // namespace grendix
