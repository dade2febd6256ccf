#include "targets/TargetSystemFolders.h"

#include "core/AnsiText.h"
#include "platform/TemplateValues.h"

namespace grendix {
namespace {

bool SameKey(const std::string& a, const std::string& b) {
  return AnsiLowerCase(a) == AnsiLowerCase(b);
}

}  // namespace

TTargetSystemFolders::TTargetSystemFolders(const TTargetFolderValues& values,
                                           std::shared_ptr<const TRegistryView> machine,
                                           std::shared_ptr<const TRegistryView> user)
    : FValues(values), FMachine(std::move(machine)), FUser(std::move(user)) {}

TTargetSystemFolders::~TTargetSystemFolders() {
  // A scan that looks into each profile's registry in turn holds one hive open at a time.
  if (FUser) FUser->Release();
}

std::string TTargetSystemFolders::SpecialFolder(int csidl) {
  auto found = FValues.SpecialFolders.find(csidl);
  return found == FValues.SpecialFolders.end() ? std::string() : found->second;
}

std::string TTargetSystemFolders::RegistryString(TRegistryRoot root, const std::string& key,
                                                 const std::string& valueName) {
  // The values templates stand on come from the view and the profile, with their fallbacks.
  if (root == rrLocalMachine && SameKey(key, MachineVersionKey)) {
    if (SameKey(valueName, "ProgramFilesDir")) return FValues.ProgramFiles;
    if (SameKey(valueName, "CommonFilesDir")) return FValues.CommonFiles;
  }
  if (root == rrCurrentUser && SameKey(key, ShellFoldersKey) && SameKey(valueName, "Local AppData"))
    return FValues.LocalAppData;
  const std::shared_ptr<const TRegistryView>& view = root == rrLocalMachine ? FMachine : FUser;
  if (!view) return std::string();
  return view->StringValue(key, valueName).value_or(std::string());
}

}  // namespace grendix
