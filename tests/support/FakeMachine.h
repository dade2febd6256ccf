#pragma once
// A machine for tests: the host's kind unless it has a description, the profiles a test gives,
// and a folder search that is the test's own function (none: a search that finds nothing).

#include "targets/Machine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grendix::test {

class TFakeMachine : public TMachine {
 public:
  using TFind = std::function<std::vector<TFolderHit>(const std::string&, std::string&)>;
  TFakeMachine(TFind find = {}, std::string description = {},
               std::vector<std::string> warnings = {}, std::vector<TMachineProfile> profiles = {})
      : FFind(std::move(find)),
        FDescription(std::move(description)),
        FWarnings(std::move(warnings)),
        FProfiles(std::move(profiles)) {}

  TMachineKind Kind() const override { return FDescription.empty() ? mkHost : mkWine; }
  const std::string& Path() const override { return FPath; }
  std::string Description() const override { return FDescription; }
  const std::vector<std::string>& Warnings() const override { return FWarnings; }
  bool Is64Bit() const override { return false; }
  const std::vector<TMachineProfile>& Profiles() const override { return FProfiles; }
  std::vector<TRegistryBits> Views() const override { return {rb32}; }
  std::unique_ptr<SystemFolders> Folders(size_t, TRegistryBits) const override { return nullptr; }
  std::optional<std::string> Resolve(const std::string&) const override { return std::nullopt; }
  std::unique_ptr<TFolderSearch> NewFolderSearch() override {
    struct TSearch : TFolderSearch {
      TFind Search;
      explicit TSearch(TFind search) : Search(std::move(search)) {}
      std::vector<TFolderHit> Find(const std::string& t, std::string& shown) override {
        shown = t;
        return Search ? Search(t, shown) : std::vector<TFolderHit>();
      }
    };
    return std::make_unique<TSearch>(FFind);
  }
  std::vector<std::string> KnownFolders() override { return {}; }
  std::vector<std::string> ProtectedFolders() override { return {}; }

 private:
  TFind FFind;
  std::string FDescription;
  std::vector<std::string> FWarnings;
  std::string FPath = "/";
  std::vector<TMachineProfile> FProfiles;
};

// The host with one user, ann, whose home is HOME.
inline TFakeMachine HomeMachine(const std::string& home) {
  return TFakeMachine({}, {}, {}, {{"ann", "", home, home}});
}

}  // namespace grendix::test
