/*
 * Builds the window's list of scan targets and finds a choice in it. TargetEntries puts this
 * computer first, then every user when the accounts are given, then the found targets in their
 * order. It then asks TargetEntryIndex, which compares kinds and, for folder kinds, Canonical
 * paths, whether the current choice is already listed, and appends the choice when it is not.
 */
#include "app/TargetChoices.h"

#include <filesystem>

namespace grendix {
namespace {

const char* KindName(TScanTargetKind kind) {
  switch (kind) {
    case stWindows:
      return "Windows installation";
    case stWine:
      return "Wine prefix";
    case stEveryUser:
      return "Every user of this computer";
    case stHost:
      break;
  }
  return "This computer";
}

bool HasFolder(TScanTargetKind kind) {
  return kind == stWindows || kind == stWine;
}

TTargetEntry Entry(TScanTargetKind kind, const std::string& folder,
                   const std::vector<std::string>& users) {
  // Choice keeps the folder as given; Users is filled below, joined with ", ", so {"ann", "bob"}
  // gives "ann, bob".
  TTargetEntry entry{KindName(kind), folder, std::string(), {kind, folder}};
  for (const std::string& user : users) entry.Users += (entry.Users.empty() ? "" : ", ") + user;
  return entry;
}

// FOLDER with its links resolved as far as it exists, so two spellings of one folder agree.
std::string Canonical(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::weakly_canonical(folder, ec);
  // A path weakly_canonical fails on is only normalised lexically, so its links stay unresolved.
  if (ec) return std::filesystem::path(folder).lexically_normal().string();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool SameChoice(const TScanTargetChoice& a, const TScanTargetChoice& b) {
  if (a.Kind != b.Kind) return false;
  // This computer and every user carry no folder, so the kind alone decides and Path is ignored.
  return !HasFolder(a.Kind) || Canonical(a.Path) == Canonical(b.Path);
}

}  // namespace

std::string TargetChoiceText(const TScanTargetChoice& choice) {
  return HasFolder(choice.Kind) ? KindName(choice.Kind) + (" " + choice.Path)
                                : std::string(KindName(choice.Kind));
}

std::vector<TTargetEntry> TargetEntries(const std::vector<TFoundTarget>& found,
                                        const TScanTargetChoice& current,
                                        const std::optional<std::vector<std::string>>& everyUser) {
  std::vector<TTargetEntry> entries{Entry(stHost, std::string(), {})};
  if (everyUser) entries.push_back(Entry(stEveryUser, std::string(), *everyUser));
  for (const TFoundTarget& target : found)
    entries.push_back(
        Entry(target.Kind == mkWindows ? stWindows : stWine, target.Path, target.Users));
  if (TargetEntryIndex(entries, current) < 0)
    entries.push_back(Entry(current.Kind, current.Path, {}));
  return entries;
}

int TargetEntryIndex(const std::vector<TTargetEntry>& entries, const TScanTargetChoice& choice) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (SameChoice(entries[i].Choice, choice)) return static_cast<int>(i);
  return -1;
}

}  // namespace grendix
