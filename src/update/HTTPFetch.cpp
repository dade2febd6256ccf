/*
 * Starts each transfer on a worker thread of its own and reports the outcome back on the main
 * thread. Start copies the properties into a request and options, and the worker's completion
 * calls TransferDone through a shared link whose Owner the destructor clears, so a completion
 * after the component is gone does nothing. FActiveThread marks the component busy from Start
 * until the completion event has returned.
 */
#include "update/HTTPFetch.h"

#include "update/HTTPFetchThread.h"
#include "update/HandOver.h"
#include "update/URLParts.h"

namespace grendix {

THTTPFetch::THTTPFetch(THandOver& handOver, TTransportFactory transports)
    : FHandOver(handOver),
      FTransports(std::move(transports)),
      FLink(std::make_shared<TFetchLink>(TFetchLink{this})) {}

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
  if (FActiveThread) FActiveThread->Terminate();
}

void THTTPFetch::Start(bool toFile) {
  TURLParts parts = SplitURL(URL);
  THTTPRequest request{std::move(parts.Host),
                       std::move(parts.Path),
                       Agent,
                       AcceptTypes,
                       UserName,
                       Password,
                       PostQuery,
                       Referer,
                       UseCache,
                       ConnectTo};
  TFetchOptions options{toFile, FileName, BinaryData, PosIndex, OnProgress, Limits};
  auto* thread = new THTTPFetchThread(std::move(request), std::move(options));
  FActiveThread = thread;
  std::shared_ptr<TFetchLink> link = FLink;
  // The lambda holds its own copy of the link, which keeps the link alive even after this
  // component is destroyed.
  thread->Start(FHandOver, FTransports, FLink, [link](THTTPFetchThread& done) {
    if (link->Owner) link->Owner->TransferDone(done);
  });
}

void THTTPFetch::TransferDone(THTTPFetchThread& thread) {
  // Busy until the event has returned, and idle afterwards even when it raised; the event may
  // also have destroyed this component.
  struct TClearActive {
    std::shared_ptr<TFetchLink> Link;
    // Owner is checked again because the event may have destroyed the component, and the
    // destructor clears Owner.
    ~TClearActive() {
      if (Link->Owner) Link->Owner->FActiveThread = nullptr;
    }
  } clear{FLink};
  if (thread.FSucceeded) {
    if (thread.FOptions.ToFile) {
      // The handler is copied first, so the call does not rest on the field, which the handler
      // itself may change or destroy.
      TOnDoneFileEvent event = OnDoneFile;
      if (event) event(*this, thread.FOptions.FileName, thread.FTotalSize);
    } else {
      TOnDoneStringEvent event = OnDoneString;
      if (event) event(*this, thread.FStringResult);
    }
  } else {
    TNotifyEvent event = OnError;
    if (event) event(*this);
  }
}

}  // namespace grendix
