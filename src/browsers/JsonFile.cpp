#include "browsers/JsonFile.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace grendix {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void SkipSpace(std::string_view text, size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
}

// Past the string that starts at AT; false when it does not end. Sixteen bytes are looked at
// a time for a quote or a backslash: a settings file is mostly short strings, for which a
// library call each costs more than the looking.
bool SkipString(std::string_view text, size_t& at) {
  const char* const begin = text.data();
  const size_t size = text.size();
  size_t p = at + 1;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (p + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash))));
    if (mask == 0) {
      p += 16;
      continue;
    }
    p += static_cast<size_t>(__builtin_ctz(mask));
    if (begin[p] == '"') {
      at = p + 1;
      return true;
    }
    p += 2;  // the backslash and the character it escapes
  }
#endif
  for (; p < size; ++p) {
    if (begin[p] == '"') {
      at = p + 1;
      return true;
    }
    if (begin[p] == '\\') ++p;
  }
  return false;
}

// The first byte from AT on that matters while a container is stepped over: a quote or a
// bracket; SIZE when there is none.
size_t NextStructural(const char* bytes, size_t at, size_t size) {
#if defined(__SSE2__)
  // '[' and '{' differ in one bit only, as do ']' and '}'.
  const __m128i quote = _mm_set1_epi8('"'), lowerCase = _mm_set1_epi8(0x20),
                open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  while (at + 16 <= size) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i folded = _mm_or_si128(chunk, lowerCase);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, quote),
                     _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)))));
    if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
    at += 16;
  }
#endif
  for (; at < size; ++at) {
    const char c = bytes[at];
    if (c == '"' || c == '{' || c == '[' || c == '}' || c == ']') return at;
  }
  return size;
}

// Past the value that starts at AT, brackets matched and strings stepped over; not checked
// further (the member that is kept is parsed for real).
bool SkipValue(std::string_view text, size_t& at) {
  if (at >= text.size()) return false;
  if (text[at] == '"') return SkipString(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !IsSpace(text[at]))
      ++at;
    return true;
  }
  int depth = 0;
  while ((at = NextStructural(text.data(), at, text.size())) < text.size()) {
    const char c = text[at];
    if (c == '"') {
      if (!SkipString(text, at)) return false;
      continue;
    }
    if (c == '{' || c == '[')
      ++depth;
    else if (--depth == 0)
      return ++at, true;
    ++at;
  }
  return false;
}

// The bytes of PATH, at most MAXBYTES; throws as ReadFile does. A file is read into a string of
// its size once: the general reader grows its buffer to find the end, which costs more than the
// scan of a settings file itself.
std::string ReadBounded(const std::string& path, size_t maxBytes) {
  TUniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<unsigned long long>(info.st_size) >= maxBytes)
    return ReadFile(path, maxBytes);  // says why, or reads what is there
  // One byte more than the file holds: a read that fills it means the file grew meanwhile.
  std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::pread(file.Get(), bytes.data() + filled, bytes.size() - filled,
                                static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadFile(path, maxBytes);
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled == bytes.size()) return ReadFile(path, maxBytes);
  bytes.resize(filled);
  return bytes;
}

