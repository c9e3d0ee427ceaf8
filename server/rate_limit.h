#pragma once
// Submissions per client address: a bucket of `perMinute` tokens that refills evenly over a minute. Guessing
// check values by the thousand costs a guesser hours; a player sends one address per game.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class SubmissionRateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // 0 admits everything.
  explicit SubmissionRateLimit(int perMinute) : count_(perMinute) {}
  // `count` in every `period`, refilled evenly.
  SubmissionRateLimit(int count, std::chrono::seconds period)
      : count_(count), minutes_(static_cast<double>(period.count()) / 60.0) {}
  // True when the address may submit now; takes a token then.
  bool Admit(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double Tokens;
    Clock::time_point Updated;
  };
  // Buckets that have filled up again say nothing; they are dropped when the map grows this large.
  static constexpr size_t PruneAt = 100000;

  int count_;           // tokens in a full bucket
  double minutes_ = 1;  // the period the tokens refill over
  std::mutex lock_;
  std::unordered_map<std::string, Bucket> buckets_;
};
