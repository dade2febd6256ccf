#include "update/CurlTransport.h"

#include "core/AnsiText.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace grendix {
namespace {

// Body bytes received and not yet read that are held here before curl is paused.
constexpr size_t kMaxHeld = 1024 * 1024;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or address as a resolver takes it. Anything else (a port, a login part, a scheme
// left in the host) cannot be looked up, so the request fails as the platform's client fails.
bool PlainHost(const std::string& host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// The status code of a status line "HTTP/x y text"; 0 when it has none.
int StatusCode(std::string_view line) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int code = 0;
  for (char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace

std::unique_ptr<THTTPTransport> NewCurlTransport() {
  return std::make_unique<TCurlTransport>();
}

TCurlTransport::TCurlTransport() {
  InitCurlOnce();
  FEasy = curl_easy_init();
  FMulti = curl_multi_init();
}

TCurlTransport::~TCurlTransport() {
  if (FAdded) curl_multi_remove_handle(FMulti, FEasy);
  if (FEasy) curl_easy_cleanup(FEasy);
  if (FMulti) curl_multi_cleanup(FMulti);
  curl_slist_free_all(FHeaders);
  curl_slist_free_all(FConnectTo);
}

void TCurlTransport::Send(const THTTPRequest& request, const TFetchLimits& limits) {
  if (!FEasy || !FMulti || !PlainHost(request.Host)) return;
  std::string url = "http://" + request.Host + request.Path;
  curl_easy_setopt(FEasy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(FEasy, CURLOPT_PORT, 80L);
  curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(FEasy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(FEasy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(FEasy, CURLOPT_BUFFERSIZE, 131072L);
  curl_easy_setopt(FEasy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<int64_t>(1, limits.ConnectTimeout.count())));
  FIdleTimeout = limits.IdleTimeout;
  FRedirectsLeft = std::max(0, limits.MaxRedirects);
  if (FRedirectsLeft > 0) {
    curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(FEasy, CURLOPT_MAXREDIRS, static_cast<long>(FRedirectsLeft));
    curl_easy_setopt(FEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (!request.Agent.empty()) curl_easy_setopt(FEasy, CURLOPT_USERAGENT, request.Agent.c_str());
  if (!request.Referer.empty()) curl_easy_setopt(FEasy, CURLOPT_REFERER, request.Referer.c_str());
  if (!request.UserName.empty() || !request.Password.empty()) {
    curl_easy_setopt(FEasy, CURLOPT_USERNAME, request.UserName.c_str());
    curl_easy_setopt(FEasy, CURLOPT_PASSWORD, request.Password.c_str());
  }
  // "Accept:" with nothing after it would drop the header; "Accept;" sends it empty.
  std::string accept =
      request.AcceptTypes.empty() ? std::string("Accept;") : "Accept: " + request.AcceptTypes;
  FHeaders = curl_slist_append(FHeaders, accept.c_str());
  if (!request.UseCache) FHeaders = curl_slist_append(FHeaders, "Pragma: no-cache");
  if (!request.PostQuery.empty()) {
    FHeaders = curl_slist_append(FHeaders, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.PostQuery.size()));
    curl_easy_setopt(FEasy, CURLOPT_COPYPOSTFIELDS, request.PostQuery.c_str());
  }
  curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, FHeaders);
  if (!request.ConnectTo.empty()) {
    FConnectTo = curl_slist_append(FConnectTo, request.ConnectTo.c_str());
    curl_easy_setopt(FEasy, CURLOPT_CONNECT_TO, FConnectTo);
  }
  curl_easy_setopt(FEasy, CURLOPT_HEADERFUNCTION, &TCurlTransport::OnHeader);
  curl_easy_setopt(FEasy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &TCurlTransport::OnBody);
  curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, this);
  if (curl_multi_add_handle(FMulti, FEasy) != CURLM_OK) return;
  FAdded = true;
  FFinished = false;
  StartWaiting();
  Drive();
}

size_t TCurlTransport::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto& transport = *static_cast<TCurlTransport*>(self);
  std::string_view line(data, size * count);
  transport.FReceived += line.size();
  if (line.substr(0, 5) == "HTTP/") {
    // A new response (after a 1xx one or a redirect) starts with its own headers.
    transport.FStatus = StatusCode(line);
    transport.FHasLocation = false;
    transport.FHasLength = false;
    transport.FLength.clear();
  } else if (line == "\r\n" || line == "\n") {
    const int status = transport.FStatus;
    const bool informational = status >= 100 && status < 200;
    // curl follows a redirect that names its target, and another answer comes after it.
    const bool followed = status >= 300 && status < 400 && status != 304 &&
                          transport.FHasLocation && transport.FRedirectsLeft-- > 0;
    if (!informational && !followed) transport.FHeadersDone = true;
  } else if (AnsiLowerCase(line.substr(0, 15)) == "content-length:") {
    transport.FHasLength = true;
    transport.FLength = Trimmed(line.substr(15));
  } else if (AnsiLowerCase(line.substr(0, 9)) == "location:") {
    transport.FHasLocation = !Trimmed(line.substr(9)).empty();
  }
  return size * count;
}

size_t TCurlTransport::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& transport = *static_cast<TCurlTransport*>(self);
  const size_t length = size * count;
  transport.FHeadersDone = true;
  if (transport.Unread()) {
    // A pause makes curl copy the bytes into memory of its own, fresh for every pause; a few
    // receive blocks are kept here instead, and only more than that waits in curl.
    if (transport.FPending.size() + length > kMaxHeld) {
      transport.FPaused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transport.FReceived += length;
    transport.FPending.append(data, length);
    return length;
  }
  transport.FReceived += length;
  transport.FPending.assign(data, length);
  transport.FPendingPos = 0;
  return length;
}

void TCurlTransport::StartWaiting() {
  FQuietSince = TClock::now();
  FReceivedAtCheck = FReceived;
}

void TCurlTransport::Drive() {
  int running = 0;
  if (curl_multi_perform(FMulti, &running) != CURLM_OK) {
    FFinished = true;
    FResult = CURLE_FAILED_INIT;
    return;
  }
  if (running == 0) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(FMulti, &queued)) {
      if (message->msg == CURLMSG_DONE) FResult = message->data.result;
    }
    FFinished = true;
    return;
  }
  if (Unread() || FPaused) return;

  // Connecting is bounded by curl's own connect time-out; silence only counts afterwards.
  const TClock::time_point now = TClock::now();
  if (!FConnected) {
    curl_off_t connected = 0;
    if (curl_easy_getinfo(FEasy, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
        connected > 0) {
      FConnected = true;
      FQuietSince = now;
    }
  }
  if (FReceived != FReceivedAtCheck) {
    FReceivedAtCheck = FReceived;
    FConnected = true;
    FQuietSince = now;
  }
  auto wait = std::chrono::milliseconds(1000);
  if (FConnected) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(FQuietSince + FIdleTimeout - now);
    if (left.count() <= 0) {
      FFinished = true;
      FResult = CURLE_OPERATION_TIMEDOUT;
      return;
    }
    wait = std::min(wait, left);
  } else {
    // Look again soon whether the connection is up, so silence is measured from there.
    wait = std::min(wait, std::chrono::milliseconds(10));
  }
  curl_multi_poll(FMulti, nullptr, 0, static_cast<int>(wait.count()), nullptr);
}

int TCurlTransport::Status() {
  StartWaiting();
  while (!FHeadersDone && !FFinished) Drive();
  if (!FHeadersDone) return 0;
  // The last status line seen is the final answer's.
  return FStatus;
}

bool TCurlTransport::QueryContentLength(std::string& value) {
  if (Status() == 0 || !FHasLength || FLength.size() >= 64) return false;
  value = FLength;
  return true;
}

bool TCurlTransport::Seek(uint32_t offset) {
  char discard[4096];
  while (offset > 0) {
    uint32_t got = 0;
    if (!Read(discard, std::min<uint32_t>(offset, sizeof discard), got) || got == 0) return false;
    offset -= got;
  }
  return true;
}

bool TCurlTransport::Read(char* buffer, uint32_t size, uint32_t& bytesRead) {
  bytesRead = 0;
  StartWaiting();
  while (!Unread()) {
    if (FPaused) {
      FPaused = false;
      FPending.clear();
      FPendingPos = 0;
      // Delivers the held block through OnBody, possibly right here.
      curl_easy_pause(FEasy, CURLPAUSE_CONT);
      continue;
    }
    if (FFinished) return FAdded && FResult == CURLE_OK;
    Drive();
  }
  size_t n = std::min<size_t>(size, FPending.size() - FPendingPos);
  std::memcpy(buffer, FPending.data() + FPendingPos, n);
  FPendingPos += n;
  bytesRead = static_cast<uint32_t>(n);
  return true;
}

}  // namespace grendix
