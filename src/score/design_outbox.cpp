/*
 * Keeps won designs on disk until the server has settled them and posts them one at a time from a
 * single background thread. Send and SendWaiting make sure a file exists and then hand a job to
 * Enqueue; Work takes the jobs in order, posts each one and leaves its answer for TakeAnswers. A
 * file's name stays in pending_ from Enqueue until its answer is handled, so Busy covers queued
 * and running requests alike. The queue, pending_ and the answers are shared between threads and
 * touched only under lock_.
 */
#include "score/design_outbox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/os/digest.h"
#include "platform/os/errors.h"
#include "platform/os/file_write.h"
#include "platform/os/http_request.h"
#include "text/key_value_lines.h"

namespace {

// The network's limits for one request: a server that does not take the connection soon is taken for
// offline; one that takes it may need a while to run the design.
constexpr long ConnectSeconds = 5;
constexpr long WholeRequestSeconds = 90;

}  // namespace

namespace score {

DesignOutbox::DesignOutbox(std::string folder) : folder_(std::move(folder)) {
  os::PrepareHttp();
}

DesignOutbox::~DesignOutbox() {
  {
    // stop_ is atomic, yet it is set under the lock: otherwise Work could find it false, miss the
    // notification and sleep on, and the join below would never return.
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string DesignOutbox::FileFor(const std::string& body) const {
  char level[16];
  std::snprintf(level, sizeof level, "level%02d-", LevelOfRequest(body));
  return (std::filesystem::path(folder_) /
          (level + os::Sha256Hex(body.data(), body.size()).substr(0, 16) + ".json"))
      .string();
}

void DesignOutbox::Send(const std::string& address, const std::string& body) {
  const std::string file = FileFor(body);
  os::WriteFileAtomically(file, body);
  std::lock_guard<std::mutex> hold(lock_);
  Enqueue({file, address, body});
}

void DesignOutbox::SendWaiting(const std::string& address, const std::string& playerKey) {
  std::error_code ec;
  std::vector<std::string> files;
  // The names are collected first because the loop below adds and removes files in this same
  // folder. With `ec`, a folder that does not exist gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::string body, sent = file;
    try {
      body = text::ReadWholeFile(file, "Waiting design");
      if (const std::string keyed = WithPlayerKey(body, playerKey); keyed != body) {
        // Kept under its new body's name before the old file goes, so it is never in neither.
        sent = FileFor(keyed);
        os::WriteFileAtomically(sent, keyed);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        body = keyed;
      }
    } catch (const EInOutError&) {
      continue;
    }
    std::lock_guard<std::mutex> hold(lock_);
    Enqueue({sent, address, body});
  }
}

void DesignOutbox::Enqueue(Job job) {
  // A file already queued or being sent is not queued again; this also keeps SendWaiting from
  // doubling a design that Send has just handed over.
  if (!pending_.insert(job.File).second) return;
  jobs_.push_back(std::move(job));
  // Started with the first job only. The new thread blocks on lock_ until the caller lets go of
  // it.
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  wake_.notify_all();
}

std::vector<DesignAnswer> DesignOutbox::TakeAnswers() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::exchange(answers_, {});
}

bool DesignOutbox::Busy() const {
  std::lock_guard<std::mutex> hold(lock_);
  return !pending_.empty();
}

bool DesignOutbox::WaitUntilIdle(double seconds) const {
  std::unique_lock<std::mutex> hold(lock_);
  return idle_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return pending_.empty(); });
}

void DesignOutbox::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  while (true) {
    wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The post may last as long as WholeRequestSeconds; with the lock held, Busy, Send and
    // TakeAnswers would stall a frame for that time.
    hold.unlock();
    const os::HttpAnswer http =
        os::PostJson(job.Address, job.Body, ConnectSeconds, WholeRequestSeconds, &stop_);
    const DesignAnswer answer =
        ReadDesignAnswer(LevelOfRequest(job.Body), http.Reached, http.Status, http.Body, http.Error);
    if (answer.Verdict != DesignVerdict::Waiting) {
      std::error_code ignored;
      std::filesystem::remove(job.File, ignored);
    }
    hold.lock();
    // The name goes and the answer comes under one hold of the lock, so whoever sees Busy turn
    // false finds the answer ready.
    pending_.erase(job.File);
    // A request broken off by the end of the game says nothing to anyone.
    if (!stop_) answers_.push_back(answer);
    idle_.notify_all();
  }
}

}  // namespace score
