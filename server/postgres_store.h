#pragma once
// The store for many server instances: PostgreSQL through libpq, with a small pool of connections that each
// prepare their statements once. Instances keep nothing of their own, so any number can share one database.
// Every call has a deadline, kept on this side of the socket too: a database that stops answering (paused,
// restarting, unreachable) costs a request its deadline and no more.
#include <libpq-fe.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "score_store.h"

class PostgresStore : public ScoreStore {
 public:
  PostgresStore(const std::string& url, int connections);
  ~PostgresStore() override;
  RecordedEntry Record(const ScoreEntry& entry, StoreDeadline deadline) override;
  TableSlice Table(const TableQuery& query, StoreDeadline deadline) override;
  bool Remove(int64_t id) override;
  int64_t Count(int32_t gid) override;
  SubmittedDesign SubmitDesign(const DesignSubmission& design, const DesignLimits& limits,
                               StoreDeadline deadline) override;
  std::optional<DesignJob> ClaimDesign(int64_t now, int64_t staleBefore) override;
  void FinishDesign(int64_t id, const DesignVerdict& verdict) override;
  void ReleaseDesign(int64_t id) override;
  std::vector<DesignStatus> FinishedDesigns(const std::vector<int64_t>& ids, StoreDeadline deadline) override;
  LevelSlice LevelTable(const LevelQuery& query, StoreDeadline deadline) override;
  std::optional<std::string> VerifiedDesign(int64_t id, StoreDeadline deadline) override;
  CostSlice CostTable(const CostQuery& query, StoreDeadline deadline) override;
  NameClaim ClaimName(const std::string& name, const std::string& keyHash, int64_t now,
                      StoreDeadline deadline) override;

 private:
  // Connects, and prepares the statements when the schema is there.
  PGconn* Connect(StoreDeadline deadline, bool prepare);
  // A pooled connection that still looks alive, or a new one; `fresh` tells which.
  PGconn* Take(StoreDeadline deadline, bool& fresh);
  void Return(PGconn* connection);
  // Runs `work` on a pooled connection; when that connection turns out broken (the database restarted since
  // it was opened), once more on a new one.
  void WithConnection(StoreDeadline deadline, const std::function<void(PGconn*)>& work);

  std::string url_;
  int maxConnections_;
  std::mutex lock_;
  std::condition_variable returned_;
  std::vector<PGconn*> idle_;
  int open_ = 0;
};
