#pragma once
// One HTTP request with libcurl, made on the calling thread (the game calls it from a thread of its own so a
// frame never waits for the network).
#include <atomic>
#include <string>

namespace os {

struct HttpAnswer {
  bool Reached = false;  // an HTTP answer came back; else Error says why not (offline, refused, timed out)
  long Status = 0;
  std::string Body;
  std::string Error;
};

// Makes libcurl ready; call once on the main thread before any request (later calls do nothing).
void PrepareHttp();

// POSTs `body` with Content-Type application/json. Gives up connecting after `connectSeconds` and on the
// whole request after `totalSeconds`; a `cancel` that becomes true ends it within a fraction of a second.
HttpAnswer PostJson(const std::string& url, const std::string& body, long connectSeconds, long totalSeconds,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace os
