#include "update/HTTPFetchThread.h"

#include "core/AtomicFile.h"
#include "update/HTTPTransport.h"
#include "update/HandOver.h"
#include "update/URLParts.h"

#include <charconv>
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

THTTPFetchThread::THTTPFetchThread(std::string AcceptTypes, std::string Agent, std::string URL,
                                   std::string FileName, std::string UserName, std::string Password,
                                   std::string PostQuery, std::string Referer, bool BinaryData,
                                   bool UseCache, TOnProgressEvent progress, bool ToFile,
                                   int32_t PosIndex)
    : AcceptTypes(std::move(AcceptTypes)),
      Agent(std::move(Agent)),
      URL(std::move(URL)),
      FileName(std::move(FileName)),
      UserName(std::move(UserName)),
      Password(std::move(Password)),
      PostQuery(std::move(PostQuery)),
      Referer(std::move(Referer)),
      PosIndex(PosIndex),
      BinaryData(BinaryData),
      UseCache(UseCache),
      ToFile(ToFile),
      FProgress(std::move(progress)) {}

THTTPFetchThread::~THTTPFetchThread() = default;

void THTTPFetchThread::Start(THandOver& handOver, std::shared_ptr<TFetchLink> link,
                             std::function<void(THTTPFetchThread&)> done, std::string connectTo) {
  FHandOver = &handOver;
  FLink = std::move(link);
  FDone = std::move(done);
  FConnectTo = std::move(connectTo);
  std::thread([this] { Run(); }).detach();
}

void THTTPFetchThread::Run() {
  try {
    std::unique_ptr<THTTPTransport> transport = NewCurlTransport();
    Execute(*transport);
  } catch (...) {
    // A stop, a file that cannot be written, a length header that is no number or an error
    // handed back from a progress handler: the transfer has failed.
    Succeeded = false;
  }
  try {
    FHandOver->Run([this] { FDone(*this); });
  } catch (...) {
    // The completion handler's own error stays on the main thread's side; nothing to undo here.
  }
  delete this;
}

void THTTPFetchThread::Execute(THTTPTransport& transport) {
  TURLParts parts = SplitURL(URL);
  if (Stopped()) throw TStopped();

  THTTPRequest request{parts.Host, parts.Path, Agent,   AcceptTypes, UserName,
                       Password,   PostQuery,  Referer, UseCache,    FConnectTo};
  transport.Send(request);
  if (Stopped()) throw TStopped();

  std::string length;
  Succeeded = transport.QueryContentLength(length);
  if (Stopped()) throw TStopped();
  if (!Succeeded && BinaryData) return;

  if (Succeeded) TotalSize = LengthValue(length);
  Readed = 0;
  StartPos = 0;
  PartSize = 0;
  if (PosIndex != 0 && PosIndex <= 3) {
    StartPos = TotalSize / 3;
    switch (PosIndex) {
      case 1:
        StartPos = 0;
        PartSize = static_cast<uint32_t>(TotalSize / 3);
        break;
      case 2:
        PartSize = static_cast<uint32_t>(StartPos);
        if (StartPos > 0) transport.Seek(static_cast<uint32_t>(StartPos));
        break;
      case 3:
        StartPos = 2 * (TotalSize / 3);
        PartSize = static_cast<uint32_t>(TotalSize - StartPos);
        if (StartPos > 0) transport.Seek(static_cast<uint32_t>(StartPos));
        break;
      default:
        break;
    }
  }

  std::string fileBytes;
  StringResult.clear();
  ReadBody(transport, fileBytes);

  if (ToFile) {
    Succeeded = static_cast<int64_t>(TotalSize) == static_cast<int64_t>(Readed);
    // Written only when complete, and atomically: a failed or cancelled transfer leaves no
    // partial file and the old file, if any, untouched.
    if (Succeeded) WriteFileAtomically(FileName, fileBytes, 0666);
  } else {
    Succeeded = Readed != 0;
  }
}

void THTTPFetchThread::ReadBody(THTTPTransport& transport, std::string& fileBytes) {
  std::string& target = ToFile ? fileBytes : StringResult;
  char block[kBlockSize];
  for (;;) {
    if (Stopped()) throw TStopped();
    if (PosIndex != 0 && Readed == PartSize) break;
    ChunkSize = kBlockSize;
    if (PosIndex != 0 && static_cast<uint64_t>(Readed) + kBlockSize > PartSize) {
      ChunkSize = PartSize - Readed;
    }
    if (!transport.Read(block, ChunkSize, BytesRead) || BytesRead == 0) break;
    target.append(block, BytesRead);
    Readed += BytesRead;
    if (FProgress) ReportProgress();
    if (PosIndex != 0 && Readed == PartSize) {
      TotalSize = static_cast<int32_t>(Readed);
      if (FProgress) ReportProgress();
      break;
    }
  }
}

void THTTPFetchThread::ReportProgress() {
  FHandOver->Run([this] {
    // The progress handler belongs to the component's owner: quiet once the component is gone.
    if (FLink->Owner) FProgress(this, TotalSize, static_cast<int32_t>(Readed));
  });
}

}  // namespace grendix
