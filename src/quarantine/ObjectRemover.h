#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

// Gives a file's new content from its present CONTENT; throws EGrendixError to refuse. It works
// on bytes alone: the file itself is only ever reached through descriptors the quarantine holds.
using TFileEdit = std::function<std::string(const std::string& content)>;

struct TRemoveResult {
  bool Removed = false;
  std::string Reason;  // why not, when Removed is false
  std::string Id;      // the quarantine entry that holds it (or what it changed), if any
};

// The removal step of the clean command: takes one found object out of the user's way.
class TObjectRemover {
 public:
  virtual ~TObjectRemover() = default;
  // PATH is the found object's folder path as the scan listed it (Windows style, lower case).
  virtual TRemoveResult Remove(const std::string& path, const std::string& displayName) = 0;
  // Changes the file PATH in place, keeping what it held so that a restore puts it back (see
  // TQuarantine::ChangeFile).
  virtual TRemoveResult ChangeFile(const std::string& /*path*/, const std::string& /*displayName*/,
                                   const TFileEdit& /*change*/) {
    return {false, "changing files is not supported here"};
  }
  // What is taken from now on belongs to the found object KEY (the same KEY again: the same
  // object), and goes back together with it.
  virtual void BeginObject(const std::string& /*key*/) {}
  // Hears how far a long removal (a copy) has got: bytes done of the total.
  virtual void SetProgress(std::function<void(std::uint64_t done, std::uint64_t total)>) {}
  // Takes the single regular file PATH (a shortcut, a task's file) out of the way. The default
  // refuses.
  virtual TRemoveResult RemoveFile(const std::string& /*path*/,
                                   const std::string& /*displayName*/) {
    return {false, "taking single files is not supported"};
  }
};

}  // namespace grendix
