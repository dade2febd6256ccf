#pragma once
// One database line on a scan target: its template expanded once per profile and registry
// view, and each folder found listed once with the profiles that lead to it.

#include "database/PathTemplate.h"
#include "database/TemplateExpander.h"
#include "platform/FolderSnapshot.h"
#include "targets/Target.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace grendix {

// A search is a snapshot, as a scan is: the folders of every profile and view are taken once,
// and each folder of the target is listed once, the first time a path passes through it. Make
// a new search for every scan.
class TTargetSearch : public TFolderSearch {
 public:
  // TARGET must outlive the search.
  explicit TTargetSearch(const TTarget& target);

  // The folders PATHTEMPLATE names on the target, each listed at its path on this machine;
  // SHOWN gets the template as the first profile and view expand it.
  std::vector<TFolderHit> Find(const std::string& pathTemplate, std::string& shown) override;
  std::vector<TFolderHit> Find(const std::string& pathTemplate) {
    std::string shown;
    return Find(pathTemplate, shown);
  }

 private:
  // The values of a token step that differs between passes (profile and view): each distinct
  // value once, as the expanded text holds it, and each pass's by its number. A template walks
  // these few flat arrays instead of every pass's folders.
  struct TColumn {
    std::string Text;                 // the distinct values one after another
    std::vector<uint32_t> Starts;     // value K is Text[Starts[K], Starts[K + 1])
    std::vector<uint32_t> ValueOf;    // by pass
    std::vector<uint32_t> FirstPass;  // by value
    // By value, once a template has needed it: where the paths below the value start.
    std::vector<std::optional<TFolderSnapshot::TPlace>> Places;
    std::vector<bool> Reached;
    // Once a template has gone below the values: by the ANSI lower-case name of an entry, the
    // values whose folders hold one, and the values whose folders could not be listed (or are
    // too short to go on from), for which any name may lead somewhere.
    bool Indexed = false;
    std::unordered_map<std::string, std::vector<uint32_t>> ByName;
    std::vector<uint32_t> Unlisted;

    size_t Count() const { return Starts.size() - 1; }
    std::string_view Value(size_t k) const {
      return std::string_view(Text).substr(Starts[k], Starts[k + 1] - Starts[k]);
    }
  };
  // Whether pass slot SLOT (see Collect) leads to a folder: EXPANDED gets its text, FOUND its path.
  using TLocator = std::function<bool(size_t slot, std::string& expanded, std::string& found)>;

  std::vector<TFolderHit> FindByPieces(const std::vector<TTemplatePiece>& pieces,
                                       std::string& shown);
  std::vector<TFolderHit> FindByExpanders(const std::string& pathTemplate, std::string& shown);
  // The hits of passes that share a text when they share a slot (SLOTOF, by pass; SLOTS of
  // them), each slot located once; given CANDIDATES, the other slots are known to find nothing.
  std::vector<TFolderHit> Collect(std::span<const uint32_t> slotOf, size_t slots,
                                  const TLocator& locate,
                                  const std::vector<uint32_t>* candidates = nullptr);
  const std::optional<TFolderSnapshot::TPlace>& PlaceOf(TColumn& column, size_t value);
  void Index(TColumn& column);
  bool LocateText(const std::string& expanded, std::string& found) const;
  // The value of STEP in pass PASS, as the expanded text holds it.
  std::string_view Value(size_t step, size_t pass) const;

  const TTarget& FTarget;
  size_t FPasses = 0;
  size_t FViews = 1;
  TFolderSnapshot FSnapshot;
  // A look-up raised: every template goes through each pass's expander, which ends it there.
  bool FAnyFailed = false;
  // By token step: whether every pass's value is plain, and whether every pass's is closed (see
  // CutPathTemplate).
  std::bitset<PathTemplateTokenCount> FPlain, FClosed;
  // By token step: its column, or -1 for a value that is the same in every pass (in FSame).
  std::array<int, PathTemplateTokenCount> FColumnOf{};
  std::array<std::string, PathTemplateTokenCount> FSame;
  std::vector<TColumn> FColumns;
  int FProfileColumn = -1;  // the column of the profiles' own folders
  // By pass, made only when a template needs them.
  std::vector<std::unique_ptr<SystemFolders>> FFolders;
  std::vector<std::unique_ptr<TTemplateExpander>> FExpanders;
};

}  // namespace grendix
