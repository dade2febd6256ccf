#include "app/ErrorReport.h"

#include <cstring>

namespace grendix {

std::string ErrorReportText(const std::string& message) {
  if (!message.empty() &&
      static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

std::string InOutErrorText(int code) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static text instead of filling BUFFER.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  std::string wording = text ? text : "";
  if (wording.empty() || wording.rfind("Unknown error", 0) == 0)
    return "I/O error " + std::to_string(code);
  return wording;
}

}  // namespace grendix
