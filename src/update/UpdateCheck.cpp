#include "update/UpdateCheck.h"

#include "core/Branding.h"
#include "core/Errors.h"
#include "core/MessageBoxes.h"
#include "core/ReadFile.h"
#include "core/TextList.h"
#include "platform/ShellOpen.h"
#include "update/HTTPFetchThread.h"
#include "update/SetupSignature.h"
#include "update/UpdateView.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <string_view>

namespace grendix {
namespace {

constexpr const char* kUpdateQuestion =
    "New program version is available, do you wish to update now?";
constexpr const char* kRefusedSetup =
    "The downloaded update could not be verified and was not started.";

constexpr std::string_view kSetupPrefix = "GrendixSetup-";

// Whether NAME is a setup an earlier check saved ("GrendixSetup-XXXXXX.deb", or ".exe" as
// builds before the package saved it), or what a killed download of one left behind (the same
// + ".part-XXXXXX").
bool IsEarlierSetup(std::string_view name) {
  if (!name.starts_with(kSetupPrefix) || name.size() < kSetupPrefix.size() + 6) return false;
  std::string_view rest = name.substr(kSetupPrefix.size() + 6);
  for (std::string_view suffix : {std::string_view(".deb"), std::string_view(".exe")})
    if (rest == suffix ||
        (rest.starts_with(suffix) && rest.substr(4).starts_with(".part-") && rest.size() == 16))
      return true;
  return false;
}

// Earlier setups have done their work once a new check offers another; nothing else is touched.
void RemoveEarlierSetups(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (IsEarlierSetup(entry.path().filename().string()))
      std::filesystem::remove(entry.path(), error);
  }
}

// A new, empty file in FOLDER that no other download uses: the setup's name with a unique part.
// The setup of this build is its signed Debian package: saved as one (mode 0600, never
// executable), the desktop's opener hands it to the package installer; it is never run.
std::string NewSetupFile(const std::string& folder) {
  RemoveEarlierSetups(folder);
  std::string path = folder + "GrendixSetup-XXXXXX.deb";
  int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) throw EFCreateError(folder + "GrendixSetup.deb");
  ::close(fd);
  return path;
}

}  // namespace

TUpdateCheck::TUpdateCheck(TUpdateView& view, const TUpdateServices& services)
    : infoFetch(*services.HandOver, services.Transports),
      setupFetch(*services.HandOver, services.Transports),
      FView(view),
      FBoxes(*services.Boxes),
      FShell(*services.Shell),
      FSettingsFolder(services.SettingsFolder),
      FPublisherKey(services.PublisherKey) {
  infoFetch.URL = "http://" + services.Host + "/updr2/infoT.txt";
  infoFetch.BinaryData = false;
  infoFetch.UseCache = false;
  infoFetch.PosIndex = 0;
  infoFetch.WaitThread = true;
  infoFetch.ConnectTo = services.ConnectTo;
  infoFetch.Limits.MaxBodySize = kMaxInfoTextSize;
  infoFetch.OnProgress = [this](THTTPFetchThread& sender, int32_t total, int32_t received) {
    Run([&] { InfoTextProgress(sender, total, received); });
  };
  infoFetch.OnDoneString = [this](THTTPFetch& sender, const std::string& result) {
    Run([&] { InfoTextArrived(sender, result); });
  };
  infoFetch.OnError = [this](THTTPFetch& sender) { Run([&] { InfoTextFailed(sender); }); };

  setupFetch.URL = "http://" + services.Host + "/downloads/GrendixSetup.exe";
  setupFetch.BinaryData = true;
  setupFetch.UseCache = false;
  setupFetch.PosIndex = 0;
  setupFetch.WaitThread = false;
  setupFetch.ConnectTo = services.ConnectTo;
  setupFetch.Limits.MaxBodySize = kMaxSetupSize;
  setupFetch.OnProgress = [this](THTTPFetchThread& sender, int32_t total, int32_t received) {
    Run([&] { SetupProgress(sender, total, received); });
  };
  setupFetch.OnDoneFile = [this](THTTPFetch& sender, const std::string& fileName,
                                 int32_t fileSize) {
    Run([&] { SetupArrived(sender, fileName, fileSize); });
  };
  setupFetch.OnError = [this](THTTPFetch& sender) { Run([&] { SetupFailed(sender); }); };
}

void TUpdateCheck::Run(const std::function<void()>& handler) {
  if (Guarded) {
    Guarded(handler);
  } else {
    handler();
  }
}

