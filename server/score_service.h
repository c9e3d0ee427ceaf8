#pragma once
// What the score server answers to a request, apart from the HTTP plumbing: routes, checks, storage, pages.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rate_limit.h"
#include "score_store.h"

struct ServiceReply {
  int Status = 200;
  std::string ContentType = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // For the request's log line only: why it was refused or failed. Never the secret or a check value.
  std::string Note;
};

class ScoreService {
 public:
  ScoreService(ScoreStore& store, std::string secret, int submissionsPerMinute)
      : store_(store), secret_(std::move(secret)), limit_(submissionsPerMinute) {}
  // `client`: the address the rate limit counts by.
  ServiceReply Handle(const std::string& method, const std::string& target, const std::string& client);

 private:
  ServiceReply SaveScore(const std::map<std::string, std::string>& values, const std::string& client);

  ScoreStore& store_;
  std::string secret_;
  SubmissionRateLimit limit_;
};
