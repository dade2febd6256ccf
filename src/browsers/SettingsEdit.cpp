#include "browsers/SettingsEdit.h"

#include "browsers/PolicyInstall.h"
#include "core/Errors.h"

#include <nlohmann/json.hpp>

namespace grendix {
namespace {

using json = nlohmann::ordered_json;

json Parse(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) throw EGrendixError("not a JSON object");
  return value;
}

// As the browser wrote it: Chromium writes one line, people and Firefox's policies indent.
std::string Written(const json& value, std::string_view original) {
  const bool lines =
      original.find('\n') != std::string_view::npos && original.find('\n') + 1 < original.size();
  std::string text = lines ? value.dump(2) : value.dump();
  if (original.ends_with('\n')) text += '\n';
  return text;
}

json* Child(json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

json* Path(json& object, std::initializer_list<const char*> keys) {
  json* at = &object;
  for (const char* key : keys)
    if (!(at = Child(*at, key))) return nullptr;
  return at;
}

bool EraseMember(json* object, const std::string& key) {
  return object && object->is_object() && object->erase(key) > 0;
}

// ExtensionSettings: the member ID goes, a member naming several IDs keeps the others.
bool EraseFromSettings(json* settings, const std::string& id) {
  if (!settings || !settings->is_object()) return false;
  bool changed = false;
  json kept = json::object();
  for (auto& [key, value] : settings->items()) {
    std::string rest;
    bool named = false;
    size_t start = 0;
    while (start <= key.size()) {
      size_t comma = key.find(',', start);
      if (comma == std::string::npos) comma = key.size();
      const std::string part = key.substr(start, comma - start);
      if (part == id)
        named = true;
      else if (!part.empty())
        rest += (rest.empty() ? "" : ",") + part;
      start = comma + 1;
    }
    if (!named) {
      kept[key] = std::move(value);
      continue;
    }
    changed = true;
    if (!rest.empty()) kept[rest] = std::move(value);
  }
  if (changed) *settings = std::move(kept);
  return changed;
}

bool EraseFromForcelist(json* list, const std::string& id) {
  if (!list || !list->is_array()) return false;
  const size_t before = list->size();
  json kept = json::array();
  for (json& item : *list)
    if (!(item.is_string() && item.get_ref<const std::string&>().substr(
                                  0, item.get_ref<const std::string&>().find(';')) == id))
      kept.push_back(std::move(item));
  if (kept.size() == before) return false;
  *list = std::move(kept);
  return true;
}

}  // namespace

std::optional<std::string> ChromiumPreferencesWithout(std::string_view text,
                                                      const std::string& id) {
  json value = Parse(text);
  const bool entry = EraseMember(Path(value, {"extensions", "settings"}), id);
  const bool mac = EraseMember(Path(value, {"protection", "macs", "extensions", "settings"}), id);
  if (!entry && !mac) return std::nullopt;
  return Written(value, text);
}

std::optional<std::string> FirefoxAddonsWithout(std::string_view text, const std::string& id) {
  json value = Parse(text);
  json* addons = Child(value, "addons");
  if (!addons || !addons->is_array()) return std::nullopt;
  json kept = json::array();
  for (json& addon : *addons) {
    const json* addonId = Child(addon, "id");
    if (!(addonId && addonId->is_string() && addonId->get_ref<const std::string&>() == id))
      kept.push_back(std::move(addon));
  }
  if (kept.size() == addons->size()) return std::nullopt;
  *addons = std::move(kept);
  return Written(value, text);
}

std::optional<std::string> PolicyWithout(std::string_view text, const std::string& id,
                                         TBrowserFamily family) {
  json value = Parse(text);
  bool changed = false;
  if (family == bfFirefox) {
    changed = EraseFromSettings(Path(value, {"policies", "ExtensionSettings"}), id);
    if (json* install = Path(value, {"policies", "Extensions", "Install"});
        install && install->is_array()) {
      json kept = json::array();
      for (json& entry : *install)
        if (!(entry.is_string() && InstallEntryId(entry.get<std::string>()) == id))
          kept.push_back(std::move(entry));
      if (kept.size() != install->size()) {
        *install = std::move(kept);
        changed = true;
      }
    }
  } else {
    changed = EraseFromForcelist(Child(value, "ExtensionInstallForcelist"), id);
    changed = EraseFromSettings(Child(value, "ExtensionSettings"), id) || changed;
  }
  if (!changed) return std::nullopt;
  return Written(value, text);
}

bool ExternalInstallInstalls(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  return value.is_object() &&
         (value.contains("external_crx") || value.contains("external_update_url"));
}

std::optional<std::string> ExternalInstallWithout(std::string_view text) {
  if (!ExternalInstallInstalls(text)) return std::nullopt;
  return std::string("{}\n");
}

}  // namespace grendix
