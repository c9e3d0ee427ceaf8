/*
 * Keeps a token bucket per address, refilled by elapsed time only when it is looked at, under one
 * lock.
 */
#include "rate_limit.h"

#include <algorithm>

bool SubmissionRateLimit::Admit(const std::string& address, Clock::time_point now) {
  if (count_ <= 0) return true;
  // 30 tokens over 1 minute give 0.5 a second: an empty bucket admits again after 2 seconds.
  const double capacity = count_, perSecond = count_ / (60.0 * minutes_);
  std::lock_guard<std::mutex> guard(lock_);
  auto refilled = [&](const Bucket& bucket) {
    const double seconds = std::chrono::duration<double>(now - bucket.Updated).count();
    return std::min(capacity, bucket.Tokens + std::max(0.0, seconds) * perSecond);
  };
  // A dropped address loses nothing, as a new one starts full.
  if (buckets_.size() >= PruneAt)
    std::erase_if(buckets_, [&](const auto& item) { return refilled(item.second) >= capacity; });
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity, now});
  Bucket& bucket = it->second;
  if (!fresh) bucket = Bucket{refilled(bucket), now};
  if (bucket.Tokens < 1) return false;
  bucket.Tokens -= 1;
  return true;
}
