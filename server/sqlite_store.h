#pragma once
// The embedded store: one SQLite file in write-ahead-log mode. One writer connection behind a lock (SQLite
// takes one writer at a time anyway, and waiting on our lock is cheaper than its busy retries) and a pool of
// reader connections that read alongside the writer.
#include <sqlite3.h>

#include <mutex>
#include <vector>

#include "score_store.h"

class SqliteStore : public ScoreStore {
 public:
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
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

  // A connection with its prepared statements.
  struct Connection;

 private:
  class Reader;
  static void RankDesign(Connection& connection, DesignStatus& status);
  Connection* TakeReader();
  void ReturnReader(Connection* connection);

  std::string path_;
  std::timed_mutex writeLock_;
  Connection* writer_ = nullptr;
  std::mutex poolLock_;
  std::vector<Connection*> idleReaders_;
  std::vector<Connection*> allReaders_;
};
