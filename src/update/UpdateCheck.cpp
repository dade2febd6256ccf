#include "update/UpdateCheck.h"

#include "core/Branding.h"
#include "core/Errors.h"
#include "core/MessageBoxes.h"
#include "core/ReadFile.h"
#include "core/TextList.h"
#include "platform/ShellOpen.h"
#include "update/SetupSignature.h"
#include "update/UpdateSettings.h"
#include "update/UpdateView.h"

#include <cstdio>

namespace grendix {
namespace {

constexpr const char* kUpdateQuestion =
    "New program version is available, do you wish to update now?";
constexpr const char* kRefusedSetup =
    "The downloaded update could not be verified and was not started.";

// The file's bytes, or nothing when it cannot be read or is larger than any setup we ship.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  try {
    bytes = ReadFile(path, size_t{256} << 20);
    return true;
  } catch (const EGrendixError&) {
    return false;
  }
}

}  // namespace

TUpdateCheck::TUpdateCheck(TUpdateView& view, THandOver& handOver, TMessageBoxes& boxes,
                           TShellOpen& shell, std::function<std::string()> settingsFolder)
    : get1(handOver),
      get2(handOver),
      PublisherKey(ConfiguredPublisherKey()),
      FView(view),
      FBoxes(boxes),
      FShell(shell),
      FSettingsFolder(std::move(settingsFolder)) {
  const std::string host = ConfiguredUpdateHost();

  get1.URL = "http://" + host + "/updr2/infoT.txt";
  get1.BinaryData = false;
  get1.UseCache = false;
  get1.PosIndex = 0;
  get1.WaitThread = true;
  get1.OnProgress = [this](void* sender, int32_t total, int32_t readed) {
    Run([&] { get1Progress(sender, total, readed); });
  };
  get1.OnDoneString = [this](void* sender, const std::string& result) {
    Run([&] { get1DoneString(sender, result); });
  };
  get1.OnError = [this](void* sender) { Run([&] { get1Error(sender); }); };

  get2.URL = "http://" + host + "/downloads/GrendixSetup.exe";
  get2.BinaryData = true;
  get2.UseCache = false;
  get2.PosIndex = 0;
  get2.WaitThread = false;
  get2.OnProgress = [this](void* sender, int32_t total, int32_t readed) {
    Run([&] { get2Progress(sender, total, readed); });
  };
  get2.OnDoneFile = [this](void* sender, const std::string& fileName, int32_t fileSize) {
    Run([&] { get2DoneFile(sender, fileName, fileSize); });
  };
  get2.OnError = [this](void* sender) { Run([&] { get2Error(sender); }); };
}

void TUpdateCheck::Run(const std::function<void()>& handler) {
  if (Guarded) {
    Guarded(handler);
  } else {
    handler();
  }
}

void TUpdateCheck::Timer2Timer() {
  FView.SetTimer2Enabled(false);
  Button3Click();
}

void TUpdateCheck::Button3Click() {
  FView.SetButton3Enabled(false);
  FView.SetButton4Enabled(false);
  FView.SetUb2Marquee(true);
  FView.SetUb2Visible(true);
  FView.SetLabel15Visible(false);
  get1.FetchString();
}

void TUpdateCheck::ShowProgress(int32_t totalSize, int32_t readed) {
  FView.SetUb2Marquee(false);
  FView.SetUb2Max(totalSize);
  FView.SetUb2Position(readed);
}

void TUpdateCheck::get1Progress(void*, int32_t TotalSize, int32_t Readed) {
  ShowProgress(TotalSize, Readed);
}

void TUpdateCheck::get2Progress(void*, int32_t TotalSize, int32_t Readed) {
  ShowProgress(TotalSize, Readed);
}

void TUpdateCheck::get1DoneString(void* Sender, const std::string& Result) {
  TTextList lines;
  lines.SetText(Result);
  // Version and signature lines are both needed; a shorter text counts as a failed download.
  if (lines.Count() < 2) {
    get1Error(Sender);
    return;
  }
  const std::string version = lines[0];
  FSetupSignature = lines[1];
  lines.Delete(0);
  lines.Delete(0);

  FView.SetLabel15(version);
  FView.SetUb2Marquee(false);
  FView.SetUb2Visible(false);
  FView.SetLabel15Visible(true);
  FView.SetMemo2(lines.Text());
  FView.SetButton3Enabled(true);
  FView.SetButton4Enabled(true);

  if (version == BuildDate) return;
  if (FBoxes.Show(kUpdateQuestion, ApplicationTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  FView.SetButton3Enabled(false);
  FView.SetUb2Visible(true);
  get2.FileName = SetupPath();
  get2.FetchFile();
}

void TUpdateCheck::BackToIdle() {
  FView.SetUb2Marquee(false);
  FView.SetUb2Visible(false);
  FView.SetLabel15Visible(true);
  FView.SetButton3Enabled(true);
  FView.SetButton4Enabled(true);
}

void TUpdateCheck::get1Error(void*) {
  BackToIdle();
}

void TUpdateCheck::get2Error(void*) {
  BackToIdle();
}

void TUpdateCheck::get2DoneFile(void*, const std::string&, int32_t) {
  const std::string path = SetupPath();
  std::string bytes;
  if (ReadWholeFile(path, bytes) && VerifySetup(bytes, FSetupSignature, PublisherKey)) {
    FShell.Open(path);
    FView.CloseMainWindow();
    return;
  }
  std::remove(path.c_str());
  BackToIdle();
  FBoxes.Show(kRefusedSetup, ApplicationTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace grendix
