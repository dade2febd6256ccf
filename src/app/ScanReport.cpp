/*
 * Builds the JSON report of one run: each setter replaces one section, and Json assembles them in
 * a fixed order, so the setters may be called in any order and again. SetMachine lists every
 * profile of the machine with, per registry view, the folders the path-template tokens stand for
 * and where each is found on this machine. SetObjects and SetExtensions list the scan's findings
 * and clean outcomes. Text serializes the whole document and Write sends it to a file or standard
 * output.
 */
#include "app/ScanReport.h"

#include "app/ScanTarget.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "database/PathTemplate.h"

#include <algorithm>
#include <exception>

namespace grendix {
namespace {

using json = nlohmann::ordered_json;

// The tokens after "%%root%%" are short names for earlier ones, and "%%user%%" names no folder.
bool IsFolderToken(std::string_view token) {
  return token != "%%user%%";
}

// Strips brackets and percent signs from both ends only, e.g. "%%root%%" becomes "root".
std::string TokenName(std::string_view token) {
  while (!token.empty() && (token.front() == '[' || token.front() == '%')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ']' || token.back() == '%')) token.remove_suffix(1);
  return std::string(token);
}

json PathOrNull(const std::optional<std::string>& path) {
  return path ? json(*path) : json(nullptr);
}

}  // namespace

json TokenFoldersJson(SystemFolders& folders, const TFolderLocator& locate) {
  json result = json::object();
  // A token's index is the step PathTemplateValue takes, so the loop walks by index rather than by
  // value.
  const auto& tokens = PathTemplateTokens();
  for (size_t step = 0; step < tokens.size(); ++step) {
    if (!IsFolderToken(tokens[step])) continue;
    std::string name = TokenName(tokens[step]);
    try {
      // A look-up that throws records its text for that token and the walk goes on, so one failing
      // folder does not cost the others.
      std::string value = PathTemplateValue(step, folders);
      result[name] = {{"value", value},
                      {"path", value.empty() ? json(nullptr) : PathOrNull(locate(value))}};
    } catch (const std::exception& error) {
      result[name] = {{"error", error.what()}};
    }
    // The test comes after the entry is written, so "%%root%%" itself is listed and only the
    // tokens after it are left out.
    if (tokens[step] == "%%root%%") break;
  }
  return result;
}

void TScanReport::SetProgram(const std::string& name, const std::string& version) {
  FProgram = {{"name", name}, {"version", version}};
}

void TScanReport::SetStarted(const std::string& started) {
  FStarted = started;
}

void TScanReport::SetDatabase(const std::string& version, const std::string& file, int lines) {
  // An empty file name is written as null.
  FDatabase = {
      {"version", version}, {"file", file.empty() ? json(nullptr) : json(file)}, {"lines", lines}};
}

void TScanReport::SetMachine(const TMachine& machine) {
  // For the host machine the description, 64bit, sid, folder and path fields are left out.
  const bool host = machine.Kind() == mkHost;
  FTarget = {{"kind", TargetKindName(machine.Kind())}, {"path", machine.Path()}};
  if (!host) {
    FTarget["description"] = machine.Description();
    FTarget["64bit"] = machine.Is64Bit();
  }
  FTarget["warnings"] = machine.Warnings();
  TFolderLocator locate = [&machine](const std::string& path) { return machine.Resolve(path); };
  FProfiles = json::array();
  for (size_t profile = 0; profile < machine.Profiles().size(); ++profile) {
    const TMachineProfile& p = machine.Profiles()[profile];
    json views = json::array();
    for (TRegistryBits view : machine.Views()) {
      // One set of folders per profile and per registry view; a view reports 32 bits when it is
      // rb32, 64 otherwise.
      std::unique_ptr<SystemFolders> folders = machine.Folders(profile, view);
      views.push_back(
          {{"bits", view == rb32 ? 32 : 64}, {"folders", TokenFoldersJson(*folders, locate)}});
    }
    json entry = {{"name", p.Name}};
    if (!host) {
      // An empty SID becomes null rather than an empty string.
      entry["sid"] = p.Sid.empty() ? json(nullptr) : json(p.Sid);
      entry["folder"] = p.Folder;
      entry["path"] = p.LinuxFolder;
    }
    entry["views"] = std::move(views);
    FProfiles.push_back(std::move(entry));
  }
}

void TScanReport::SetObjects(const std::vector<TFoundObject>& objects) {
  FObjects = json::array();
  for (const TFoundObject& object : objects) {
    // An object no clean has touched gets a null outcome.
    json outcome = object.Outcome ? json{{"removed", object.Outcome->Removed},
                                         {"reason", object.Outcome->Reason}}
                                  : json(nullptr);
    // The quarantine id is written only when there is an outcome with a non-empty Id; otherwise
    // null.
    const bool taken = object.Outcome && !object.Outcome->Id.empty();
    FObjects.push_back({{"kind", object.Kind},
                        {"name", object.Name},
                        {"template", object.Signature},
                        {"expanded", object.Expanded},
                        {"location", object.Location},
                        {"path", object.Path},
                        {"profiles", object.Profiles},
                        {"details", object.Details},
                        {"outcome", std::move(outcome)},
                        {"quarantine_id", taken ? json(object.Outcome->Id) : json(nullptr)}});
  }
}

void TScanReport::SetExtensions(const std::vector<TInstalledExtension>& extensions) {
  FExtensions = json::array();
  for (const TInstalledExtension& extension : extensions) {
    json entry = {{"browser", extension.Browser}, {"profile", extension.Profile}};
    // The ordered JSON keeps insertion order, so "user", when present, sits between "profile" and
    // "id".
    if (!extension.MachineProfile.empty()) entry["user"] = extension.MachineProfile;
    entry.update(json{{"id", extension.Id},
                      {"name", extension.Name},
                      {"version", extension.Version},
                      {"enabled", extension.Enabled},
                      {"installed_from", extension.InstalledFrom},
                      {"path", extension.Path.empty() ? json(nullptr) : json(extension.Path)}});
    FExtensions.push_back(std::move(entry));
  }
}

json TScanReport::Json() const {
  // "found" is the number of objects listed.
  return {{"program", FProgram}, {"started", FStarted},      {"database", FDatabase},
          {"target", FTarget},   {"profiles", FProfiles},    {"found", FObjects.size()},
          {"objects", FObjects}, {"extensions", FExtensions}};
}

std::string TScanReport::Text() const {
  // Indents by two spaces, leaves non-ASCII text unescaped and replaces bytes that are not valid
  // UTF-8 instead of throwing.
  return Json().dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void TScanReport::Write(const std::string& file, std::FILE* standardOutput) const {
  const std::string text = Text();
  if (file != "-") {
    WriteOutputFile(file, text);
    return;
  }
  // Both the write count and the flush are checked, since a buffered write can report success and
  // still fail when flushed.
  if (std::fwrite(text.data(), 1, text.size(), standardOutput) != text.size() ||
      std::fflush(standardOutput) != 0)
    throw EGrendixError("cannot write the report to standard output");
}

}  // namespace grendix
