#pragma once
// The store for many server instances: PostgreSQL through libpq, with a small pool of connections that each
// prepare their statements once. Instances keep nothing of their own, so any number can share one database.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "score_store.h"

class PostgresStore : public ScoreStore {
 public:
  PostgresStore(const std::string& url, int connections);
  ~PostgresStore() override;
  RecordedEntry Record(const ScoreEntry& entry) override;
  std::vector<TableRow> Best(int32_t gid, int64_t limit) override;
  int64_t Count(int32_t gid) override;

 private:
  class Lease;
  PGconn* Connect();
  PGconn* Take();
  void Return(PGconn* connection);

  std::string url_;
  int maxConnections_;
  std::mutex lock_;
  std::condition_variable returned_;
  std::vector<PGconn*> idle_;
  int open_ = 0;
};
