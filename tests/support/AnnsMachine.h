#pragma once
// A machine whose folders the expansion tests know: user Ann on a 64-bit Windows, every look-up
// answered.

#include "platform/FixedSystemFolders.h"
#include "platform/TemplateValues.h"

namespace grendix::test {

inline TFixedSystemFolders AnnsMachine() {
  TFixedSystemFolders folders;
  folders.SetWindowsFolder("C:\\WINDOWS");
  folders.SetSystemFolder("C:\\WINDOWS\\system32");
  folders.SetTempFolder("C:\\Users\\Ann\\AppData\\Local\\Temp");
  folders.SetUserName("Ann");
  folders.SetProgramFilesFolder("C:\\Program Files (x86)");
  folders.SetLocalAppDataFolder("C:\\Users\\Ann\\AppData\\Local");
  folders.SetCommonFilesFolder("C:\\Program Files (x86)\\Common Files");
  folders.SetSpecialFolder(CSIDL_APPDATA, "C:\\Users\\Ann\\AppData\\Roaming");
  folders.SetSpecialFolder(CSIDL_PERSONAL, "C:\\Users\\Ann\\Documents");
  folders.SetSpecialFolder(CSIDL_SENDTO, "C:\\Users\\Ann\\SendTo");
  folders.SetSpecialFolder(CSIDL_STARTMENU, "C:\\Users\\Ann\\Start Menu");
  return folders;
}

}  // namespace grendix::test
