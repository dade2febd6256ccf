/*
 * Builds the captioned folder list by looking up each folder on FOLDERS when called. Seventeen
 * entries come from a special-folder id; temp, common files, the root drive and local app data
 * have their own look-ups.
 */
#include "database/ScanFolderList.h"

#include "platform/TemplateValues.h"

namespace grendix {

std::vector<TScanFolder> ScanFolderList(SystemFolders& folders) {
  // Captures FOLDERS by reference, so every call asks the platform again.
  auto special = [&](const char* caption, int csidl) {
    return TScanFolder{caption, folders.SpecialFolder(csidl)};
  };
  // List elements are built in order, so the first look-up that raises ends the call with no list.
  // %%PersonalFolder%% and %%MyDocuments%% both use CSIDL_PERSONAL and so show the same folder.
  return {
      {"%%WinTemp%%", folders.TempFolder()},
      {"%%CommonFilesFolder%%", CommonFilesFolder(folders)},
      special("%%DesktopFolder%%", CSIDL_DESKTOP),
      special("%%PersonalFolder%%", CSIDL_PERSONAL),
      special("%%FavoritesFolder%%", CSIDL_FAVORITES),
      special("%%StartupFolder%%", CSIDL_STARTUP),
      special("%%StartmenuFolder%%", CSIDL_STARTMENU),
      special("%%CommonStartmenuFolder%%", CSIDL_COMMON_STARTMENU),
      special("%%CommonProgramsFolder%%", CSIDL_COMMON_PROGRAMS),
      special("%%CommonStartupFolder%%", CSIDL_COMMON_STARTUP),
      special("%%CommonDesktopdirectoryFolder%%", CSIDL_COMMON_DESKTOPDIRECTORY),
      special("%%CommonAppdataFolder%%", CSIDL_COMMON_APPDATA),
      special("%%AppdataFolder%%", CSIDL_APPDATA),
      special("%%TemplatesFolder%%", CSIDL_TEMPLATES),
      special("%%InternetCacheFolder%%", CSIDL_INTERNET_CACHE),
      special("%%CookiesFolder%%", CSIDL_COOKIES),
      special("%%HistoryFolder%%", CSIDL_HISTORY),
      special("%%ProfileFolder%%", CSIDL_PROFILE),
      special("%%MyDocuments%%", CSIDL_PERSONAL),
      {"%%root%%", WindowsDrive(folders.WindowsFolder())},
      {"%%LocalAppdataFolder%%", LocalAppDataFolder(folders)},
  };
}

}  // namespace grendix
