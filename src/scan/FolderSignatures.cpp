#include "scan/FolderSignatures.h"

#include "database/ExtractField.h"

namespace grendix {

TFolderSignatures::TFolderSignatures(const TTextList& lines, TMachine& machine)
    : FLines(lines), FSearch(machine.NewFolderSearch()), FListOnce(machine.Kind() != mkHost) {}

void TFolderSignatures::Examine(int step, TFoundSink& sink) {
  const std::string pathTemplate = FLines.Name(step);
  std::string shown;
  std::vector<TFolderHit> hits = FSearch->Find(pathTemplate, shown);
  sink.Examining(shown);
  if (hits.empty()) return;
  const std::string name = ExtractField(FLines[step], 1, ";");
  for (TFolderHit& hit : hits) {
    // The host lists what every line expands to, as it always has; a target lists each folder
    // once however many lines and profiles lead to it.
    if (FListOnce && !FListed.insert(hit.Path).second) continue;
    sink.Found({"folder",
                name,
                pathTemplate,
                std::move(hit.Expanded),
                std::move(hit.Location),
                std::move(hit.Path),
                std::move(hit.Profiles),
                {},
                std::nullopt});
  }
}

}  // namespace grendix
