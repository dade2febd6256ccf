#pragma once

#include "platform/SystemFolders.h"

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace grendix {

// SystemFolders with values set in advance, for tests and for expanding templates as another
// machine would. A value never set is a failed look-up: empty text.
class TFixedSystemFolders : public SystemFolders {
 public:
  void SetWindowsFolder(std::string value) { FWindowsFolder = std::move(value); }
  void SetSystemFolder(std::string value) { FSystemFolder = std::move(value); }
  void SetTempFolder(std::string value) { FTempFolder = std::move(value); }
  void SetUserName(std::string value) { FUserName = std::move(value); }
  void SetSpecialFolder(int csidl, std::string value) { FSpecialFolders[csidl] = std::move(value); }
  void SetRegistryString(TRegistryRoot root, const std::string& key, const std::string& valueName,
                         std::string value);
  // The three registry values path templates read.
  void SetProgramFilesFolder(std::string value);
  void SetLocalAppDataFolder(std::string value);
  void SetCommonFilesFolder(std::string value);
  // Makes reading ROOT\KEY\VALUENAME raise ERegistryException, as a value of the wrong type does.
  void SetRegistryFailure(TRegistryRoot root, const std::string& key, const std::string& valueName);

  // How many look-ups of any kind were made.
  int LookupCount() const { return FLookupCount; }

  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string TempFolder() override;
  std::string SpecialFolder(int csidl) override;
  std::string CurrentUserName() override;
  std::string RegistryString(TRegistryRoot root, const std::string& key,
                             const std::string& valueName) override;

 private:
  using TRegistryName = std::tuple<TRegistryRoot, std::string, std::string>;
  std::string FWindowsFolder, FSystemFolder, FTempFolder, FUserName;
  std::map<int, std::string> FSpecialFolders;
  std::map<TRegistryName, std::string> FRegistry;
  std::set<TRegistryName> FRegistryFailures;
  int FLookupCount = 0;
};

// Reads fixed values from PATH: lines name=value with the names windows, system, programfiles,
// localappdata, commonfiles, temp, user and csidl.N; empty lines are skipped. Throws EFOpenError
// for an unreadable file and EGrendixError naming the line for a malformed or repeated line.
TFixedSystemFolders LoadSystemFolderValues(const std::string& path);
// The same from text already read; SOURCE names it in errors.
TFixedSystemFolders ParseSystemFolderValues(const std::string& text, const std::string& source);

}  // namespace grendix
