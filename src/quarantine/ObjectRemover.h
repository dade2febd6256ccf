#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

struct TRemoveResult {
  bool Removed = false;
  std::string Reason;  // why not, when Removed is false
  std::string Id;      // the quarantine entry that holds the object; empty when none does
};

// The removal step of the clean command: takes one found object out of the user's way.
class TObjectRemover {
 public:
  virtual ~TObjectRemover() = default;
  // PATH is the found object's folder path as the scan listed it (Windows style, lower case).
  virtual TRemoveResult Remove(const std::string& path, const std::string& displayName) = 0;
  // Hears how far a long removal (a copy) has got: bytes done of the total.
  virtual void SetProgress(std::function<void(std::uint64_t done, std::uint64_t total)>) {}
};

}  // namespace grendix
