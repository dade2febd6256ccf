#include "targets/TargetSearch.h"

#include "core/AnsiText.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace grendix {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The names of TAIL, the text after a value, when a path that ends in it can go on from where
// the value's folder was reached: it starts a new component and neither "." nor ".." undoes one.
std::optional<std::vector<std::string_view>> PlainTail(std::string_view tail) {
  std::vector<std::string_view> parts;
  if (tail.empty()) return parts;
  if (!IsSeparator(tail[0]) || tail.find('\0') != std::string_view::npos) return std::nullopt;
  size_t pos = 0;
  while (pos <= tail.size()) {
    size_t end = pos;
    while (end < tail.size() && !IsSeparator(tail[end])) ++end;
    std::string_view part = tail.substr(pos, end - pos);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

}  // namespace

TTargetSearch::TTargetSearch(const TTarget& target)
    : FTarget(target),
      FPasses(target.PassCount() * target.Views().size()),
      FViews(target.Views().size()),
      FSnapshot(target.Resolver().DriveRoot()) {
  constexpr size_t steps = PathTemplateTokenCount;
  FPlain.set();
  FClosed.set();
  // Steps with the same look-up share their values, unless one of them keeps its case.
  std::array<size_t, steps> alike{};
  for (size_t step = 0; step < steps; ++step) {
    alike[step] = PathTemplateFirstAlike(step);
    if (step + 1 == steps) alike[step] = step;
  }
  // Each step's values, numbered in the order the passes give them. A value is mostly the last
  // pass's (the profile's other view) or the same view's of the last profile; one that is
  // neither is numbered anew even if an earlier pass had it, which costs only a second look-up.
  std::array<TColumn, steps> columns;
  std::array<std::vector<std::string>, steps> recent;  // by view: the last pass's values
  for (TColumn& column : columns) column.Starts.push_back(0);
  for (auto& values : recent) values.resize(FViews);
  const std::vector<TRegistryBits> views = target.Views();
  for (size_t pass = 0; pass < FPasses && !FAnyFailed; ++pass) {
    std::unique_ptr<SystemFolders> folders = target.Folders(pass / FViews, views[pass % FViews]);
    for (size_t step = 0; step < steps; ++step) {
      if (alike[step] != step) continue;
      std::string value;
      try {
        value = PathTemplateValue(step, *folders);
      } catch (const std::exception&) {
        FAnyFailed = true;
        break;
      }
      TColumn& column = columns[step];
      const size_t view = pass % FViews;
      if (pass > 0 && value == recent[step][(pass - 1) % FViews]) {
        column.ValueOf.push_back(column.ValueOf[pass - 1]);
        recent[step][view] = std::move(value);
        continue;
      }
      if (pass >= FViews && value == recent[step][view]) {
        column.ValueOf.push_back(column.ValueOf[pass - FViews]);
        continue;
      }
      if (!IsPlainTemplateValue(value)) FPlain.reset(step);
      if (!IsClosedTemplateValue(value)) FClosed.reset(step);
      column.ValueOf.push_back(static_cast<uint32_t>(column.Count()));
      column.FirstPass.push_back(static_cast<uint32_t>(pass));
      // Each step lower-cases the text before it searches; only the last step's value keeps its
      // case.
      const size_t start = column.Text.size();
      column.Text += value;
      if (step + 1 < steps)
        for (size_t i = start; i < column.Text.size(); ++i)
          column.Text[i] = AnsiLowerChar(column.Text[i]);
      column.Starts.push_back(static_cast<uint32_t>(column.Text.size()));
      recent[step][view] = std::move(value);
    }
  }
  if (FAnyFailed) return;
  for (size_t step = 0; step < steps; ++step) {
    if (alike[step] != step) {
      FPlain[step] = FPlain[alike[step]];
      FClosed[step] = FClosed[alike[step]];
      FColumnOf[step] = FColumnOf[alike[step]];
      FSame[step] = FSame[alike[step]];
      continue;
    }
    TColumn& column = columns[step];
    if (column.Count() <= 1) {
      FColumnOf[step] = -1;
      if (column.Count() == 1) FSame[step] = std::string(column.Value(0));
      continue;
    }
    FColumnOf[step] = static_cast<int>(FColumns.size());
    if (PathTemplateTokens()[step] == "%%profilefolder%%") FProfileColumn = FColumnOf[step];
    column.Places.resize(column.Count());
    column.Reached.resize(column.Count());
    FColumns.push_back(std::move(column));
  }
}

std::string_view TTargetSearch::Value(size_t step, size_t pass) const {
  if (FColumnOf[step] < 0) return FSame[step];
  const TColumn& column = FColumns[FColumnOf[step]];
  return column.Value(column.ValueOf[pass]);
}

bool TTargetSearch::LocateText(const std::string& expanded, std::string& found) const {
  return FTarget.Resolver().Locate(expanded, FSnapshot, &found) == lcFolder;
}

std::vector<TFolderHit> TTargetSearch::Find(const std::string& pathTemplate, std::string& shown) {
  shown.clear();
  if (FPasses == 0) return {};
  if (!FAnyFailed)
    if (std::optional<std::vector<TTemplatePiece>> pieces =
            CutPathTemplate(pathTemplate, FPlain, FClosed))
      return FindByPieces(*pieces, shown);
  return FindByExpanders(pathTemplate, shown);
}

std::vector<TFolderHit> TTargetSearch::FindByPieces(const std::vector<TTemplatePiece>& pieces,
                                                    std::string& shown) {
  auto expand = [&](size_t pass) {
    std::string text;
    for (const TTemplatePiece& piece : pieces)
      text += piece.Step == TTemplatePiece::Literal ? std::string_view(piece.Text)
                                                    : Value(piece.Step, pass);
    return text;
  };
  shown = expand(0);
  // The columns the template takes values from decide which passes expand it alike.
  std::vector<int> used;
  for (const TTemplatePiece& piece : pieces)
    if (piece.Step != TTemplatePiece::Literal && FColumnOf[piece.Step] >= 0 &&
        std::find(used.begin(), used.end(), FColumnOf[piece.Step]) == used.end())
      used.push_back(FColumnOf[piece.Step]);

  if (used.empty()) {
    const std::vector<uint32_t> slotOf(FPasses, 0);
    return Collect(slotOf, 1, [&](size_t, std::string& expanded, std::string& found) {
      expanded = shown;
      return LocateText(expanded, found);
    });
  }

  if (used.size() == 1) {
    // Passes with the same number expand alike; numbers of the same text are each located, and
    // their hits joined by path.
    TColumn& column = FColumns[used[0]];
    // A template that is a value and names below it: each value's folder is reached once a scan,
    // and every such template goes on from there.
    std::optional<std::vector<std::string_view>> tail;
    if (pieces[0].Step != TTemplatePiece::Literal && pieces.size() <= 2)
      tail = PlainTail(pieces.size() == 2 ? std::string_view(pieces[1].Text) : std::string_view());
    // Below the values, only those whose folders hold the first name can lead anywhere.
    std::vector<uint32_t> candidates;
    const bool filtered = tail && !tail->empty();
    if (filtered) {
      if (!column.Indexed) Index(column);
      if (auto named = column.ByName.find(AnsiLowerCase(tail->front()));
          named != column.ByName.end())
        candidates = named->second;
      candidates.insert(candidates.end(), column.Unlisted.begin(), column.Unlisted.end());
    }
    return Collect(
        column.ValueOf, column.Count(),
        [&](size_t value, std::string& expanded, std::string& found) {
          if (!tail || column.Value(value).size() < 2) {
            expanded = expand(column.FirstPass[value]);
            return LocateText(expanded, found);
          }
          const std::optional<TFolderSnapshot::TPlace>& place = PlaceOf(column, value);
          if (!place || FTarget.Resolver().Locate(*place, *tail, FSnapshot, &found) != lcFolder)
            return false;
          expanded = expand(column.FirstPass[value]);
          return true;
        },
        filtered ? &candidates : nullptr);
  }

  // Values of several columns: passes with the same numbers in all of them expand alike.
  std::vector<uint32_t> slotOf(FPasses);
  std::vector<size_t> firstPass;
  std::unordered_map<std::string, uint32_t> slotByValues;
  std::string key;
  for (size_t pass = 0; pass < FPasses; ++pass) {
    key.clear();
    for (int index : used) {
      const uint32_t value = FColumns[index].ValueOf[pass];
      key.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    auto [slot, added] = slotByValues.try_emplace(key, static_cast<uint32_t>(firstPass.size()));
    if (added) firstPass.push_back(pass);
    slotOf[pass] = slot->second;
  }
  return Collect(slotOf, firstPass.size(),
                 [&](size_t slot, std::string& expanded, std::string& found) {
                   expanded = expand(firstPass[slot]);
                   return LocateText(expanded, found);
                 });
}

std::vector<TFolderHit> TTargetSearch::FindByExpanders(const std::string& pathTemplate,
                                                       std::string& shown) {
  if (FExpanders.empty()) {
    const std::vector<TRegistryBits> views = FTarget.Views();
    FFolders.reserve(FPasses);
    FExpanders.reserve(FPasses);
    for (size_t pass = 0; pass < FPasses; ++pass) {
      FFolders.push_back(FTarget.Folders(pass / FViews, views[pass % FViews]));
      FExpanders.push_back(std::make_unique<TTemplateExpander>(*FFolders.back()));
    }
  }
  // Passes that expand the template alike are located once.
  std::vector<uint32_t> slotOf(FPasses);
  std::vector<std::string> texts;
  std::unordered_map<std::string, uint32_t> slotByText;
  for (size_t pass = 0; pass < FPasses; ++pass) {
    std::string expanded = FExpanders[pass]->Expand(pathTemplate);
    if (pass == 0) shown = expanded;
    auto [slot, added] = slotByText.try_emplace(std::move(expanded), texts.size());
    if (added) texts.push_back(slot->first);
    slotOf[pass] = slot->second;
  }
  return Collect(slotOf, texts.size(), [&](size_t slot, std::string& expanded, std::string& found) {
    expanded = texts[slot];
    return LocateText(expanded, found);
  });
}

const std::optional<TFolderSnapshot::TPlace>& TTargetSearch::PlaceOf(TColumn& column,
                                                                     size_t value) {
  if (column.Reached[value]) return column.Places[value];
  column.Reached[value] = true;
  const std::string_view text = column.Value(value);
  // Most values lie below their profile's folder: they go on from where it was reached instead
  // of passing the thousands of names of the profiles folder again.
  if (FProfileColumn >= 0 && &column != &FColumns[FProfileColumn]) {
    TColumn& profiles = FColumns[FProfileColumn];
    const uint32_t profile = profiles.ValueOf[column.FirstPass[value]];
    const std::string_view folder = profiles.Value(profile);
    if (folder.size() >= 2 && text.size() > folder.size() &&
        text.substr(0, folder.size()) == folder && IsSeparator(text[folder.size()]))
      if (std::optional<std::vector<std::string_view>> below =
              PlainTail(text.substr(folder.size()))) {
        const std::optional<TFolderSnapshot::TPlace>& start = PlaceOf(profiles, profile);
        if (start) column.Places[value] = FSnapshot.Reach(*start, *below);
        return column.Places[value];
      }
  }
  column.Places[value] = FTarget.Resolver().Reach(std::string(text), FSnapshot);
  return column.Places[value];
}

void TTargetSearch::Index(TColumn& column) {
  for (uint32_t value = 0; value < column.Count(); ++value) {
    if (column.Value(value).size() < 2) {
      column.Unlisted.push_back(value);
      continue;
    }
    const std::optional<TFolderSnapshot::TPlace>& place = PlaceOf(column, value);
    if (!place) continue;
    if (!FSnapshot.ForEachLowerName(
            *place, [&](const std::string& name) { column.ByName[name].push_back(value); }))
      column.Unlisted.push_back(value);
  }
  column.Indexed = true;
}

std::vector<TFolderHit> TTargetSearch::Collect(std::span<const uint32_t> slotOf, size_t slots,
                                               const TLocator& locate,
                                               const std::vector<uint32_t>* candidates) {
  // Hits and their profiles are kept in hash tables, so that the work grows with the profiles,
  // not with their square; they come in the order of the first pass that leads to each.
  constexpr int unknown = -2, miss = -1;
  std::vector<TFolderHit> hits;
  std::vector<int> hitOfSlot(slots, candidates ? miss : unknown);
  if (candidates)
    for (uint32_t slot : *candidates) hitOfSlot[slot] = unknown;
  std::unordered_map<std::string, int> hitByPath;
  std::vector<std::unordered_set<std::string_view>> hitProfiles;
  const bool named = !FTarget.MachineOnly();
  std::string expanded, found;
  for (size_t pass = 0; pass < FPasses; ++pass) {
    int& hit = hitOfSlot[slotOf[pass]];
    if (hit == unknown) {
      if (!locate(slotOf[pass], expanded, found)) {
        hit = miss;
        continue;
      }
      auto [known, added] = hitByPath.try_emplace(found, static_cast<int>(hits.size()));
      if (added) {
        hits.push_back({expanded, found, found, {}});
        hitProfiles.emplace_back();
      }
      hit = known->second;
    }
    if (hit == miss || !named) continue;
    const std::string& name = FTarget.Profiles()[pass / FViews].Name;
    if (hitProfiles[hit].insert(name).second) hits[hit].Profiles.push_back(name);
  }
  return hits;
}

}  // namespace grendix