void TUpdateCheck::UpdateTimerFired() {
  FView.SetUpdateTimerEnabled(false);
  StartCheck(false);
}

void TUpdateCheck::UpdatePressed() {
  StartCheck(true);
}

void TUpdateCheck::StartCheck(bool reportFailure) {
  // While the question or the notice of the last check is open its component is still busy and
  // could start nothing; the area keeps its look.
  if (infoFetch.ActiveThread() || setupFetch.ActiveThread()) return;
  FReportFailure = reportFailure;
  FView.SetUpdateFailure(std::string());
  FView.SetUpdateEnabled(false);
  FView.SetScanNowEnabled(false);
  FView.SetUpdateProgressMarquee(true);
  FView.SetUpdateProgressVisible(true);
  FView.SetDatabaseVersionVisible(false);
  infoFetch.FetchString();
}

void TUpdateCheck::ShowProgress(int32_t totalSize, int32_t received) {
  FView.SetUpdateProgressMarquee(false);
  FView.SetUpdateProgressMax(totalSize);
  FView.SetUpdateProgressPosition(received);
}

void TUpdateCheck::InfoTextProgress(THTTPFetchThread&, int32_t TotalSize, int32_t BytesRead) {
  ShowProgress(TotalSize, BytesRead);
}

void TUpdateCheck::SetupProgress(THTTPFetchThread&, int32_t TotalSize, int32_t BytesRead) {
  ShowProgress(TotalSize, BytesRead);
}

void TUpdateCheck::InfoTextArrived(THTTPFetch& Sender, const std::string& Result) {
  TTextList lines;
  lines.SetText(Result);
  // Version and signature lines are both needed; a shorter text counts as a failed download.
  if (lines.Count() < 2) {
    InfoTextFailed(Sender);
    return;
  }
  const std::string version = lines[0];
  FSetupSignature = lines[1];
  lines.Delete(0);
  lines.Delete(0);

  FView.SetDatabaseVersion(version);
  FView.SetTopAdware(lines.Text());
  // Update stays unavailable while the question is open.
  ShowIdle(version == BuildDate);
  if (version == BuildDate) return;
  if (FBoxes.Show(kUpdateQuestion, ApplicationTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    FView.SetUpdateEnabled(true);
    return;
  }
  FView.SetUpdateProgressVisible(true);
  StartSetupDownload();
}

void TUpdateCheck::StartSetupDownload() {
  try {
    FSetupPath = NewSetupFile(FSettingsFolder());
  } catch (...) {
    // Reported by the general error report; the area must not keep its downloading look.
    BackToIdle();
    throw;
  }
  setupFetch.FileName = FSetupPath;
  setupFetch.FetchFile();
}

void TUpdateCheck::RemoveSetup() {
  if (!FSetupPath.empty()) ::unlink(FSetupPath.c_str());
}

void TUpdateCheck::ShowIdle(bool updateEnabled) {
  FView.SetUpdateProgressMarquee(false);
  FView.SetUpdateProgressVisible(false);
  FView.SetDatabaseVersionVisible(true);
  FView.SetUpdateEnabled(updateEnabled);
  FView.SetScanNowEnabled(true);
}

void TUpdateCheck::Failed() {
  BackToIdle();
  if (FReportFailure) FView.SetUpdateFailure(kUpdateFailure);
}

void TUpdateCheck::InfoTextFailed(THTTPFetch&) {
  Failed();
}

void TUpdateCheck::SetupFailed(THTTPFetch&) {
  RemoveSetup();
  Failed();
}

bool TUpdateCheck::SetupVerifies(int fd) const {
  try {
    return VerifySetup(ReadFromStart(fd, FSetupPath, kMaxSetupSize), FSetupSignature,
                       FPublisherKey);
  } catch (const EGrendixError&) {
    return false;
  }
}

void TUpdateCheck::SetupArrived(THTTPFetch& Sender, const std::string&, int32_t) {
  // Checked through the descriptor the worker wrote, so the bytes checked are the bytes saved.
  const THTTPFetchThread* worker = Sender.ActiveThread();
  if (worker && SetupVerifies(worker->FileDescriptor())) {
    FShell.Open(FSetupPath);
    FView.CloseMainWindow();
    return;
  }
  RemoveSetup();
  // Update stays unavailable while the notice is open.
  ShowIdle(false);
  FBoxes.Show(kRefusedSetup, ApplicationTitle, MB_OK | MB_ICONINFORMATION);
  FView.SetUpdateEnabled(true);
}

}  // namespace grendix
