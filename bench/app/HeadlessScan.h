#pragma once
// The scan without a window, as grendix-scan runs it: the scan date stored, a session over the
// host with its log printed to /dev/null, and the log saved.

#include "app/Host.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "scan/FolderSignatures.h"
#include "scan/ScanSession.h"

#include <cstdio>
#include <memory>
#include <string>

namespace grendix::bench {

class THeadlessScan : private TScanObserver {
 public:
  THost Host;
  TTextList Lines;
  int FoundCount = 0;

  void Run() {
    std::unique_ptr<TMachine> machine = Host.OpenMachine();
    TTextList log;
    const TScanTexts texts = Host.ScanTexts();
    WriteScanDate(Host.Registry, texts.DateText() + " " + texts.TimeText());
    TScanSession session(*machine, texts, log, *this);
    session.AddKind(std::make_unique<TFolderSignatures>(Lines, *machine));
    session.BeginLog();
    session.Run();
    session.EndLog(false);
    SaveScanLog(log, Host.Folders);
    FoundCount = static_cast<int>(session.Objects().size());
  }

 private:
  void LogLineAdded(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), FSink.get());
    std::fputc('\n', FSink.get());
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FSink{std::fopen("/dev/null", "w"), std::fclose};
};

}  // namespace grendix::bench
