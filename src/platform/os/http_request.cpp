/*
 * Sends one blocking POST through a libcurl handle made for that call. While curl_easy_perform
 * runs, libcurl passes pieces of the reply to Collect and asks Progress whether to stop. Transfer
 * failures come back in the answer's Error instead of being thrown.
 */
#include "platform/os/http_request.h"

#include <curl/curl.h>

#include <mutex>

namespace {

size_t Collect(char* data, size_t size, size_t count, void* answer) {
  static_cast<std::string*>(answer)->append(data, size * count);
  // Any other count would make libcurl end the transfer with a write error.
  return size * count;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
  // A nonzero return aborts the transfer, so a cancelled request comes back with Reached false and
  // an Error text.
  return flag != nullptr && flag->load() ? 1 : 0;
}

}  // namespace

namespace os {

void PrepareHttp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpAnswer PostJson(const std::string& url, const std::string& body, long connectSeconds, long totalSeconds,
                    const std::atomic<bool>* cancel) {
  PrepareHttp();
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    answer.Error = "the network library could not start";
    return answer;
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends; the
  // explicit size lets it contain zero bytes.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a thread of its own: no alarms for name lookups
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // libcurl calls the progress function only while NOPROGRESS is 0, so cancelling depends on this.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    // A status such as 404 or 500 also counts as reached; the caller has to look at Status.
    answer.Reached = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
  } else {
    answer.Error = error[0] != 0 ? error : curl_easy_strerror(code);
  }
  // The handle refers to this list during the transfer, so it is freed only afterwards.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace os
