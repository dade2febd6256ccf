#include "update/HTTPFetch.h"

#include "update/HTTPFetchThread.h"
#include "update/HandOver.h"

#include <cstdlib>

namespace grendix {

THTTPFetch::THTTPFetch(THandOver& handOver)
    : FHandOver(handOver), FLink(std::make_shared<TFetchLink>(TFetchLink{this})) {
  if (const char* connectTo = std::getenv("GRENDIX_CONNECT_TO")) ConnectTo = connectTo;
}

THTTPFetch::~THTTPFetch() {
  CancelTransfer();
  // The worker finishes on its own; its completion now finds nobody and is dropped.
  FLink->Owner = nullptr;
}

void THTTPFetch::FetchFile() {
  if (FActiveThread) return;
  Start(true);
  if (!WaitThread) return;
  while (FActiveThread) FHandOver.ProcessMessages();
}

void THTTPFetch::FetchString() {
  if (FActiveThread) return;
  Start(false);
  if (WaitThread) FHandOver.ProcessMessages();
}

void THTTPFetch::CancelTransfer() {
  if (!FActiveThread) return;
  FActiveThread->Terminate();
  FActiveThread->Succeeded = false;
}

void THTTPFetch::Start(bool toFile) {
  auto* thread =
      new THTTPFetchThread(AcceptTypes, Agent, URL, FileName, UserName, Password, PostQuery,
                           Referer, BinaryData, UseCache, OnProgress, toFile, PosIndex);
  FActiveThread = thread;
  std::shared_ptr<TFetchLink> link = FLink;
  thread->Start(
      FHandOver, FLink,
      [link](THTTPFetchThread& done) {
        if (link->Owner) link->Owner->TransferDone(done);
      },
      ConnectTo);
}

void THTTPFetch::TransferDone(THTTPFetchThread& thread) {
  // Busy until the event has returned, and idle afterwards even when it raised; the event may
  // also have destroyed this component.
  struct TClearActive {
    std::shared_ptr<TFetchLink> Link;
    ~TClearActive() {
      if (Link->Owner) Link->Owner->FActiveThread = nullptr;
    }
  } clear{FLink};
  if (thread.Succeeded) {
    if (thread.ToFile) {
      TOnDoneFileEvent event = OnDoneFile;
      if (event) event(this, thread.FileName, thread.TotalSize);
    } else {
      TOnDoneStringEvent event = OnDoneString;
      if (event) event(this, thread.StringResult);
    }
  } else {
    TNotifyEvent event = OnError;
    if (event) event(this);
  }
}

}  // namespace grendix
