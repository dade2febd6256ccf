#include "browsers/JsonFile.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace grendix {

namespace {

// Files are read into one buffer per thread, kept for the next file, with room after the text for
// simdjson, which reads past the end of what it parses; and simdjson's parser is kept alike. A
// fresh buffer and parser for each file cost more in page faults and clearing than the reading.
struct TReadBuffer {
  std::string Bytes;  // grows, never shrinks while small
  simdjson::ondemand::parser Parser;

  char* Room(size_t length) {
    if (Bytes.size() < length + simdjson::SIMDJSON_PADDING)
      Bytes.resize(length + simdjson::SIMDJSON_PADDING);
    return Bytes.data();
  }
  // What a rare big file took is not kept.
  void Trim() {
    constexpr size_t KeptBytes = size_t{4} << 20;
    if (Bytes.size() <= KeptBytes) return;
    Bytes = std::string();
    Parser = simdjson::ondemand::parser();
  }
};

thread_local TReadBuffer Buffer;

// TEXT copied into the buffer.
std::string_view Buffered(std::string_view text) {
  char* room = Buffer.Room(text.size());
  std::copy(text.begin(), text.end(), room);
  return std::string_view(room, text.size());
}

// The bytes of PATH in the buffer, until the next read; nullopt when PATH does not exist, and
// with one line added to WARNINGS when it cannot be read or holds more than MAXBYTES.
std::optional<std::string_view> ReadText(const std::string& path,
                                         std::vector<std::string>& warnings, size_t maxBytes) {
  Buffer.Trim();
  TUniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.Valid() && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  struct stat info {};
  const bool regular = file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
  if (regular && static_cast<unsigned long long>(info.st_size) > maxBytes) {
    warnings.push_back("Skipped " + path + ": larger than " + std::to_string(maxBytes >> 20) +
                       " MiB");
    return std::nullopt;
  }
  try {
    if (regular) {
      // One byte more than the file holds: a read that fills it means the file grew meanwhile.
      const size_t wanted = static_cast<size_t>(info.st_size) + 1;
      char* room = Buffer.Room(wanted);
      size_t filled = 0;
      bool failed = false;
      while (filled < wanted) {
        const ssize_t got =
            ::pread(file.Get(), room + filled, wanted - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        failed = got < 0;
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
      }
      if (!failed && filled < wanted) return std::string_view(room, filled);
    }
    // Not a regular file, grown meanwhile or a failed read: the general reader says why, or
    // reads what is there.
    return Buffered(ReadFile(path, maxBytes));
  } catch (const std::exception& error) {
    warnings.push_back("Skipped " + path + ": " + ErrorMessage(error));
    return std::nullopt;
  }
}

using TEntryFilter = std::function<bool(const std::string&)>;

// The members KEEP names from LEVEL down, added to INTO; every object on the way is walked to its
// end, so that a file cut or damaged after a member is noticed. False on damage.
bool Walk(simdjson::ondemand::object object, const std::vector<std::string>& keep, size_t level,
          const TEntryFilter& entry, nlohmann::json& into) {
  bool descended = false;
  for (auto field : object) {
    std::string_view name;
    if (field.unescaped_key().get(name)) return false;
    const bool entries = level == keep.size();
    if (entries ? entry && !entry(std::string(name)) : descended || name != keep[level])
      continue;  // the iteration steps over the value
    // Only objects are of interest: an entry is one, and so is each member on the way.
    simdjson::ondemand::object member;
    if (const auto error = field.value().get_object().get(member)) {
      if (error == simdjson::INCORRECT_TYPE) continue;
      return false;
    }
    if (entries) {
      std::string_view text;
      if (member.raw_json().get(text)) return false;
      nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
      if (parsed.is_discarded()) return false;
      into[std::string(name)] = std::move(parsed);
    } else {
      descended = true;
      if (!Walk(member, keep, level + 1, entry, into[keep[level]] = nlohmann::json::object()))
        return false;
    }
  }
  return true;
}

// JsonMember on TEXT, which lies at the start of the buffer.
std::optional<nlohmann::json> BufferedMember(std::string_view text,
                                             const std::vector<std::string>& keep,
                                             const TEntryFilter& entry) {
  // simdjson steps over a large member by its index of the text's structure, in a fraction of
  // the time a full parse takes.
  simdjson::ondemand::document document;
  simdjson::ondemand::object top;
  nlohmann::json result = nlohmann::json::object();
  if (!Buffer.Parser.iterate(text.data(), text.size(), Buffer.Bytes.size()).get(document) &&
      !document.get_object().get(top) && Walk(top, keep, 0, entry, result) &&
      document.current_location().error() == simdjson::OUT_OF_BOUNDS)  // nothing after it
    return result;
  // Anything else, whether damage or JSON that the walk does not take (a top-level value other
  // than an object, nesting deeper than its bound), the full parse decides.
  const nlohmann::json::parser_callback_t filter =
      [&keep](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event != nlohmann::json::parse_event_t::key || depth < 1 ||
            static_cast<size_t>(depth) > keep.size())
          return true;
        return parsed.is_string() && parsed.get_ref<const std::string&>() == keep[depth - 1];
      };
  nlohmann::json value = nlohmann::json::parse(text, filter, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<nlohmann::json> ReadJsonFile(const std::string& path,
                                           std::vector<std::string>& warnings, size_t maxBytes) {
  const std::optional<std::string_view> text = ReadText(path, warnings, maxBytes);
  if (!text) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded()) {
    warnings.push_back("Skipped " + path + ": not valid JSON");
    return std::nullopt;
  }
  return value;
}

std::optional<nlohmann::json> JsonMember(std::string_view text,
                                         const std::vector<std::string>& keep,
                                         const TEntryFilter& entry) {
  return BufferedMember(Buffered(text), keep, entry);
}

std::optional<nlohmann::json> ReadJsonMember(const std::string& path,
                                             const std::vector<std::string>& keep,
                                             std::vector<std::string>& warnings,
                                             const TEntryFilter& entry) {
  const std::optional<std::string_view> text = ReadText(path, warnings, MaxBrowserFileBytes);
  if (!text) return std::nullopt;
  std::optional<nlohmann::json> value = BufferedMember(*text, keep, entry);
  if (!value) warnings.push_back("Skipped " + path + ": not valid JSON");
  return value;
}

}  // namespace grendix
