#pragma once
// What the score server answers to a request, apart from the HTTP plumbing: routes, checks, storage, pages.
// Pages that need the database are made on the database queue's threads; everything else is answered on the
// calling thread at once.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db_queue.h"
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

struct ServiceRequest {
  std::string Method;
  std::string Target;
  // A well-formed address: the one the rate limit counts by.
  std::string Client;
  std::string IfNoneMatch;
  std::string Body;
  std::string ContentType;
  // For posts: the page that made the browser send it (absent from the game's own requests), and the host the
  // request was sent to.
  std::string Origin;
  std::string Host;
  std::chrono::steady_clock::time_point Received = std::chrono::steady_clock::now();
};

struct ServiceSettings {
  int SubmissionsPerMinute = 30;
  // From a request's arrival to the last moment its database work may finish (a submission is committed no
  // later); past it the client is told to come back, and nothing of it is stored.
  std::chrono::milliseconds DatabaseTimeout{5000};
  int DatabaseWorkers = 8;
  size_t DatabaseQueue = 256;
  // How long a table page made from the database is served again without asking it (this instance's own
  // submissions replace it at once).
  std::chrono::milliseconds PageLife{1000};
  // How long a sent design's request waits for its verdict; past it the client is told to send it again,
  // which then finds the verdict (the design is verified once).
  std::chrono::milliseconds VerifyWait{60000};
  // New designs one client address may send in DesignPeriod (0: no limit), and how many of them may wait.
  int DesignsPerAddress = 12;
  std::chrono::seconds DesignPeriod{600};
  int64_t DesignsWaitingPerAddress = 2;
};

class DesignVerifiers;

class ScoreService {
 public:
  // Without verifiers sent designs are refused with 503 (the tables are still served).
  ScoreService(ScoreStore& store, std::string secret, const ServiceSettings& settings,
               DesignVerifiers* verifiers = nullptr);
  ~ScoreService();
  using Done = std::function<void(ServiceReply)>;
  // Calls `done` once: on this thread, or later on a database thread.
  void Handle(const ServiceRequest& request, Done done);
  // Waits for the database work in hand; what is still queued is answered as failed.
  void Stop();

 private:
  struct Page {
    std::string Body, ContentType, ETag;
    std::chrono::steady_clock::time_point Made;
    uint64_t Generation = 0;
  };
  void SaveScore(const std::map<std::string, std::string>& values, const ServiceRequest& request, Done& done);
  void ShowTable(const TableQuery& query, bool json, const ServiceRequest& request, Done& done);
  ServiceReply Unavailable(const std::string& note, bool submission) const;
  void SaveDesign(const ServiceRequest& request, Done& done);
  void ShowLevel(const LevelQuery& query, bool json, const ServiceRequest& request, Done& done);
  void SendDesign(int64_t id, const ServiceRequest& request, Done& done);
  void ClaimPlayerName(const ServiceRequest& request, Done& done);
  // Refuses a post that is not JSON or that another site's page made a browser send.
  std::optional<ServiceReply> RefusedPost(const ServiceRequest& request) const;
  // The cost table's page or JSON, kept like the time table's pages.
  void ShowCost(const CostQuery& query, bool json, const ServiceRequest& request, Done& done);
  // Serves a table page made by `make` on the database queue, kept for PageLife under `key`.
  void ShowKept(const std::string& key, bool json, const ServiceRequest& request, Done& done,
                std::function<std::string(StoreDeadline)> make);
  // Runs `job` on the database queue, or answers 503 when the queue is full.
  void OnDatabase(StoreDeadline deadline, std::function<void(bool expired)> job);

  ScoreStore& store_;
  std::string secret_;
  ServiceSettings settings_;
  SubmissionRateLimit limit_;
  SubmissionRateLimit designLimit_;
  // New designs per address over DesignPeriod.
  SubmissionRateLimit designAllowance_;
  DesignVerifiers* verifiers_;
  std::unique_ptr<DatabaseQueue> queue_;
  std::mutex pagesLock_;
  std::map<std::string, Page> pages_;
  // Counts this instance's submissions: a page made before the latest one is not served again.
  std::atomic<uint64_t> generation_{0};
};
