#pragma once

#include "update/HTTPFetch.h"

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

class THandOver;
class TMessageBoxes;
class TShellOpen;
class TUpdateView;

// The update and news check of the main window: get1 fetches the info text, get2 the setup
// program. The window forwards Timer2's tick and Button3's click here; the download events are
// bound to the handlers below by the constructor. Everything runs on the main thread.
//
// Info text: line 1 the database version (compared with BuildDate), line 2 the base64 Ed25519
// signature of the setup program, lines 3 on the "Top Adware" list. A setup program whose
// signature does not check out with PublisherKey is deleted, not started, and the user is told.
class TUpdateCheck {
 public:
  // SETTINGSFOLDER gives the settings folder with a trailing "/", creating it; it may raise.
  TUpdateCheck(TUpdateView& view, THandOver& handOver, TMessageBoxes& boxes, TShellOpen& shell,
               std::function<std::string()> settingsFolder);

  THTTPFetch get1;
  THTTPFetch get2;

  // Runs each download event handler; the window puts its general error report here so an
  // error of a handler is shown instead of ending up in the worker. Default: a plain call.
  std::function<void(const std::function<void()>&)> Guarded;
  // Base64 public key the setup's signature must check out with; starts as
  // ConfiguredPublisherKey().
  std::string PublisherKey;

  void Timer2Timer();
  void Button3Click();
  void get1Progress(void* Sender, int32_t TotalSize, int32_t Readed);
  void get2Progress(void* Sender, int32_t TotalSize, int32_t Readed);
  void get1DoneString(void* Sender, const std::string& Result);
  void get1Error(void* Sender);
  void get2Error(void* Sender);
  void get2DoneFile(void* Sender, const std::string& FileName, int32_t FileSize);

  // The path the setup program is stored at: the settings folder + "GrendixSetup.exe".
  std::string SetupPath() const { return FSettingsFolder() + "GrendixSetup.exe"; }

 private:
  void ShowProgress(int32_t totalSize, int32_t readed);
  void BackToIdle();
  void Run(const std::function<void()>& handler);

  TUpdateView& FView;
  TMessageBoxes& FBoxes;
  TShellOpen& FShell;
  std::function<std::string()> FSettingsFolder;
  std::string FSetupSignature;  // line 2 of the last info text
};

}  // namespace grendix
