#include "browsers/SettingsEdit.h"

#include "browsers/JsonSpans.h"
#include "browsers/PolicyInstall.h"
#include "core/Errors.h"

#include <functional>
#include <optional>
#include <vector>

namespace grendix {
namespace {

// The checked text, which must hold an object.
TJsonText Parse(std::string_view text) {
  TJsonText json(text);
  if (!json.IsObject(json.Root())) throw EGrendixError("not a JSON object");
  return json;
}

// The values at the end of KEYS from FROM: a key written twice is followed both ways, so that an
// entry is found in whichever copy a reader takes.
std::vector<TJsonSpan> Path(const TJsonText& json, TJsonSpan from,
                            std::initializer_list<std::string_view> keys) {
  std::vector<TJsonSpan> at{from};
  for (const std::string_view key : keys) {
    std::vector<TJsonSpan> next;
    for (const TJsonSpan value : at)
      for (const TJsonSpan member : json.Members(value, key)) next.push_back(member);
    at = std::move(next);
  }
  return at;
}

// Every member ID of each object of OBJECTS.
void EraseMember(const TJsonText& json, const std::vector<TJsonSpan>& objects,
                 const std::string& id, TJsonEdits& edits) {
  for (const TJsonSpan object : objects)
    if (json.IsObject(object))
      RemoveItems(
          json, object, [&](const TJsonItem& item) { return json.StringIs(item.Key, id); }, edits);
}

// Every string element of the arrays ARRAYS that NAMES says names the extension.
void EraseStrings(const TJsonText& json, const std::vector<TJsonSpan>& arrays,
                  const std::function<bool(const std::string&)>& names, TJsonEdits& edits) {
  for (const TJsonSpan array : arrays)
    if (json.IsArray(array))
      RemoveItems(
          json, array,
          [&](const TJsonItem& item) {
            return json.IsString(item.Value) && names(json.String(item.Value));
          },
          edits);
}

// The IDs of KEY, comma-separated, but ID; nullopt when KEY does not name ID.
std::optional<std::string> KeyWithout(const std::string& key, const std::string& id) {
  std::string rest;
  bool named = false;
  size_t start = 0;
  while (start <= key.size()) {
    size_t comma = key.find(',', start);
    if (comma == std::string::npos) comma = key.size();
    const std::string_view part(key.data() + start, comma - start);
    if (part == id)
      named = true;
    else if (!part.empty())
      rest += (rest.empty() ? "" : ",") + std::string(part);
    start = comma + 1;
  }
  if (!named) return std::nullopt;
  return rest;
}

// ExtensionSettings: the member ID goes, a member naming several IDs keeps the others under a
// key without it. Should that key be one the object has already, both stay: readers take the
// last, as they took the last of two members before.
void EraseFromSettings(const TJsonText& json, const std::vector<TJsonSpan>& objects,
                       const std::string& id, TJsonEdits& edits) {
  for (const TJsonSpan settings : objects) {
    if (!json.IsObject(settings)) continue;
    RemoveItems(
        json, settings,
        [&](const TJsonItem& item) {
          if (json.StringIs(item.Key, id)) return true;
          const std::optional<std::string> rest = KeyWithout(json.String(item.Key), id);
          if (!rest) return false;
          if (rest->empty()) return true;
          edits.Replace(item.Key, JsonQuoted(*rest));
          return false;
        },
        edits);
  }
}

std::optional<std::string> Edited(std::string_view text, const TJsonEdits& edits) {
  if (edits.Empty()) return std::nullopt;
  return edits.AppliedTo(text);
}

}  // namespace

std::optional<std::string> ChromiumPreferencesWithout(std::string_view text,
                                                      const std::string& id) {
  const TJsonText json = Parse(text);
  TJsonEdits edits;
  EraseMember(json, Path(json, json.Root(), {"extensions", "settings"}), id, edits);
  EraseMember(json, Path(json, json.Root(), {"protection", "macs", "extensions", "settings"}), id,
              edits);
  return Edited(text, edits);
}

std::optional<std::string> FirefoxAddonsWithout(std::string_view text, const std::string& id) {
  const TJsonText json = Parse(text);
  TJsonEdits edits;
  for (const TJsonSpan addons : json.Members(json.Root(), "addons"))
    if (json.IsArray(addons))
      RemoveItems(
          json, addons,
          [&](const TJsonItem& addon) {
            // Of an ID written twice, the last is the one Firefox reads.
            const std::vector<TJsonSpan> ids = json.Members(addon.Value, "id");
            return !ids.empty() && json.StringIs(ids.back(), id);
          },
          edits);
  return Edited(text, edits);
}

std::optional<std::string> PolicyWithout(std::string_view text, const std::string& id,
                                         TBrowserFamily family) {
  const TJsonText json = Parse(text);
  TJsonEdits edits;
  if (family == bfFirefox) {
    EraseFromSettings(json, Path(json, json.Root(), {"policies", "ExtensionSettings"}), id, edits);
    EraseStrings(
        json, Path(json, json.Root(), {"policies", "Extensions", "Install"}),
        [&](const std::string& entry) { return InstallEntryId(entry) == id; }, edits);
  } else {
    EraseStrings(
        json, json.Members(json.Root(), "ExtensionInstallForcelist"),
        [&](const std::string& entry) { return entry.substr(0, entry.find(';')) == id; }, edits);
    EraseFromSettings(json, json.Members(json.Root(), "ExtensionSettings"), id, edits);
  }
  return Edited(text, edits);
}

namespace {

bool Installs(const TJsonText& json) {
  return !json.Members(json.Root(), "external_crx").empty() ||
         !json.Members(json.Root(), "external_update_url").empty();
}

}  // namespace

bool ExternalInstallInstalls(std::string_view text) {
  try {
    return Installs(TJsonText(text));
  } catch (const EGrendixError&) {
    return false;  // damaged, or more than the browser reads: it installs nothing from it
  }
}

std::optional<std::string> ExternalInstallWithout(std::string_view text) {
  // A text refused for its bounds is reported, not called harmless: it may install.
  std::optional<TJsonText> json;
  try {
    json.emplace(text);
  } catch (const EJsonBound&) {
    throw;
  } catch (const EGrendixError&) {
    return std::nullopt;  // damaged: the browser installs nothing from it
  }
  if (!Installs(*json)) return std::nullopt;
  return std::string("{}\n");
}

}  // namespace grendix
