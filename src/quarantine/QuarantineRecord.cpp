/*
 * Turns a TQuarantineRecord into its "Key=Value" text and back. FormatQuarantineRecord always
 * writes the five required keys and State, and writes each optional key only when it differs from
 * the record's default, so an absent key reads back as that default. ParseQuarantineRecord first
 * gathers every line into a map, refusing lines without "=" and repeated keys. It then checks the
 * required keys and converts each value in turn. Any bad value throws through Damaged, so a caller
 * gets either a whole record or an EGrendixError, never a partly filled one.
 */
#include "quarantine/QuarantineRecord.h"

#include "core/Errors.h"
#include "core/PercentEscape.h"
#include "core/TextList.h"

#include <charconv>
#include <cstdio>
#include <map>

namespace grendix {
namespace {

// The keys every record must carry; State and all later keys may be absent.
const char* const Keys[] = {"Id", "Path", "Name", "Time", "Size"};

// Every parse failure ends here, so all of them carry the same "Damaged quarantine record: "
// prefix.
[[noreturn]] void Damaged(const std::string& what) {
  throw EGrendixError("Damaged quarantine record: " + what);
}

// PercentUnescape gives no value on a malformed escape; that becomes a damaged-record error
// quoting the raw value.
std::string Unescape(std::string_view value) {
  std::optional<std::string> bytes = PercentUnescape(value);
  if (!bytes) Damaged("bad escape in \"" + std::string(value) + "\"");
  return *bytes;
}

// Accepts only the exact form FormatQuarantineTime writes. %n stores how many characters were read
// and does not count toward the 7 conversions, so text after the "Z" makes used differ from the
// size and is refused.
std::time_t ParseTime(const std::string& text) {
  std::tm parts{};
  char zone = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone,
                  &used) != 7 ||
      zone != 'Z' || static_cast<size_t>(used) != text.size())
    Damaged("bad time \"" + text + "\"");
  // std::tm counts years from 1900 and months from 0: "2026-12-13" becomes 126, 11 and 13. timegm
  // reads the parts as UTC, matching the gmtime_r used when formatting.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return ::timegm(&parts);
}

// from_chars takes no sign or leading space, and an overflowing number gives an error; the end
// check refuses trailing text such as "12x".
std::uint64_t ParseSize(const std::string& text) {
  std::uint64_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    Damaged("bad size \"" + text + "\"");
  return size;
}

// Written as decimal "DEVICE:INODE", for example 2049:131074.
std::string FormatIdentity(const TFolderIdentity& identity) {
  return std::to_string(identity.Device) + ":" + std::to_string(identity.Inode);
}

TFolderIdentity ParseIdentity(const std::string& text) {
  unsigned long long device = 0, inode = 0;
  const size_t colon = text.find(':');
  const char* end = text.data() + text.size();
  // Each number must end exactly where its part ends: "2049:" (nothing after the colon),
  // "2049:13x" and a second colon all stop the inode parse early or leave it empty, and are
  // refused.
  if (colon == std::string::npos ||
      std::from_chars(text.data(), text.data() + colon, device).ptr != text.data() + colon ||
      colon + 1 == text.size() || std::from_chars(text.data() + colon + 1, end, inode).ptr != end)
    Damaged("bad folder identity \"" + text + "\"");
  return {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
}

// "UID:GID:MODE", the mode in octal.
TFileOwner ParseOwner(const std::string& text) {
  unsigned long uid = 0, gid = 0, mode = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  // Parses one field in BASE that must end at STOP; a STOP of '\0' means the field must run to the
  // end of the text. An empty field is refused, and AT then moves past the stop character.
  auto number = [&](unsigned long& value, int base, char stop) {
    const auto [next, error] = std::from_chars(at, end, value, base);
    if (error != std::errc() || next == at || (stop ? next == end || *next != stop : next != end))
      Damaged("bad owner \"" + text + "\"");
    at = stop ? next + 1 : next;
  };
  number(uid, 10, ':');
  number(gid, 10, ':');
  number(mode, 8, '\0');
  // Only the permission bits, setuid, setgid and sticky included, may appear, so anything above
  // 07777 is refused.
  if (mode > 07777) Damaged("bad owner \"" + text + "\"");
  return {static_cast<uid_t>(uid), static_cast<gid_t>(gid), static_cast<mode_t>(mode)};
}

}  // namespace

