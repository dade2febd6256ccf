#pragma once
// The folders of the signature database: each line's path template expanded on the machine,
// every folder that exists found, each at most once per scan.

#include "core/TextList.h"
#include "scan/ObjectKind.h"
#include "targets/Machine.h"

#include <memory>
#include <unordered_set>

namespace grendix {

class TFolderSignatures : public TObjectKind {
 public:
  // LINES ("template=...;name;...") and MACHINE must outlive the kind; the machine's folders are
  // taken afresh for it.
  TFolderSignatures(const TTextList& lines, TMachine& machine);

  int StepCount() const override { return FLines.Count(); }
  void Examine(int step, TFoundSink& sink) override;

 private:
  const TTextList& FLines;
  std::unique_ptr<TFolderSearch> FSearch;
  const bool FListOnce;
  std::unordered_set<std::string> FListed;
};

}  // namespace grendix
