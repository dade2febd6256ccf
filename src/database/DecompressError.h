#pragma once

#include "core/Errors.h"

namespace grendix {

// A bzip2 stream that libbz2 rejects. Code is libbz2's (negative) result.
class EDecompressError : public EGrendixError {
 public:
  explicit EDecompressError(int code)
      : EGrendixError("bzip2 decompression failed (libbz2 code " + std::to_string(code) + ")"),
        Code(code) {}
  EDecompressError(int code, const std::string& message) : EGrendixError(message), Code(code) {}
  int Code;
};

}  // namespace grendix
