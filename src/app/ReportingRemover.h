#pragma once
// Hands each removal to another remover and notes its outcome in the run's report.

#include "app/ScanReport.h"
#include "quarantine/ObjectRemover.h"

namespace grendix {

class TReportingRemover : public TObjectRemover {
 public:
  // INNER and REPORT must outlive this remover.
  TReportingRemover(TObjectRemover& inner, TScanReport& report) : FInner(inner), FReport(report) {}

  TRemoveResult Remove(const std::string& path, const std::string& displayName) override {
    TRemoveResult result = FInner.Remove(path, displayName);
    FReport.SetOutcome(path, result);
    return result;
  }
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FInner.SetProgress(std::move(progress));
  }

 private:
  TObjectRemover& FInner;
  TScanReport& FReport;
};

}  // namespace grendix
