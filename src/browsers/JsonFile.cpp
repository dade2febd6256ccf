#include "browsers/JsonFile.h"

#include "core/Errors.h"
#include "core/ReadFile.h"

#include <sys/stat.h>

#include <exception>

namespace grendix {

std::optional<nlohmann::json> ReadJsonFile(const std::string& path,
                                           std::vector<std::string>& warnings, size_t maxBytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > maxBytes) {
    warnings.push_back("Skipped " + path + ": larger than " + std::to_string(maxBytes >> 20) +
                       " MiB");
    return std::nullopt;
  }
  std::string text;
  try {
    text = ReadFile(path, maxBytes);
  } catch (const std::exception& error) {
    warnings.push_back("Skipped " + path + ": " + ErrorMessage(error));
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    warnings.push_back("Skipped " + path + ": not valid JSON");
    return std::nullopt;
  }
  return value;
}

}  // namespace grendix
