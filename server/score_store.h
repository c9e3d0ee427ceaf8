#pragma once
// Where the high-score entries live: one small interface, an embedded SQLite file for one machine and
// PostgreSQL for many server instances. Every statement is prepared; values never become SQL text.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct ScoreEntry {
  int32_t Gid = 0;
  std::string Player;
  int32_t Score = 0;  // building time in hundredths of a second
  std::string Email;
  int32_t Rand = 0;
  int64_t Submitted = 0;  // Unix seconds
};

struct RecordedEntry {
  int64_t Id = 0;
  bool Inserted = false;  // false: the same game, player, score and rand were recorded before
  int64_t Rank = 0;       // among all entries: 1 = the best time; ties keep the order of arrival
};

// A line of the table; the e-mail address is never read back.
struct TableRow {
  int64_t Rank = 0;
  std::string Player;
  int32_t Score = 0;
  int64_t Submitted = 0;
  int64_t Id = 0;
};

// One page of the table: every entry, or each player's best entry only (a player is one name).
struct TableQuery {
  int32_t Gid = 0;
  int64_t Offset = 0;
  int64_t Limit = 100;
  bool AllEntries = false;
};

struct TableSlice {
  std::vector<TableRow> Rows;
  int64_t Total = 0;  // rows in the whole table of this kind
};

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
  // True when the entry may have been stored although the call failed (the answer to the commit was lost):
  // opening the same score address again tells, and records it at most once.
  bool Unknown = false;
};

// The moment a call gives up: it then raises StoreError and leaves nothing half done.
using StoreDeadline = std::chrono::steady_clock::time_point;
inline constexpr StoreDeadline NoDeadline = StoreDeadline::max();

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;
  // Stores the entry unless an entry with the same gid, player, score and rand exists: a score address is
  // recorded once however often, and however concurrently, it is opened. Returns the stored entry's rank.
  // Nothing is committed once the deadline has passed.
  virtual RecordedEntry Record(const ScoreEntry& entry, StoreDeadline deadline = NoDeadline) = 0;
  virtual TableSlice Table(const TableQuery& query, StoreDeadline deadline = NoDeadline) = 0;
  // Removes one entry; false when there is none with that id.
  virtual bool Remove(int64_t id) = 0;
  virtual int64_t Count(int32_t gid) = 0;
  // The best `limit` entries of the game, best time first.
  std::vector<TableRow> Best(int32_t gid, int64_t limit) {
    return Table(TableQuery{gid, 0, limit, true}).Rows;
  }
};

// The schema version this build writes and reads.
inline constexpr int ScoreSchemaVersion = 1;

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates the schema on first use; a database
// whose schema is newer than this build, or that cannot be opened, raises StoreError. `connections` bounds
// the connections a PostgreSQL store keeps open (one per database worker is enough).
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& database, int connections = 8);
