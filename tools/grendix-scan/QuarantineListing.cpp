/*
 * Formats quarantine records as a tab-separated table or as a JSON array. For JSON, each text
 * field goes through AddText, which also stores a hexadecimal copy when the text is not valid
 * UTF-8. The final dump uses the replace handler, so those bad bytes show as U+FFFD instead of
 * stopping the output.
 */
#include "QuarantineListing.h"

#include "app/TargetListing.h"

#include <nlohmann/json.hpp>

namespace grendix {
namespace {

using nlohmann::json;

bool IsUtf8(const std::string& text) {
  // nlohmann::json's dump throws type_error on invalid UTF-8 under its default strict handler, so
  // a dump that succeeds proves the text is UTF-8.
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

std::string Hex(std::string_view bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // High nibble first, then low: byte 0xC3 becomes "c3".
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0F];
  }
  return out;
}

void AddText(json& object, const std::string& key, const std::string& text) {
  object[key] = text;
  if (!IsUtf8(text)) object[key + "_hex"] = Hex(text);
}

}  // namespace

std::string QuarantineTable(const std::vector<TQuarantineRecord>& records) {
  std::string out;
  for (const TQuarantineRecord& record : records) {
    for (const std::string* field :
         {&record.Id, &record.State, &record.Place, &record.Path, &record.DisplayName}) {
      out += EscapeField(*field);
      out += '\t';
    }
    out += std::to_string(record.Size);
    out += '\n';
  }
  return out;
}

std::string QuarantineJson(const std::vector<TQuarantineRecord>& records) {
  json list = json::array();
  for (const TQuarantineRecord& record : records) {
    json object = json::object();
    AddText(object, "id", record.Id);
    AddText(object, "state", record.State);
    AddText(object, "place", record.Place);
    AddText(object, "path", record.Path);
    AddText(object, "name", record.DisplayName);
    object["time"] = FormatQuarantineTime(record.Time);
    object["size"] = record.Size;
    list.push_back(std::move(object));
  }
  // The dump indents by two spaces and keeps non-ASCII as it is (ensure_ascii false). The replace
  // handler is what lets text that failed IsUtf8 still be written.
  return list.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace grendix