std::optional<nlohmann::json> Read(const std::string& path, std::vector<std::string>& warnings,
                                   size_t maxBytes, const std::vector<std::string>* keep) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > maxBytes) {
    warnings.push_back("Skipped " + path + ": larger than " + std::to_string(maxBytes >> 20) +
                       " MiB");
    return std::nullopt;
  }
  std::string text;
  try {
    text = ReadBounded(path, maxBytes);
  } catch (const std::exception& error) {
    warnings.push_back("Skipped " + path + ": " + ErrorMessage(error));
    return std::nullopt;
  }
  nlohmann::json::parser_callback_t filter;
  if (keep)
    filter = [keep](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
      if (event != nlohmann::json::parse_event_t::key || depth < 1 ||
          static_cast<size_t>(depth) > keep->size())
        return true;
      return parsed.is_string() && parsed.get_ref<const std::string&>() == (*keep)[depth - 1];
    };
  nlohmann::json value = nlohmann::json::parse(text, filter, false);
  if (value.is_discarded()) {
    warnings.push_back("Skipped " + path + ": not valid JSON");
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<nlohmann::json> ReadJsonFile(const std::string& path,
                                           std::vector<std::string>& warnings, size_t maxBytes) {
  return Read(path, warnings, maxBytes, nullptr);
}

std::optional<std::vector<std::pair<std::string_view, std::string_view>>> ObjectMembers(
    std::string_view text) {
  std::vector<std::pair<std::string_view, std::string_view>> members;
  size_t at = 0;
  SkipSpace(text, at);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ++at;
  SkipSpace(text, at);
  if (at < text.size() && text[at] == '}') {
    ++at;
  } else {
    while (true) {
      SkipSpace(text, at);
      if (at >= text.size() || text[at] != '"') return std::nullopt;
      const size_t keyStart = at + 1;
      if (!SkipString(text, at)) return std::nullopt;
      const std::string_view name = text.substr(keyStart, at - 1 - keyStart);
      SkipSpace(text, at);
      if (at >= text.size() || text[at] != ':') return std::nullopt;
      ++at;
      SkipSpace(text, at);
      const size_t valueStart = at;
      if (!SkipValue(text, at)) return std::nullopt;
      members.emplace_back(name, text.substr(valueStart, at - valueStart));
      SkipSpace(text, at);
      if (at < text.size() && text[at] == '}') break;
      if (at >= text.size() || text[at] != ',') return std::nullopt;
      ++at;
    }
    ++at;  // past the closing brace
  }
  SkipSpace(text, at);
  if (at != text.size()) return std::nullopt;
  return members;
}

std::optional<std::string_view> TopLevelMemberText(std::string_view text, std::string_view key) {
  const auto members = ObjectMembers(text);
  if (!members) return std::nullopt;
  for (const auto& [name, value] : *members)
    if (name == key) return value;
  return std::nullopt;
}

std::optional<nlohmann::json> ReadJsonMember(const std::string& path,
                                             const std::vector<std::string>& keep,
                                             std::vector<std::string>& warnings,
                                             const std::function<bool(const std::string&)>& entry) {
  if (keep.empty()) return ReadJsonFile(path, warnings);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  std::string text;
  try {
    text = ReadBounded(path, MaxBrowserFileBytes);
  } catch (const std::exception&) {
    // The full read says why, in the same words as for any other file.
    return Read(path, warnings, MaxBrowserFileBytes, &keep);
  }
  // Down the named members, each object stepped through whole, so that a file cut or damaged
  // after a member is noticed as well; then only the wanted entries of the last one are parsed.
  nlohmann::json result = nlohmann::json::object();
  nlohmann::json* into = &result;
  std::string_view current = text;
  bool intact = true;
  for (size_t level = 0; intact; ++level) {
    const auto members = ObjectMembers(current);
    if (!members) {
      intact = false;
      break;
    }
    if (level == keep.size()) {
      for (const auto& [name, value] : *members) {
        const std::string key(name);
        if (entry && !entry(key)) continue;
        nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
        if (parsed.is_discarded()) {
          intact = false;
          break;
        }
        (*into)[key] = std::move(parsed);
      }
      break;
    }
    auto member = std::find_if(members->begin(), members->end(),
                               [&](const auto& m) { return m.first == keep[level]; });
    if (member == members->end()) break;
    into = &((*into)[keep[level]] = nlohmann::json::object());
    current = member->second;
  }
  if (intact) return result;
  // Damage somewhere: the whole file decides, with its warning.
  return Read(path, warnings, MaxBrowserFileBytes, &keep);
}

}  // namespace grendix
