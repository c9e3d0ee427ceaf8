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

  // A connection with its prepared statements.
  struct Connection;

 private:
  class Reader;
  Connection* TakeReader();
  void ReturnReader(Connection* connection);

  std::string path_;
  std::timed_mutex writeLock_;
  Connection* writer_ = nullptr;
  std::mutex poolLock_;
  std::vector<Connection*> idleReaders_;
  std::vector<Connection*> allReaders_;
};
