#include "update/HTTPFetchThread.h"

#include "update/HandOver.h"

#include <charconv>
#include <new>
#include <stdexcept>
#include <thread>

namespace grendix {
namespace {

constexpr uint32_t kBlockSize = 4097;

// Raised at a check point when the stop request is set.
struct TStopped {};

// The length header as a whole decimal number; anything else fails the transfer.
int32_t LengthValue(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last)
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

THTTPFetchThread::THTTPFetchThread(THTTPRequest request, TFetchOptions options)
    : FRequest(std::move(request)), FOptions(std::move(options)) {}

THTTPFetchThread::~THTTPFetchThread() = default;

void THTTPFetchThread::Start(THandOver& handOver, TTransportFactory transports,
                             std::shared_ptr<TFetchLink> link,
                             std::function<void(THTTPFetchThread&)> done) {
  FHandOver = &handOver;
  FTransports = std::move(transports);
  FLink = std::move(link);
  FDone = std::move(done);
  std::thread([this] { Run(); }).detach();
}

void THTTPFetchThread::Terminate() {
  FTerminated = true;
  FSucceeded = false;
}

void THTTPFetchThread::StopCheck() const {
  if (FTerminated) throw TStopped();
}

void THTTPFetchThread::Run() {
  try {
    std::unique_ptr<THTTPTransport> transport = FTransports();
    Execute(*transport);
  } catch (...) {
    // A stop, a file that cannot be written, a length header that is no number or an error
    // handed back from a progress handler: the transfer has failed.
    FSucceeded = false;
  }
  // A failed transfer leaves no file; a complete one keeps its descriptor for the completion.
  if (!FSucceeded) FFile.reset();
  try {
    FHandOver->Run([this] { FDone(*this); });
  } catch (...) {
    // The completion handler's own error stays on the main thread's side; nothing to undo here.
  }
  delete this;
}

void THTTPFetchThread::Execute(THTTPTransport& transport) {
  StopCheck();
  transport.Send(FRequest, FOptions.Limits);
  StopCheck();

  // An error page, a redirect not followed or no answer at all is not the resource.
  const int status = transport.Status();
  StopCheck();
  if (status < 200 || status > 299) return;

  std::string length;
  FSucceeded = transport.QueryContentLength(length);
  StopCheck();
  if (!FSucceeded && FOptions.BinaryData) return;

  if (FSucceeded) {
    FTotalSize = LengthValue(length);
    if (FTotalSize < 0 || static_cast<uint64_t>(FTotalSize) > FOptions.Limits.MaxBodySize) {
      FSucceeded = false;
      return;
    }
  }
  FBytesRead = 0;
  SelectPart(transport);

  if (FOptions.ToFile) {
    FFile.emplace(FOptions.FileName);
  } else {
    FStringResult.clear();
    ReserveText();
  }
  ReadBody(transport);
  StopCheck();

  if (FOptions.ToFile) {
    FSucceeded = static_cast<int64_t>(FTotalSize) == static_cast<int64_t>(FBytesRead);
    if (FSucceeded) FFile->Commit();
  } else {
    FSucceeded = FBytesRead != 0;
  }
}

void THTTPFetchThread::SelectPart(THTTPTransport& transport) {
  FStartPos = 0;
  FPartSize = 0;
  const int32_t index = FOptions.PosIndex;
  if (index == 0 || index > 3) return;
  FStartPos = FTotalSize / 3;
  switch (index) {
    case 1:
      FStartPos = 0;
      FPartSize = static_cast<uint32_t>(FTotalSize / 3);
      break;
    case 2:
      FPartSize = static_cast<uint32_t>(FStartPos);
      if (FStartPos > 0) transport.Seek(static_cast<uint32_t>(FStartPos));
      break;
    case 3:
      FStartPos = 2 * (FTotalSize / 3);
      FPartSize = static_cast<uint32_t>(FTotalSize - FStartPos);
      if (FStartPos > 0) transport.Seek(static_cast<uint32_t>(FStartPos));
      break;
    default:
      break;
  }
}

void THTTPFetchThread::ReadBody(THTTPTransport& transport) {
  const int32_t index = FOptions.PosIndex;
  char block[kBlockSize];
  for (;;) {
    StopCheck();
    if (index != 0 && FBytesRead == FPartSize) break;
    FChunkSize = kBlockSize;
    if (index != 0 && static_cast<uint64_t>(FBytesRead) + kBlockSize > FPartSize) {
      FChunkSize = FPartSize - FBytesRead;
    }
    if (!transport.Read(block, FChunkSize, FLastReadSize) || FLastReadSize == 0) break;
    Deliver(block, FLastReadSize);
    FBytesRead += FLastReadSize;
    if (FOptions.OnProgress) ReportProgress();
    if (index != 0 && FBytesRead == FPartSize) {
      FTotalSize = static_cast<int32_t>(FBytesRead);
      if (FOptions.OnProgress) ReportProgress();
      break;
    }
  }
}

void THTTPFetchThread::ReserveText() {
  // The announced length, already within the bound, spares the text its regrowths; a body
  // longer than announced still grows it.
  const uint64_t expected = FOptions.PosIndex != 0 ? FPartSize : static_cast<uint64_t>(FTotalSize);
  try {
    FStringResult.reserve(static_cast<size_t>(expected));
  } catch (const std::bad_alloc&) {
    // An announced length that memory cannot hold up front is only a hint: the bytes decide.
  }
}

void THTTPFetchThread::Deliver(const char* block, uint32_t size) {
  // More than the bound fails the transfer before the bytes are kept anywhere.
  if (static_cast<uint64_t>(FBytesRead) + size > FOptions.Limits.MaxBodySize) throw TStopped();
  if (FFile) {
    FFile->Write(std::string_view(block, size));
  } else {
    FStringResult.append(block, size);
  }
}

void THTTPFetchThread::ReportProgress() {
  // The handler may look at the file beside the target: it holds every byte reported.
  FHandOver->Run([this] {
    // The progress handler belongs to the component's owner: quiet once the component is gone.
    if (FLink->Owner) FOptions.OnProgress(*this, FTotalSize, static_cast<int32_t>(FBytesRead));
  });
}

}  // namespace grendix
