#pragma once
// The designs on their way to the score server. Each request is first written to the outbox folder in the
// player's folder (designs/outbox/levelNN-<hash>.json: the request body exactly as it is POSTed), then sent
// by a thread of the outbox's own, so a frame never waits for the network. An answer the server gave for good
// (verified, refused, unreadable) removes the file; offline, a timeout or a 5xx leave it for the next start,
// which sends every file still waiting.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "score/design_request.h"

namespace score {

// Where the outbox lives in the player's folder.
inline constexpr const char* DesignOutboxFolder = "designs/outbox";

class DesignOutbox {
 public:
  // `folder` holds the waiting requests (relative to the working folder, or absolute).
  explicit DesignOutbox(std::string folder = DesignOutboxFolder);
  // Ends a request under way at once (its file stays for the next start) and waits for the thread.
  ~DesignOutbox();
  DesignOutbox(const DesignOutbox&) = delete;
  DesignOutbox& operator=(const DesignOutbox&) = delete;

  // Writes the request into the outbox and sends it to `address` (DesignsAddress). EInOutError when the
  // file cannot be written: then nothing is sent. The same request twice is one file and one sending.
  void Send(const std::string& address, const std::string& body);
  // Sends every request waiting in the outbox (a file that cannot be read stays where it is). A request an
  // older game kept without a player key goes with `playerKey`.
  void SendWaiting(const std::string& address, const std::string& playerKey);

  // The answers that came back since the last call, oldest first.
  std::vector<DesignAnswer> TakeAnswers();
  // True while requests are waiting to be sent or being sent in this session.
  bool Busy() const;
  // Waits at most `seconds` for Busy to end; true when it did.
  bool WaitUntilIdle(double seconds) const;

  // The file a request body is kept in.
  std::string FileFor(const std::string& body) const;

 private:
  struct Job {
    std::string File, Address, Body;
  };
  void Enqueue(Job job);  // with lock_ held
  void Work();

  std::string folder_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  mutable std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::set<std::string> pending_;  // files queued or being sent
  std::vector<DesignAnswer> answers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace score
