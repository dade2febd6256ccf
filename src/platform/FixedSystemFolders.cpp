/*
 * Holds preset answers to SystemFolders look-ups and builds them from name=value text. Each
 * look-up adds to one shared counter before answering, even one that then throws.
 * ParseSystemFolderValues sends each known name to its setter and rejects any other name, and
 * LoadSystemFolderValues reads a file first and names its path in errors.
 */
#include "platform/FixedSystemFolders.h"

#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/TextList.h"
#include "platform/TemplateValues.h"

#include <charconv>

namespace grendix {
namespace {

// A values file names a few dozen folders.
constexpr size_t MaxValuesFileBytes = size_t{1} << 20;

// Registry keys and value names are found without regard to case, as on Windows.
std::tuple<TRegistryRoot, std::string, std::string> RegistryName(TRegistryRoot root,
                                                                 const std::string& key,
                                                                 const std::string& valueName) {
  // Only the key and value name are lowered and the root is compared as given, so under one root
  // "Software\X" with "Path" and "SOFTWARE\x" with "PATH" reach the same value.
  return {root, AnsiLowerCase(key), AnsiLowerCase(valueName)};
}

bool ParseCsidl(std::string_view text, int& csidl) {
  // At most four characters, so 9999 is the largest number accepted.
  if (text.empty() || text.size() > 4) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), csidl);
  // The digits must use up the whole text and give no negative number: "26" gives 26, while "7x"
  // and "-3" are refused.
  return error == std::errc() && end == text.data() + text.size() && csidl >= 0;
}

}  // namespace

void TFixedSystemFolders::SetRegistryString(TRegistryRoot root, const std::string& key,
                                            const std::string& valueName, std::string value) {
  // Setting a name again replaces its value, but a failure marked for that name still wins on
  // reading.
  FRegistry[RegistryName(root, key, valueName)] = std::move(value);
}

void TFixedSystemFolders::SetProgramFilesFolder(std::string value) {
  const TWellKnownValue& known = WellKnownValue(wkProgramFiles);
  SetRegistryString(known.Root, known.Key, known.Name, std::move(value));
}

void TFixedSystemFolders::SetLocalAppDataFolder(std::string value) {
  const TWellKnownValue& known = WellKnownValue(wkLocalAppData);
  SetRegistryString(known.Root, known.Key, known.Name, std::move(value));
}

void TFixedSystemFolders::SetCommonFilesFolder(std::string value) {
  const TWellKnownValue& known = WellKnownValue(wkCommonFiles);
  SetRegistryString(known.Root, known.Key, known.Name, std::move(value));
}

void TFixedSystemFolders::SetRegistryFailure(TRegistryRoot root, const std::string& key,
                                             const std::string& valueName) {
  // Only marks the name: a value set for it stays stored but is not returned while the mark
  // stands.
  FRegistryFailures.insert(RegistryName(root, key, valueName));
}

std::string TFixedSystemFolders::WindowsFolder() {
  ++FLookupCount;
  return FWindowsFolder;
}

std::string TFixedSystemFolders::SystemFolder() {
  ++FLookupCount;
  return FSystemFolder;
}

std::string TFixedSystemFolders::TempFolder() {
  ++FLookupCount;
  return FTempFolder;
}

std::string TFixedSystemFolders::SpecialFolder(int csidl) {
  ++FLookupCount;
  // A csidl never set gives empty text, the same as a failed look-up.
  auto found = FSpecialFolders.find(csidl);
  return found == FSpecialFolders.end() ? std::string() : found->second;
}

std::string TFixedSystemFolders::CurrentUserName() {
  ++FLookupCount;
  return FUserName;
}

std::string TFixedSystemFolders::RegistryString(TRegistryRoot root, const std::string& key,
                                                const std::string& valueName) {
  // Counted before the failure check, so a look-up that throws is counted as well.
  ++FLookupCount;
  auto name = RegistryName(root, key, valueName);
  // The failure is checked before the stored value, and the message quotes the value name as the
  // caller spelled it.
  if (FRegistryFailures.count(name))
    throw ERegistryException("Invalid data type for '" + valueName + "'");
  auto found = FRegistry.find(name);
  return found == FRegistry.end() ? std::string() : found->second;
}

TFixedSystemFolders ParseSystemFolderValues(const std::string& text, const std::string& source) {
  TTextList lines;
  lines.SetText(text);
  TFixedSystemFolders folders;
  std::map<std::string, int> seen;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    // Skipped lines still advance i, so the line numbers in messages count them.
    if (line.empty()) continue;
    const std::string where = source + ":" + std::to_string(i + 1) + ": ";
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      throw EGrendixError(where + "expected name=value, got \"" + line + "\"");
    // Only the first '=' splits: "temp=a=b" gives the value "a=b", and an empty value is stored as
    // empty text, which reads as a failed look-up.
    std::string name = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    // Repeats are caught before the name is checked, so a repeated unknown name is reported as a
    // repeat.
    if (auto [at, fresh] = seen.emplace(name, i + 1); !fresh)
      throw EGrendixError(where + "\"" + name + "\" is already given on line " +
                          std::to_string(at->second));
    int csidl = 0;
    // Names match case-sensitively; "csidl.26" sets special folder 26, while "csidl.x" falls
    // through to the unknown-name error.
    if (name == "windows")
      folders.SetWindowsFolder(value);
    else if (name == "system")
      folders.SetSystemFolder(value);
    else if (name == "programfiles")
      folders.SetProgramFilesFolder(value);
    else if (name == "localappdata")
      folders.SetLocalAppDataFolder(value);
    else if (name == "commonfiles")
      folders.SetCommonFilesFolder(value);
    else if (name == "temp")
      folders.SetTempFolder(value);
    else if (name == "user")
      folders.SetUserName(value);
    else if (name.rfind("csidl.", 0) == 0 && ParseCsidl(std::string_view(name).substr(6), csidl))
      folders.SetSpecialFolder(csidl, value);
    else
      throw EGrendixError(where + "unknown name \"" + name +
                          "\" (expected windows, system, programfiles, localappdata, "
                          "commonfiles, temp, user or csidl.N)");
  }
  return folders;
}

TFixedSystemFolders LoadSystemFolderValues(const std::string& path) {
  // The size limit above is handed to ReadFile, and the path labels every parse error.
  return ParseSystemFolderValues(ReadFile(path, MaxValuesFileBytes), path);
}

}  // namespace grendix
