/*
 * Records what a THTTPFetch reports. Attach replaces the component's four event handlers with ones
 * that write into this record, capturing both by reference, so the record and the component must
 * outlive any event still to come. Each progress report also notes whether its sender is the
 * component's active thread at that moment.
 */
#pragma once
// Binds a download component's events to a record of what it reported.

#include "update/HTTPFetch.h"
#include "update/QueueHandOver.h"

#include <optional>
#include <string>
#include <vector>

namespace grendix::test {

struct TProgressReport {
  const THTTPFetchThread* Sender;
  bool SenderIsTheRunningWorker;
  int32_t TotalSize;
  int32_t BytesRead;
};

struct TFetchRecord {
  std::vector<TProgressReport> Progress;
  std::optional<std::string> DoneString;
  std::optional<std::string> DoneFileName;
  // Stays -1 until a done-file event sets it.
  int32_t DoneFileSize = -1;
  int Errors = 0;
  std::vector<const THTTPFetch*> EventSenders;  // of the completion events

  // Errors counts every error event, but a repeated done event of one kind counts once, since it
  // only overwrites the optional.
  int Completions() const { return Errors + (DoneString ? 1 : 0) + (DoneFileName ? 1 : 0); }

  void Attach(THTTPFetch& fetch) {
    fetch.OnProgress = [this, &fetch](THTTPFetchThread& sender, int32_t total, int32_t received) {
      Progress.push_back({&sender, fetch.ActiveThread() == &sender, total, received});
    };
    fetch.OnDoneString = [this](THTTPFetch& sender, const std::string& result) {
      EventSenders.push_back(&sender);
      DoneString = result;
    };
    fetch.OnDoneFile = [this](THTTPFetch& sender, const std::string& name, int32_t size) {
      EventSenders.push_back(&sender);
      DoneFileName = name;
      DoneFileSize = size;
    };
    fetch.OnError = [this](THTTPFetch& sender) {
      EventSenders.push_back(&sender);
      ++Errors;
    };
  }
};

// Pumps HANDOVER until FETCH is idle again; false on a time-out.
inline bool PumpUntilIdle(TQueueHandOver& handOver, THTTPFetch& fetch) {
  return handOver.PumpUntil([&] { return fetch.ActiveThread() == nullptr; });
}

}  // namespace grendix::test
