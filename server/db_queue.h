#pragma once
// Database work runs here, on threads of its own, never on the threads that serve connections: a stalled
// database then costs the requests that need it their deadline, and every other page still answers. The
// queue is bounded, so a stall cannot pile up work without end.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "score_store.h"

class DatabaseQueue {
 public:
  // `job(expired)`: expired is true when the deadline passed before a worker got to the job; the job then
  // only answers, without touching the database.
  using Job = std::function<void(bool expired)>;

  DatabaseQueue(int workers, size_t capacity);
  // Jobs still waiting are run as expired.
  ~DatabaseQueue();
  DatabaseQueue(const DatabaseQueue&) = delete;
  DatabaseQueue& operator=(const DatabaseQueue&) = delete;

  // False when the queue is full: the caller answers at once instead.
  bool Post(StoreDeadline deadline, Job job);

 private:
  struct Waiting {
    StoreDeadline Deadline;
    Job Work;
  };
  void Work();

  size_t capacity_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Waiting> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
