/*
 * Builds one table of libcurl function pointers at the first Curl() call and hands every caller
 * that same table. The choice is all or nothing and lasts for the whole run: either each pointer
 * comes from the opened library, or the table holds the local fallbacks. Callers need to check
 * curl's results, not the pointers.
 */
#include "platform/curl_api.h"

#include "engine/core/lazy_library.h"

namespace alefba {
namespace {

// What every call does without the library.
CURLcode NoInit(long) { return CURLE_FAILED_INIT; }
CURL* NoEasy() { return nullptr; }
CURLcode NoOption(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode NoInfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
void NoCleanup(CURL*) {}
const char* NoText(CURLcode) { return "the web library (libcurl) is not installed"; }
CURLM* NoMulti() { return nullptr; }
CURLMcode NoHandle(CURLM*, CURL*) { return CURLM_BAD_HANDLE; }
// Zeroing the count lets a loop that runs until no transfer is left come to an end.
CURLMcode NoMultiPerform(CURLM*, int* running) {
  if (running) *running = 0;
  return CURLM_BAD_HANDLE;
}
CURLMsg* NoMessage(CURLM*, int* queued) {
  if (queued) *queued = 0;
  return nullptr;
}
CURLMcode NoMultiCleanup(CURLM*) { return CURLM_OK; }
CURLMcode NoPoll(CURLM*, curl_waitfd*, unsigned, int, int*) { return CURLM_BAD_HANDLE; }
// Returns the list unchanged, so a caller assigning the result keeps its head.
curl_slist* NoAppend(curl_slist* list, const char*) { return list; }
void NoFree(curl_slist*) {}

// Filled by position, so the order must follow CurlApi's fields; NoHandle stands twice, for
// multi_add_handle and multi_remove_handle, which share a signature.
const CurlApi kMissing{NoInit,         NoEasy,  NoOption, NoPerform, NoInfo,         NoCleanup,
                       NoText,         NoMulti, NoHandle, NoHandle,  NoMultiPerform, NoMessage,
                       NoMultiCleanup, NoPoll,  NoAppend, NoFree};

}  // namespace

const CurlApi& Curl() {
  static const CurlApi api = [] {
    static LazyLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4"});
    CurlApi c{};
    bool ok = Bind(library, "curl_global_init", &c.global_init) &&
              Bind(library, "curl_easy_init", &c.easy_init) &&
              Bind(library, "curl_easy_setopt", &c.easy_setopt) &&
              Bind(library, "curl_easy_perform", &c.easy_perform) &&
              Bind(library, "curl_easy_getinfo", &c.easy_getinfo) &&
              Bind(library, "curl_easy_cleanup", &c.easy_cleanup) &&
              Bind(library, "curl_easy_strerror", &c.easy_strerror) &&
              Bind(library, "curl_multi_init", &c.multi_init) &&
              Bind(library, "curl_multi_add_handle", &c.multi_add_handle) &&
              Bind(library, "curl_multi_remove_handle", &c.multi_remove_handle) &&
              Bind(library, "curl_multi_perform", &c.multi_perform) &&
              Bind(library, "curl_multi_info_read", &c.multi_info_read) &&
              Bind(library, "curl_multi_cleanup", &c.multi_cleanup) &&
              Bind(library, "curl_multi_poll", &c.multi_poll) &&
              Bind(library, "curl_slist_append", &c.slist_append) &&
              Bind(library, "curl_slist_free_all", &c.slist_free_all);
    // If only curl_multi_poll fails to bind, the fifteen other pointers are dropped too, so real
    // handles never reach fallback functions.
    return ok ? c : kMissing;
  }();
  return api;
}

}  // namespace alefba
