#include "app/ScanReport.h"

#include "app/ScanTarget.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "database/PathTemplate.h"
#include "targets/Target.h"

#include <algorithm>
#include <exception>

namespace grendix {
namespace {

using json = nlohmann::ordered_json;

// The tokens after "%%root%%" are short names for earlier ones, and "%%user%%" names no folder.
bool IsFolderToken(std::string_view token) {
  return token != "%%user%%";
}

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
  const auto& tokens = PathTemplateTokens();
  for (size_t step = 0; step < tokens.size(); ++step) {
    if (!IsFolderToken(tokens[step])) continue;
    std::string name = TokenName(tokens[step]);
    try {
      std::string value = PathTemplateValue(step, folders);
      result[name] = {{"value", value},
                      {"path", value.empty() ? json(nullptr) : PathOrNull(locate(value))}};
    } catch (const std::exception& error) {
      result[name] = {{"error", error.what()}};
    }
    if (tokens[step] == "%%root%%") break;
  }
  return result;
}

void TScanReport::SetProgram(const std::string& name, const std::string& version) {
  FProgram = {{"name", name}, {"version", version}};
}

void TScanReport::SetDatabase(const std::string& version, const std::string& file, int lines) {
  FDatabase = {
      {"version", version}, {"file", file.empty() ? json(nullptr) : json(file)}, {"lines", lines}};
}

void TScanReport::SetHost(const std::string& driveRoot, SystemFolders& folders,
                          const TFolderLocator& locate) {
  FTarget = {{"kind", "host"}, {"path", driveRoot}, {"warnings", json::array()}};
  std::string user;
  try {
    user = folders.CurrentUserName();
  } catch (const std::exception&) {
  }
  FProfiles = json::array();
  FProfiles.push_back(
      {{"name", user},
       {"views", json::array({{{"bits", 32}, {"folders", TokenFoldersJson(folders, locate)}}})}});
}

void TScanReport::SetTarget(const TTarget& target) {
  FTarget = {{"kind", TargetKindName(target.Kind())},
             {"path", target.Path()},
             {"description", target.Description()},
             {"64bit", target.Is64Bit()},
             {"warnings", target.Warnings()}};
  const TTargetResolver& resolver = target.Resolver();
  TFolderLocator locate = [&resolver](const std::string& path) { return resolver.Resolve(path); };
  FProfiles = json::array();
  for (size_t profile = 0; profile < target.Profiles().size(); ++profile) {
    const TTargetProfile& p = target.Profiles()[profile];
    json views = json::array();
    for (TRegistryBits view : target.Views()) {
      std::unique_ptr<TTargetSystemFolders> folders = target.Folders(profile, view);
      views.push_back(
          {{"bits", view == rb32 ? 32 : 64}, {"folders", TokenFoldersJson(*folders, locate)}});
    }
    FProfiles.push_back({{"name", p.Name},
                         {"sid", p.Sid.empty() ? json(nullptr) : json(p.Sid)},
                         {"folder", p.Folder},
                         {"path", p.LinuxFolder},
                         {"views", std::move(views)}});
  }
}

void TScanReport::AddObject(const std::string& displayName, const std::string& pathTemplate,
                            const TFoundObject& object, const std::string& realPath) {
  FObjects.push_back({object.Location,
                      {{"name", displayName},
                       {"template", pathTemplate},
                       {"expanded", object.Expanded},
                       {"location", object.Location},
                       {"path", realPath},
                       {"profiles", object.Profiles},
                       {"outcome", nullptr}}});
}

void TScanReport::SetOutcome(const std::string& location, const TRemoveResult& result) {
  auto found = std::find_if(FObjects.begin(), FObjects.end(),
                            [&](const TObject& o) { return o.Location == location; });
  if (found == FObjects.end()) return;
  found->Json["outcome"] = {{"removed", result.Removed}, {"reason", result.Reason}};
}

json TScanReport::Json() const {
  json objects = json::array();
  for (const TObject& object : FObjects) objects.push_back(object.Json);
  return {{"program", FProgram},   {"database", FDatabase},    {"target", FTarget},
          {"profiles", FProfiles}, {"found", FObjects.size()}, {"objects", std::move(objects)}};
}

std::string TScanReport::Text() const {
  return Json().dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void TScanReport::Write(const std::string& file, std::FILE* standardOutput) const {
  const std::string text = Text();
  if (file != "-") {
    WriteFileAtomically(file, text);
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), standardOutput) != text.size() ||
      std::fflush(standardOutput) != 0)
    throw EGrendixError("cannot write the report to standard output");
}

}  // namespace grendix
