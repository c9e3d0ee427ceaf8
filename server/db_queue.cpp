/*
 * Worker threads take jobs in order of arrival from a bounded deque guarded by one mutex.
 */
#include "db_queue.h"

DatabaseQueue::DatabaseQueue(int workers, size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {
  for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) workers_.emplace_back([this] { Work(); });
}

DatabaseQueue::~DatabaseQueue() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
  for (auto& waiting : jobs_) waiting.Work(true);
}

bool DatabaseQueue::Post(StoreDeadline deadline, Job job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(Waiting{deadline, std::move(job)});
  }
  ready_.notify_one();
  return true;
}

void DatabaseQueue::Work() {
  for (;;) {
    Waiting waiting;
    {
      std::unique_lock<std::mutex> guard(lock_);
      ready_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
      // Empty here means stopping; while jobs remain, workers go on taking them even after the
      // flag is set.
      if (jobs_.empty()) return;
      waiting = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so a slow job blocks neither Post nor the other workers.
    waiting.Work(std::chrono::steady_clock::now() >= waiting.Deadline);
  }
}
