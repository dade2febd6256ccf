#pragma once
// A kind of object a scan looks for: it walks its signatures over the machine in steps (the
// folder signatures: one database line a step) and reports what it finds.

#include "scan/FoundObject.h"

#include <string>
#include <vector>

namespace grendix {

class TFoundSink {
 public:
  virtual ~TFoundSink() = default;
  // What the status bar shows while the step is examined.
  virtual void Examining(const std::string& shown) = 0;
  virtual void Found(TFoundObject object) = 0;
  // A line for the log: a file the kind could not read, and why.
  virtual void Warning(const std::string& /*line*/) {}
  // The objects found so far, by the kinds before this one too.
  virtual const std::vector<TFoundObject>& Objects() const {
    static const std::vector<TFoundObject> none;
    return none;
  }
};

class TObjectKind {
 public:
  virtual ~TObjectKind() = default;
  virtual int StepCount() const = 0;
  virtual void Examine(int step, TFoundSink& sink) = 0;
};

}  // namespace grendix
