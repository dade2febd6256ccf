#pragma once

#include "update/HTTPFetch.h"
#include "update/UpdateServices.h"

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

class TMessageBoxes;
class TShellOpen;
class TUpdateView;

inline constexpr const char* kUpdateFailure = "Could not reach the update server.";

// The update and news check of the main window: infoFetch fetches the info text, setupFetch the
// setup program. The window forwards its one-shot update timer and its Update button here; the
// download events are bound to the handlers below by the constructor. Everything runs on the main
// thread.
//
// Info text: line 1 the database version (compared with BuildDate), line 2 the base64 Ed25519
// signature of the setup program, lines 3 on the "Top Adware" list. A setup program whose
// signature does not check out with the publisher's key is deleted, not started, and the user
// is told. The setup is stored under a new name in the settings folder each time, and checked
// through the descriptor it was written through. On Linux the setup is the signed Debian
// package: saved as GrendixSetup-XXXXXX.deb and handed to the desktop's opener (xdg-open),
// which gives it to the package installer; the program never runs it.
class TUpdateCheck {
 public:
  TUpdateCheck(TUpdateView& view, const TUpdateServices& services);

  THTTPFetch infoFetch;
  THTTPFetch setupFetch;

  // Runs each download event handler; the window puts its general error report here so an
  // error of a handler is shown instead of ending up in the worker. Default: a plain call.
  std::function<void(const std::function<void()>&)> Guarded;

  // The check at start-up: a failure is not reported.
  void UpdateTimerFired();
  // The user's check: a failure shows kUpdateFailure on the welcome page.
  void UpdatePressed();
  void InfoTextProgress(THTTPFetchThread& Sender, int32_t TotalSize, int32_t BytesRead);
  void SetupProgress(THTTPFetchThread& Sender, int32_t TotalSize, int32_t BytesRead);
  void InfoTextArrived(THTTPFetch& Sender, const std::string& Result);
  void InfoTextFailed(THTTPFetch& Sender);
  void SetupFailed(THTTPFetch& Sender);
  void SetupArrived(THTTPFetch& Sender, const std::string& FileName, int32_t FileSize);

  // Where the last setup download went; empty before the first.
  const std::string& SetupPath() const { return FSetupPath; }

 private:
  void StartCheck(bool reportFailure);
  void Failed();
  void ShowProgress(int32_t totalSize, int32_t received);
  void ShowIdle(bool updateEnabled);
  void BackToIdle() { ShowIdle(true); }
  void StartSetupDownload();
  void RemoveSetup();
  // Whether the setup behind FD, read from its start, carries the publisher's signature.
  bool SetupVerifies(int fd) const;
  void Run(const std::function<void()>& handler);

  TUpdateView& FView;
  TMessageBoxes& FBoxes;
  TShellOpen& FShell;
  std::function<std::string()> FSettingsFolder;
  std::string FPublisherKey;
  std::string FSetupSignature;  // line 2 of the last info text
  std::string FSetupPath;
  bool FReportFailure = false;  // the running check is the user's
};

}  // namespace grendix