// When gmtime_r cannot break the time down or strftime does not fit, the epoch text is written
// instead, so the record still parses.
std::string FormatQuarantineTime(std::time_t time) {
  std::tm parts{};
  char buffer[32];
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
    return "1970-01-01T00:00:00Z";
  return buffer;
}

std::string FormatQuarantineRecord(const TQuarantineRecord& record) {
  TTextList lines;
  lines.Add("Id=" + PercentEscape(record.Id));
  lines.Add("Path=" + PercentEscape(record.Path));
  lines.Add("Name=" + PercentEscape(record.DisplayName));
  lines.Add("Time=" + FormatQuarantineTime(record.Time));
  lines.Add("Size=" + std::to_string(record.Size));
  lines.Add("State=" + PercentEscape(record.State));
  if (!record.Step.empty()) lines.Add("Step=" + PercentEscape(record.Step));
  if (!record.Place.empty()) lines.Add("Place=" + PercentEscape(record.Place));
  if (record.Origin) lines.Add("Origin=" + FormatIdentity(*record.Origin));
  if (record.Holder) lines.Add("Holder=" + FormatIdentity(*record.Holder));
  // "folder" is left out because it is the default a parse fills in.
  if (record.Kind != "folder") lines.Add("Kind=" + PercentEscape(record.Kind));
  if (!record.Batch.empty()) lines.Add("Batch=" + PercentEscape(record.Batch));
  if (!record.Group.empty()) lines.Add("Group=" + PercentEscape(record.Group));
  if (!record.After.empty()) lines.Add("After=" + PercentEscape(record.After));
  if (record.Owner) {
    char mode[8];
    // File-type bits are masked off so ParseOwner's 07777 limit holds, and %04o pads to four octal
    // digits: mode 0600 is written "0600", giving "1000:1000:0600".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(record.Owner->Mode & 07777));
    lines.Add("Owner=" + std::to_string(record.Owner->Uid) + ":" +
              std::to_string(record.Owner->Gid) + ":" + mode);
  }
  return lines.Text();
}

TQuarantineRecord ParseQuarantineRecord(std::string_view text) {
  TTextList lines;
  lines.SetText(text);
  std::map<std::string, std::string> values;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    // Split at the first "=", so a value may itself contain "=".
    size_t eq = line.find('=');
    if (eq == std::string::npos) Damaged("line without \"=\": \"" + line + "\"");
    // emplace fails on a repeated key; that is refused rather than letting one value silently win.
    if (!values.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
      Damaged("\"" + line.substr(0, eq) + "\" given twice");
  }
  // Keys outside the known set stay in the map and are simply never read.
  for (const char* key : Keys)
    if (values.find(key) == values.end()) Damaged(std::string("\"") + key + "\" missing");
  TQuarantineRecord record;
  // operator[] only reads here, since every required key was checked just above.
  record.Id = Unescape(values["Id"]);
  record.Path = Unescape(values["Path"]);
  record.DisplayName = Unescape(values["Name"]);
  record.Time = ParseTime(values["Time"]);
  record.Size = ParseSize(values["Size"]);
  // Without a State line the record keeps its default "complete".
  if (auto state = values.find("State"); state != values.end()) {
    record.State = Unescape(state->second);
    if (record.State != "moving" && record.State != "complete" && record.State != "restoring" &&
        record.State != "deleting" && record.State != "changing")
      Damaged("unknown state \"" + record.State + "\"");
  }
  if (auto step = values.find("Step"); step != values.end()) record.Step = Unescape(step->second);
  if (auto place = values.find("Place"); place != values.end())
    record.Place = Unescape(place->second);
  if (auto origin = values.find("Origin"); origin != values.end())
    record.Origin = ParseIdentity(origin->second);
  if (auto holder = values.find("Holder"); holder != values.end())
    record.Holder = ParseIdentity(holder->second);
  if (auto kind = values.find("Kind"); kind != values.end()) {
    record.Kind = Unescape(kind->second);
    if (record.Kind != "folder" && record.Kind != "file")
      Damaged("unknown kind \"" + record.Kind + "\"");
  }
  // The three optional text fields are handled alike: each is unescaped when present and left
  // empty otherwise.
  for (auto [key, field] : {std::pair{"Batch", &record.Batch}, std::pair{"Group", &record.Group},
                            std::pair{"After", &record.After}})
    if (auto value = values.find(key); value != values.end()) *field = Unescape(value->second);
  if (auto owner = values.find("Owner"); owner != values.end())
    record.Owner = ParseOwner(owner->second);
  return record;
}

}  // namespace grendix
