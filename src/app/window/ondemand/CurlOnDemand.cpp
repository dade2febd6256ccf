// libcurl, loaded when the program first uses it rather than when the program starts.
//
// libcurl and the libraries it needs (TLS, Kerberos, LDAP, SSH ...) take longer to map and set up
// than the rest of the program's start-up together, and the window needs none of them before its
// first download, a second after start-up. These definitions of the functions the download
// component calls stand in for libcurl's own at link time (the program is linked --as-needed, so
// libcurl is then not loaded at start); each opens libcurl on first use and calls through.
// Should libcurl be missing, the calls fail the way libcurl reports a failed set-up.

#define CURL_DISABLE_TYPECHECK  // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace {

struct TCurl {
  decltype(&curl_global_init) GlobalInit = nullptr;
  decltype(&curl_easy_init) EasyInit = nullptr;
  decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&curl_easy_setopt) EasySetopt = nullptr;
  decltype(&curl_easy_pause) EasyPause = nullptr;
  decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
  decltype(&curl_multi_init) MultiInit = nullptr;
  decltype(&curl_multi_cleanup) MultiCleanup = nullptr;
  decltype(&curl_multi_add_handle) MultiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) MultiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) MultiPerform = nullptr;
  decltype(&curl_multi_poll) MultiPoll = nullptr;
  decltype(&curl_multi_info_read) MultiInfoRead = nullptr;
  decltype(&curl_slist_append) SlistAppend = nullptr;
  decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
  bool Loaded = false;
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// Opened once, by whichever thread comes first; kept until the process ends.
const TCurl& Curl() {
  static const TCurl curl = [] {
    TCurl c;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;
    c.Loaded = Find(library, "curl_global_init", c.GlobalInit) &&
               Find(library, "curl_easy_init", c.EasyInit) &&
               Find(library, "curl_easy_cleanup", c.EasyCleanup) &&
               Find(library, "curl_easy_setopt", c.EasySetopt) &&
               Find(library, "curl_easy_pause", c.EasyPause) &&
               Find(library, "curl_easy_getinfo", c.EasyGetinfo) &&
               Find(library, "curl_multi_init", c.MultiInit) &&
               Find(library, "curl_multi_cleanup", c.MultiCleanup) &&
               Find(library, "curl_multi_add_handle", c.MultiAddHandle) &&
               Find(library, "curl_multi_remove_handle", c.MultiRemoveHandle) &&
               Find(library, "curl_multi_perform", c.MultiPerform) &&
               Find(library, "curl_multi_poll", c.MultiPoll) &&
               Find(library, "curl_multi_info_read", c.MultiInfoRead) &&
               Find(library, "curl_slist_append", c.SlistAppend) &&
               Find(library, "curl_slist_free_all", c.SlistFreeAll);
    return c;
  }();
  return curl;
}

}  // namespace

// Without libcurl no handle is ever made, so the calls that take one are not reached then; they
// still answer with an error rather than call through nothing.

CURLcode curl_global_init(long flags) {
  return Curl().Loaded ? Curl().GlobalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  return Curl().Loaded ? Curl().EasyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
  if (Curl().Loaded) Curl().EasyCleanup(handle);
}

// An option's number tells the type of its one argument.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!Curl().Loaded) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = Curl().EasySetopt(handle, option, va_arg(arguments, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = Curl().EasySetopt(handle, option, va_arg(arguments, void*));
  else if (option < CURLOPTTYPE_OFF_T)  // a function pointer travels as a pointer here
    result = Curl().EasySetopt(handle, option, va_arg(arguments, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    result = Curl().EasySetopt(handle, option, va_arg(arguments, curl_off_t));
  else
    result = Curl().EasySetopt(handle, option, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
  return Curl().Loaded ? Curl().EasyPause(handle, bitmask) : CURLE_FAILED_INIT;
}

// Every piece of information is answered through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!Curl().Loaded) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  const CURLcode result = Curl().EasyGetinfo(handle, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

CURLM* curl_multi_init() {
  return Curl().Loaded ? Curl().MultiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return Curl().Loaded ? Curl().MultiCleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  return Curl().Loaded ? Curl().MultiAddHandle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  return Curl().Loaded ? Curl().MultiRemoveHandle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return Curl().Loaded ? Curl().MultiPerform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* ready) {
  return Curl().Loaded ? Curl().MultiPoll(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  return Curl().Loaded ? Curl().MultiInfoRead(multi, queued) : nullptr;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Curl().Loaded ? Curl().SlistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (Curl().Loaded) Curl().SlistFreeAll(list);
}
