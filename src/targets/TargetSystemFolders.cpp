#include "targets/TargetSystemFolders.h"

#include "core/AnsiText.h"
#include "platform/TemplateValues.h"

#include <algorithm>
#include <stdexcept>

namespace grendix {
namespace {

// Without copies: a search asks for these values once per profile and view.
bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AnsiLowerChar(x) == AnsiLowerChar(y);
         });
}

// Where CSIDL's folder is or would go in FOLDERS, which are sorted by CSIDL.
template <class TFolders>
auto PlaceOf(TFolders& folders, int csidl) {
  return std::lower_bound(folders.begin(), folders.end(), csidl,
                          [](const auto& folder, int key) { return folder.first < key; });
}

}  // namespace

std::string& TCsidlFolders::operator[](int csidl) {
  auto at = PlaceOf(FFolders, csidl);
  if (at == FFolders.end() || at->first != csidl) at = FFolders.emplace(at, csidl, std::string());
  return at->second;
}

const std::string* TCsidlFolders::Find(int csidl) const {
  auto at = PlaceOf(FFolders, csidl);
  return at == FFolders.end() || at->first != csidl ? nullptr : &at->second;
}

const std::string& TCsidlFolders::at(int csidl) const {
  if (const std::string* folder = Find(csidl)) return *folder;
  throw std::out_of_range("no folder for CSIDL " + std::to_string(csidl));
}

TTargetSystemFolders::TTargetSystemFolders(const TTargetFolderValues& values,
                                           std::shared_ptr<const TRegistryView> machine,
                                           std::shared_ptr<const TRegistryView> user)
    : FValues(values), FMachine(std::move(machine)), FUser(std::move(user)) {}

TTargetSystemFolders::~TTargetSystemFolders() {
  // A scan that looks into each profile's registry in turn holds one hive open at a time.
  if (FUser) FUser->Release();
}

std::string TTargetSystemFolders::SpecialFolder(int csidl) {
  const std::string* found = FValues.SpecialFolders.Find(csidl);
  return found ? *found : std::string();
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

std::vector<std::string> TTargetSystemFolders::RegistrySubKeys(TRegistryRoot root,
                                                               const std::string& key) {
  const std::shared_ptr<const TRegistryView>& view = root == rrLocalMachine ? FMachine : FUser;
  return view ? view->SubKeys(key) : std::vector<std::string>();
}

}  // namespace grendix
