/*
 * Keeps scores, submitted designs and claimed player names in one SQLite file. Changes go through
 * a single writer connection under writeLock_, while reads borrow connections from a pool guarded
 * by poolLock_, so that with write-ahead logging they need not wait for a writer. A design enters
 * as waiting (state 0), is claimed for a run (1), and ends verified (2) or refused (3), or is
 * released back to 0. Calls with a deadline give up with StoreError once it has passed. The
 * constructor brings the schema up to date before any statement on the tables is prepared.
 */
#include "sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace {

// A new file runs this script and then the two below it, while an older file runs only those it
// lacks. An edit here therefore never reaches existing files; a change of schema needs a script
// and a version of its own. The UNIQUE columns are what makes a repeated score the same entry, and
// the conflict clause of the insert must name the same four.
const char* const CreateSchema = R"(
CREATE TABLE scores (
  id INTEGER PRIMARY KEY,
  gid INTEGER NOT NULL,
  player TEXT NOT NULL,
  score INTEGER NOT NULL,
  email TEXT NOT NULL,
  rand INTEGER NOT NULL,
  submitted INTEGER NOT NULL,
  UNIQUE (gid, player, score, rand)
);
CREATE INDEX scores_by_time ON scores (gid, score, id);
)";

// Added in schema version 2: the designs the server verifies (score_store.h).
const char* const CreateDesigns = R"(
CREATE TABLE designs (
  id INTEGER PRIMARY KEY,
  level INTEGER NOT NULL,
  player TEXT NOT NULL,
  building_time REAL NOT NULL,
  design TEXT NOT NULL,
  submission_key TEXT NOT NULL UNIQUE,
  state INTEGER NOT NULL DEFAULT 0,
  reason TEXT NOT NULL DEFAULT '',
  cost REAL NOT NULL DEFAULT 0,
  pieces INTEGER NOT NULL DEFAULT 0,
  win_time REAL NOT NULL DEFAULT 0,
  fingerprint TEXT NOT NULL DEFAULT '',
  submitted INTEGER NOT NULL,
  claimed INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX designs_by_level ON designs (level, state, cost, pieces, id);
CREATE INDEX designs_by_player ON designs (player, state, level);
CREATE INDEX designs_waiting ON designs (state, id);
)";

// Added in schema version 3: the player key behind a total or a design (the hash of it), the names each key
// took first, and the designs' turns (taken in turn across their senders). A refused design keeps no text.
const char* const AddPlayerKeys = R"(
ALTER TABLE scores ADD COLUMN player_key TEXT NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN player_key TEXT NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN client TEXT NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN turn INTEGER NOT NULL DEFAULT 0;
CREATE INDEX designs_by_key ON designs (player_key, state, level);
CREATE INDEX designs_by_turn ON designs (state, turn, id);
CREATE INDEX designs_by_client ON designs (client, state);
CREATE TABLE players (
  name TEXT PRIMARY KEY,
  key_hash TEXT NOT NULL,
  since INTEGER NOT NULL
);
UPDATE designs SET design = '' WHERE state = 3;
)";

// Whether a total is verified (?4 levels): its player key has a verified design of every level, and the total
// is not below the least building time declared with them, level by level (a hundredth given for rounding).
#define VERIFIED_TOTAL(total)                                                                            \
  "coalesce(" total ".player_key <> '' AND (SELECT count(*) = ?4 AND " total                             \
  ".score + 1 >= sum(b) * 100 FROM (SELECT min(d.building_time) AS b FROM designs d WHERE d.player_key " \
  "= " total ".player_key AND d.state = 2 GROUP BY d.level)), 0)"

// Per player key: the best verified design of each level (cost, then pieces, then the first), summed; and
// when the key's last level got its first verified design (the arrival order decides ties). The name shown is
// the one of the key's latest verified design.
#define COST_TABLE(levels)                                                                                   \
  "WITH best AS (SELECT player_key, cost, pieces, row_number() OVER (PARTITION BY player_key, level ORDER "  \
  "BY "                                                                                                      \
  "cost, pieces, id) AS n FROM designs WHERE state = 2 AND player_key <> ''), firsts AS (SELECT "            \
  "player_key, "                                                                                             \
  "min(id) AS first_id, min(submitted) AS first_at FROM designs WHERE state = 2 AND player_key <> '' GROUP " \
  "BY "                                                                                                      \
  "player_key, level), sums AS (SELECT player_key, sum(cost) AS cost, sum(pieces) AS pieces, count(*) AS "   \
  "levels FROM best WHERE n = 1 GROUP BY player_key), done AS (SELECT player_key, max(first_id) AS "         \
  "done_id, "                                                                                                \
  "max(first_at) AS done_at FROM firsts GROUP BY player_key) SELECT (SELECT d.player FROM designs d WHERE "  \
  "d.player_key = sums.player_key AND d.state = 2 ORDER BY d.id DESC LIMIT 1), sums.cost, sums.pieces, "     \
  "done.done_at FROM sums JOIN done ON done.player_key = sums.player_key WHERE sums.levels = " levels        \
  " ORDER BY sums.cost, sums.pieces, done.done_id"
// With two levels needed, a key with verified costs 10 and 12 on level 1 and 20 on level 2 has a
// sum of 30. A key lacking a level is left out by the test on sums.levels.
const char* const CostTableSql = COST_TABLE("?1") " LIMIT ?2 OFFSET ?3";
// Counts the keys that have as many distinct verified levels as the cost table demands, so the
// total agrees with the rows that CostTableSql can list.
const char* const CostPlayersSql =
    "SELECT count(*) FROM (SELECT player_key FROM designs WHERE state = 2 AND player_key <> '' GROUP BY "
    "player_key HAVING count(DISTINCT level) = ?1)";

// StatusOf reads these columns by position, so the order here and the indexes there must change
// together.
const char* const DesignColumns = "id, level, state, reason, cost, pieces, win_time, fingerprint";

// SQLite keeps only the error of the latest call on a connection, so this has to run before any
// other call on it. The connection given must be the one that failed.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError("SQLite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql, const std::string& what) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, what);
}

// The caller must finalize the result. The persistent flag tells SQLite that the statement will be
// kept and used many times. Preparing looks up the tables, so they must exist by now.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail(db, "cannot prepare a statement");
  return statement;
}

// Owns the short-lived statements of the constructor; those kept for reuse belong to a Connection
// and are finalized there.
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Resets the statement and its bindings whichever way the caller leaves.
class Use {
 public:
  // Borrows the statement without owning it. The object must live as long as the row is being
  // read.
  explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
  ~Use() {
    // A SELECT that was not stepped to its end keeps its read transaction open until it is reset,
    // and a statement in the middle of a run refuses new bindings. The return value only repeats
    // the error of the last step, which the caller has handled.
    sqlite3_reset(statement_);
    // A reset alone keeps the bound values, so the copied texts would stay in memory and a
    // forgotten binding would reuse the value of the last call.
    sqlite3_clear_bindings(statement_);
  }
  sqlite3_stmt* operator*() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

// SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the step. The
// explicit length keeps embedded zero bytes, and an empty string is bound as '' and not as NULL,
// which the NOT NULL columns would refuse.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The file holds players' e-mail addresses: it is made readable by its owner alone, and SQLite gives its
// -wal and -shm companions the same permissions.
void CreatePrivately(const std::string& path) {
  // The mode is given at creation, so there is no moment with wider permissions. With O_EXCL an
  // existing file is left as it is and no descriptor is opened on it: closing one would drop the
  // POSIX locks that this process holds on the file through its other connections.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // The empty file is enough, as SQLite takes a file of zero bytes for a new database.
    close(fd);
  } else if (errno != EEXIST) {
    throw StoreError("SQLite: cannot open \"" + path + "\": " + std::strerror(errno));
  }
}

// Gives a busy timeout between 1 and 5000 milliseconds: 120 ms left give 120, and 7 s left give
// 5000. A deadline already past gives 1, since a value of 0 or less would turn SQLite's waiting
// off altogether; callers test for lateness themselves.
int MillisecondsUntil(StoreDeadline deadline) {
  if (deadline == NoDeadline) return 5000;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 1 ? 1 : left.count() > 5000 ? 5000 : static_cast<int>(left.count());
}

// The message promises that nothing was stored, so this may be called only before a change is
// committed or from inside a transaction that is then rolled back.
void TooLate() {
  throw StoreError("SQLite: the request waited too long; nothing was stored");
}

// The text is asked for before its length, because the length then refers to the UTF-8 form just
// produced. The copy is needed as SQLite's pointer lasts only until the next step or reset. NULL
// becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

}  // namespace

// One SQLite handle with its prepared statements, used by one thread at a time. The writer
// prepares only the write statements and a reader only the read ones; the others stay null, which
// sqlite3_finalize accepts.
struct SqliteStore::Connection {
  sqlite3* Db = nullptr;
  sqlite3_stmt* Insert = nullptr;
  sqlite3_stmt* Find = nullptr;
  sqlite3_stmt* Rank = nullptr;
  sqlite3_stmt* Best = nullptr;
  sqlite3_stmt* All = nullptr;
  sqlite3_stmt* Players = nullptr;
  sqlite3_stmt* Count = nullptr;
  sqlite3_stmt* Remove = nullptr;
  // The designs' statements, prepared on first use.
  std::map<const char*, sqlite3_stmt*> Designs;

  // The map compares the address of the text and not its characters. Pass a literal or a string
  // that lives as long as the program; a temporary one could leave its address to another query,
  // which would then get the wrong statement.
  sqlite3_stmt* Get(const char* sql) {
    auto& statement = Designs[sql];
    // If preparing throws, the entry stays null and the next call tries again.
    if (!statement) statement = Prepare(Db, sql);
    return statement;
  }

  explicit Connection(const std::string& path) {
    // Must come before the open below, which would otherwise create the file with the default
    // permissions.
    CreatePrivately(path);
    // NOMUTEX leaves out SQLite's own locking of the connection. It relies on writeLock_ for the
    // writer and on the pool lending a reader to one caller at a time.
    if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // The message belongs to the handle, so it is copied before the close. A failed open usually
      // still leaves a handle, and the destructor does not run for a constructor that throws.
      const std::string message = Db ? sqlite3_errmsg(Db) : "out of memory";
      sqlite3_close(Db);
      throw StoreError("SQLite: cannot open \"" + path + "\": " + message);
    }
    // Other server processes on the same file may hold the write lock for a moment.
    sqlite3_busy_timeout(Db, 5000);
    // With the write-ahead log a commit survives a crash of the process; only a power loss can take the last
    // commits back. Syncing every commit would cap the table at the disk's flush rate.
    Exec(Db, "PRAGMA synchronous=NORMAL", "cannot set the sync mode");
  }
  ~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    for (sqlite3_stmt* statement : {Insert, Find, Rank, Best, All, Players, Count, Remove})
      sqlite3_finalize(statement);
    for (auto& [sql, statement] : Designs) sqlite3_finalize(statement);
    sqlite3_close(Db);
  }
  // All three lists share the test for a verified total, with the number of levels as ?4. If the
  // least building times of a key add up to 100 seconds, a score of 9999 passes, as 9999 + 1 >=
  // 10000, and 9998 does not. Within each group the smaller score ranks first.
  void PrepareReads() {
    // Verified totals first, then by time; ties keep the order of arrival.
    Rank = Prepare(Db,
                   "WITH t AS (SELECT s.id, s.score, " VERIFIED_TOTAL(
                       "s") " AS v FROM scores s WHERE s.gid = ?1), me AS (SELECT v FROM t WHERE id = ?3) "
                            "SELECT count(*) FROM t, me WHERE t.v > me.v OR (t.v = me.v AND (t.score, "
                            "t.id) < (?2, ?3))");
    All = Prepare(Db,
                  "SELECT player, score, submitted, id, v FROM (SELECT s.player, s.score, s.submitted, s.id, "
                  VERIFIED_TOTAL("s") " AS v FROM scores s WHERE s.gid = ?1) ORDER BY v DESC, score, "
                                      "id LIMIT ?2 OFFSET ?3");
    // Numbers each player's entries by the same order as the whole list and keeps number 1, so a
    // verified total stands for the player even when an unverified one is smaller.
    Best = Prepare(Db,
                   "SELECT player, score, submitted, id, v FROM (SELECT player, score, submitted, id, v, "
                   "row_number() OVER (PARTITION BY player ORDER BY v DESC, score, id) AS n FROM (SELECT s.player, "
                   "s.score, s.submitted, s.id, " VERIFIED_TOTAL("s") " AS v FROM scores s WHERE s.gid = ?1)) "
                                                      "WHERE n = 1 ORDER BY v DESC, score, id LIMIT ?2 OFFSET ?3");
    // Counts players, to go with Best, where the next statement counts entries, to go with All.
    Players = Prepare(Db, "SELECT count(DISTINCT player) FROM scores WHERE gid = ?1");
    Count = Prepare(Db, "SELECT count(*) FROM scores WHERE gid = ?1");
  }
  // On a repeated score the insert does nothing and returns no row, which is how Record tells it
  // from a new one. Find looks by the same four columns as the conflict clause.
  void PrepareWrites() {
    Insert = Prepare(Db,
                     "INSERT INTO scores (gid, player, score, email, rand, submitted, player_key) VALUES "
                     "(?1, ?2, ?3, ?4, ?5, "
                     "?6, ?7) ON CONFLICT (gid, player, score, rand) DO NOTHING RETURNING id");
    Find = Prepare(Db, "SELECT id FROM scores WHERE gid = ?1 AND player = ?2 AND score = ?3 AND rand = ?4");
    Remove = Prepare(Db, "DELETE FROM scores WHERE id = ?1");
  }
};

// Lends a pooled connection for a scope and gives it back even when an exception leaves it.
// Declare it before any Use of its statements: destruction runs in reverse, so the statement is
// reset before another thread can get the connection.
class SqliteStore::Reader {
 public:
  explicit Reader(SqliteStore& store) : store_(store), connection_(store.TakeReader()) {}
  ~Reader() { store_.ReturnReader(connection_); }
  Connection* operator->() const { return connection_; }

 private:
  SqliteStore& store_;
  Connection* connection_;
};

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  // Held by a unique_ptr because the store's destructor does not run if this constructor throws.
  auto writer = std::make_unique<Connection>(path);
  sqlite3* db = writer->Db;
  // The journal mode cannot be changed to WAL inside a transaction, hence its place before BEGIN.
  // It is stored in the file, so the readers opened later find it set.
  Exec(db, "PRAGMA journal_mode=WAL", "cannot switch to write-ahead logging");
  // Several servers may start on a new file at once: the first one creates the schema, the others wait.
  Exec(db, "BEGIN IMMEDIATE", "cannot lock the database");
  try {
    Exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
         "cannot create the schema");
    // max() over an empty table still gives one row, holding NULL, which sqlite3_column_int reads
    // as 0. A new file thus counts as version 0.
    Statement read(Prepare(db, "SELECT max(version) FROM schema_version"));
    if (sqlite3_step(read.get()) != SQLITE_ROW) Fail(db, "cannot read the schema version");
    const int version = sqlite3_column_int(read.get(), 0);
    read.reset();
    // Stops before any step below alters a file with a layout this code does not know.
    if (version > ScoreSchemaVersion)
      throw StoreError("SQLite: \"" + path + "\" has schema version " + std::to_string(version) +
                       "; this server knows version " + std::to_string(ScoreSchemaVersion) + " and older");
    // The steps build on each other and run in this order. A file of version 1 skips this one and
    // takes the next two; a new file takes all three.
    if (version == 0) Exec(db, CreateSchema, "cannot create the schema");
    // A table of version 1 keeps every entry and gains the designs, one of version 2 the player keys.
    if (version < 2) Exec(db, CreateDesigns, "cannot add the designs to the schema");
    if (version < 3) Exec(db, AddPlayerKeys, "cannot add the player keys to the schema");
    // The version is added as a new row and the old ones stay, which is why the reading above
    // takes the maximum.
    if (version < ScoreSchemaVersion) {
      Statement write(Prepare(db, "INSERT INTO schema_version (version) VALUES (?1)"));
      sqlite3_bind_int(write.get(), 1, ScoreSchemaVersion);
      if (sqlite3_step(write.get()) != SQLITE_DONE) Fail(db, "cannot write the schema version");
    }
    Exec(db, "COMMIT", "cannot create the schema");
  } catch (...) {
    // The result is ignored so that the first error reaches the caller. A failed upgrade leaves
    // the file as it was before BEGIN.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Only now do the tables and the player_key column exist for certain.
  writer->PrepareWrites();
  writer_ = writer.release();
}

// Goes through allReaders_, which owns every reader ever opened; idleReaders_ only lists those
// free at the moment. No call may still be running.
SqliteStore::~SqliteStore() {
  for (Connection* reader : allReaders_) delete reader;
  delete writer_;
}

// Takes the reader returned last, or opens another when none is idle. There is no upper limit
// here: the pool grows to the largest number of readers in use at once and keeps them.
SqliteStore::Connection* SqliteStore::TakeReader() {
  {
    std::lock_guard<std::mutex> lock(poolLock_);
    if (!idleReaders_.empty()) {
      Connection* connection = idleReaders_.back();
      idleReaders_.pop_back();
      return connection;
    }
  }
  // Opened without the pool's lock, so that other threads can take and return readers meanwhile.
  auto connection = std::make_unique<Connection>(path_);
  connection->PrepareReads();
  std::lock_guard<std::mutex> lock(poolLock_);
  // Registered before release(), so if the list cannot grow the unique_ptr still closes the
  // connection.
  allReaders_.push_back(connection.get());
  return connection.release();
}

void SqliteStore::ReturnReader(Connection* connection) {
  std::lock_guard<std::mutex> lock(poolLock_);
  idleReaders_.push_back(connection);
}

// Stores the entry under the write lock, then ranks it on a reader after that lock is free, so
// ranking holds up no other writer. A repeated score returns the id of the stored entry with
// Inserted left unset, and the stored e-mail and time stay as they were.
RecordedEntry SqliteStore::Record(const ScoreEntry& entry, StoreDeadline deadline) {
  RecordedEntry recorded;
  {
    std::unique_lock<std::timed_mutex> lock(writeLock_, std::defer_lock);
    if (!lock.try_lock_until(deadline)) TooLate();
    sqlite3* db = writer_->Db;
    // Another process may hold the file's write lock: wait for it no longer than the request may wait. The
    // insert is its own transaction, so what the caller is told is what the file holds.
    sqlite3_busy_timeout(db, MillisecondsUntil(deadline));
    // Waiting for the lock may have used up the time. This is the last point at which giving up
    // leaves nothing stored.
    if (std::chrono::steady_clock::now() >= deadline) TooLate();
    {
      Use insert(writer_->Insert);
      sqlite3_bind_int(*insert, 1, entry.Gid);
      BindText(*insert, 2, entry.Player);
      sqlite3_bind_int(*insert, 3, entry.Score);
      BindText(*insert, 4, entry.Email);
      sqlite3_bind_int(*insert, 5, entry.Rand);
      sqlite3_bind_int64(*insert, 6, entry.Submitted);
      BindText(*insert, 7, entry.PlayerKey);
      // A new entry yields one row with its id; a repeated one is done at once.
      int step = sqlite3_step(*insert);
      if (step == SQLITE_ROW) {
        recorded.Id = sqlite3_column_int64(*insert, 0);
        recorded.Inserted = true;
        // The statement commits when it runs to its end, so an error in the commit appears in this
        // second step. Without it the id could be reported for an entry that the file does not
        // hold.
        step = sqlite3_step(*insert);
      }
      if (step != SQLITE_DONE) Fail(db, "cannot store the entry");
    }
    if (!recorded.Inserted) {
      // writeLock_ is still held, so no other thread of this store can remove the entry between
      // the insert and this lookup.
      Use find(writer_->Find);
      sqlite3_bind_int(*find, 1, entry.Gid);
      BindText(*find, 2, entry.Player);
      sqlite3_bind_int(*find, 3, entry.Score);
      sqlite3_bind_int(*find, 4, entry.Rand);
      if (sqlite3_step(*find) != SQLITE_ROW) Fail(db, "the entry is neither new nor stored");
      recorded.Id = sqlite3_column_int64(*find, 0);
    }
  }
  Reader reader(*this);
  Use rank(reader->Rank);
  sqlite3_bind_int(*rank, 1, entry.Gid);
  sqlite3_bind_int(*rank, 2, entry.Score);
  sqlite3_bind_int64(*rank, 3, recorded.Id);
  sqlite3_bind_int(*rank, 4, VerifiedLevelsNeeded);
  if (sqlite3_step(*rank) != SQLITE_ROW) Fail(reader->Db, "cannot rank the entry");
  // The query counts the entries ahead. With equal verification, scores 5000 (id 3), 5000 (id 9)
  // and 6200 (id 4) give id 9 one entry ahead and so rank 2.
  recorded.Rank = sqlite3_column_int64(*rank, 0) + 1;
  return recorded;
}

TableSlice SqliteStore::Table(const TableQuery& query, StoreDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) TooLate();
  Reader reader(*this);
  // A pooled connection still has the timeout of its last user, so it is set again for this
  // request.
  sqlite3_busy_timeout(reader->Db, MillisecondsUntil(deadline));
  TableSlice slice;
  {
    Use page(query.AllEntries ? reader->All : reader->Best);
    sqlite3_bind_int(*page, 1, query.Gid);
    sqlite3_bind_int64(*page, 2, query.Limit);
    sqlite3_bind_int64(*page, 3, query.Offset);
    sqlite3_bind_int(*page, 4, VerifiedLevelsNeeded);
    int step;
    // Ranks follow from the position and are not read from the file: with an offset of 20 the
    // first row gets 20 + 0 + 1 = 21. The loop ends on an error as well as at the end, so the step
    // is checked after it.
    while ((step = sqlite3_step(*page)) == SQLITE_ROW)
      slice.Rows.push_back(TableRow{query.Offset + static_cast<int64_t>(slice.Rows.size()) + 1,
                                    ColumnText(*page, 0), sqlite3_column_int(*page, 1),
                                    sqlite3_column_int64(*page, 2), sqlite3_column_int64(*page, 3),
                                    sqlite3_column_int(*page, 4) != 0});
    if (step != SQLITE_DONE) Fail(reader->Db, "cannot read the table");
  }
  // The total has to count what the page lists, entries or players, or paging would stop at the
  // wrong place.
  Use total(query.AllEntries ? reader->Count : reader->Players);
  sqlite3_bind_int(*total, 1, query.Gid);
  if (sqlite3_step(*total) != SQLITE_ROW) Fail(reader->Db, "cannot count the entries");
  slice.Total = sqlite3_column_int64(*total, 0);
  return slice;
}

// Takes no deadline and waits for the lock as long as needed.
bool SqliteStore::Remove(int64_t id) {
  std::lock_guard<std::timed_mutex> lock(writeLock_);
  Use remove(writer_->Remove);
  sqlite3_bind_int64(*remove, 1, id);
  if (sqlite3_step(*remove) != SQLITE_DONE) Fail(writer_->Db, "cannot remove the entry");
  // Read under the lock, because the number belongs to the latest change on the shared writer. An
  // unknown id changes no row and gives false.
  return sqlite3_changes(writer_->Db) == 1;
}

// Counts every entry of the gid, repeated players included.
int64_t SqliteStore::Count(int32_t gid) {
  Reader reader(*this);
  Use count(reader->Count);
  sqlite3_bind_int(*count, 1, gid);
  if (sqlite3_step(*count) != SQLITE_ROW) Fail(reader->Db, "cannot count the entries");
  return sqlite3_column_int64(*count, 0);
}

namespace {

// Expects the columns of DesignColumns and a statement standing on a row, so call it before the
// Use ends. Rank is not filled here; RankDesign does that.
DesignStatus StatusOf(sqlite3_stmt* row) {
  DesignStatus status;
  status.Id = sqlite3_column_int64(row, 0);
  status.Level = sqlite3_column_int(row, 1);
  status.State = static_cast<DesignState>(sqlite3_column_int(row, 2));
  status.Verdict.Verified = status.State == DesignState::Verified;
  status.Verdict.Reason = ColumnText(row, 3);
  status.Verdict.Cost = sqlite3_column_double(row, 4);
  status.Verdict.Pieces = sqlite3_column_int(row, 5);
  status.Verdict.WinTime = sqlite3_column_double(row, 6);
  status.Verdict.Fingerprint = ColumnText(row, 7);
  return status;
}

// Joined once at start and kept for the whole run, so that c_str() gives Get the same address on
// each call.
const std::string FindDesign =
    std::string("SELECT ") + DesignColumns + " FROM designs WHERE submission_key = ?1";
const std::string DesignById = std::string("SELECT ") + DesignColumns + " FROM designs WHERE id = ?1";

}  // namespace

// Runs on the caller's connection, which the caller must hold. It counts every verified design of
// the level, several by one player included, so the rank can differ from the one in a table of
// each player's best. The id breaks ties in favour of the earlier design.
void SqliteStore::RankDesign(Connection& connection, DesignStatus& status) {
  if (status.State != DesignState::Verified) return;
  Use rank(connection.Get(
      "SELECT count(*) FROM designs WHERE level = ?1 AND state = 2 AND (cost, pieces, id) < (?2, ?3, ?4)"));
  sqlite3_bind_int(*rank, 1, status.Level);
  sqlite3_bind_double(*rank, 2, status.Verdict.Cost);
  sqlite3_bind_int(*rank, 3, status.Verdict.Pieces);
  sqlite3_bind_int64(*rank, 4, status.Id);
  if (sqlite3_step(*rank) != SQLITE_ROW) Fail(connection.Db, "cannot rank the design");
  status.Rank = sqlite3_column_int64(*rank, 0) + 1;
}

// A submission with a known key stores nothing and returns the state of the first one, so a client
// may send the same design again to learn its verdict. A new design is either stored as waiting or
// refused with a reason in Refused; only failures throw.
SubmittedDesign SqliteStore::SubmitDesign(const DesignSubmission& design, const DesignLimits& limits,
                                          StoreDeadline deadline) {
  SubmittedDesign submitted;
  std::unique_lock<std::timed_mutex> lock(writeLock_, std::defer_lock);
  if (!lock.try_lock_until(deadline)) TooLate();
  sqlite3* db = writer_->Db;
  sqlite3_busy_timeout(db, MillisecondsUntil(deadline));
  // Takes the file's write lock before the first read, so no other process can add designs between
  // the counts and the insert. A plain BEGIN would let two servers both see the last free place.
  Exec(db, "BEGIN IMMEDIATE", "cannot take the design");
  // Runs a query that gives one number, with the sender as ?1 if one is passed. The turn below is
  // computed through it as well.
  auto count = [&](const char* sql, const std::string* client) {
    Use counting(writer_->Get(sql));
    if (client) BindText(*counting, 1, *client);
    if (sqlite3_step(*counting) != SQLITE_ROW) Fail(db, "cannot count the waiting designs");
    return sqlite3_column_int64(*counting, 0);
  };
  try {
    {
      Use find(writer_->Get(FindDesign.c_str()));
      BindText(*find, 1, design.Key);
      const int step = sqlite3_step(*find);
      if (step == SQLITE_ROW) {
        submitted.Status = StatusOf(*find);
      } else if (step != SQLITE_DONE) {
        Fail(db, "cannot look for the design");
      }
    }
    // SQLite hands out ids from 1 here, so 0 means that the key was not found.
    if (submitted.Status.Id == 0) {
      // The limits are tried from the general to the particular. Admit comes last, so it is not
      // asked about a design that the counts already refuse, nor about one that is already known.
      // An empty sender skips the limit per sender.
      if (count("SELECT count(*) FROM designs WHERE state = 0", nullptr) >= limits.Capacity) {
        submitted.Refused = DesignRefusal::Full;
      } else if (!design.Client.empty() &&
                 count("SELECT count(*) FROM designs WHERE client = ?1 AND state = 0", &design.Client) >=
                     limits.PerSender) {
        submitted.Refused = DesignRefusal::SenderBusy;
      } else if (limits.Admit && !limits.Admit()) {
        submitted.Refused = DesignRefusal::NoAllowance;
      } else {
        // The turn of what is being verified (or was last), or one after this sender's last waiting design.
        const int64_t turn = count(
            "SELECT max(coalesce((SELECT max(turn) FROM designs WHERE state = 1), 0), coalesce((SELECT "
            "max(turn) FROM designs WHERE state = 2), 0), coalesce((SELECT max(turn) FROM designs WHERE "
            "state "
            "= 3), 0), coalesce((SELECT max(turn) + 1 FROM designs WHERE client = ?1 AND ?1 <> '' AND state "
            "= "
            "0), 0))",
            &design.Client);
        Use insert(
            writer_->Get("INSERT INTO designs (level, player, building_time, design, submission_key, "
                         "submitted, player_key, "
                         "client, turn) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id"));
        sqlite3_bind_int(*insert, 1, design.Level);
        BindText(*insert, 2, design.Player);
        sqlite3_bind_double(*insert, 3, design.BuildingTime);
        BindText(*insert, 4, design.Design);
        BindText(*insert, 5, design.Key);
        sqlite3_bind_int64(*insert, 6, design.Submitted);
        BindText(*insert, 7, design.PlayerKey);
        BindText(*insert, 8, design.Client);
        // If the turn under way is 4, a sender with designs waiting at 4 and 5 gets 6, while one
        // with none waiting gets 4 and goes ahead of that 5. Senders thus alternate, and no one
        // gains by filling the queue. An empty sender never queues behind itself.
        sqlite3_bind_int64(*insert, 9, turn);
        if (sqlite3_step(*insert) != SQLITE_ROW) Fail(db, "cannot store the design");
        submitted.Status.Id = sqlite3_column_int64(*insert, 0);
        submitted.Status.Level = design.Level;
        if (sqlite3_step(*insert) != SQLITE_DONE) Fail(db, "cannot store the design");
      }
    }
    // The last chance to give up: the exception leads to the rollback below, which makes the
    // message true. After the commit the design counts as taken, however late it is.
    if (std::chrono::steady_clock::now() >= deadline) TooLate();
    Exec(db, "COMMIT", "cannot store the design");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Still under the write lock, as it uses the writer's statements. It has an effect only when the
  // key belonged to a verified design.
  RankDesign(*writer_, submitted.Status);
  return submitted;
}

// Choosing and marking happen in one UPDATE, so two servers cannot claim the same design. A claim
// older than staleBefore is taken over, which rescues designs whose verifier ended without a
// verdict: with staleBefore at 1060 a claim of 1000 is taken again and one of 1060 is not.
std::optional<DesignJob> SqliteStore::ClaimDesign(int64_t now, int64_t staleBefore) {
  std::lock_guard<std::timed_mutex> lock(writeLock_);
  sqlite3_busy_timeout(writer_->Db, 5000);
  Use claim(writer_->Get(
      "UPDATE designs SET state = 1, claimed = ?1 WHERE id = (SELECT id FROM designs WHERE state = 0 OR "
      "(state = 1 AND claimed < ?2) ORDER BY turn, id LIMIT 1) RETURNING id, level, design, building_time"));
  sqlite3_bind_int64(*claim, 1, now);
  sqlite3_bind_int64(*claim, 2, staleBefore);
  const int step = sqlite3_step(*claim);
  if (step == SQLITE_DONE) return std::nullopt;
  if (step != SQLITE_ROW) Fail(writer_->Db, "cannot claim a design");
  // The columns are copied before the next step, which makes them invalid.
  DesignJob job{sqlite3_column_int64(*claim, 0), sqlite3_column_int(*claim, 1), ColumnText(*claim, 2),
                sqlite3_column_double(*claim, 3)};
  // Runs the update to its end, so that the claim is committed before the job is handed out.
  if (sqlite3_step(*claim) != SQLITE_DONE) Fail(writer_->Db, "cannot claim a design");
  return job;
}

// A refused design loses its text. A verified one takes the text of the verdict if there is one
// and otherwise keeps what was sent. The sender is cleared in both cases, as it matters only while
// a design waits. An unknown id changes nothing and raises no error.
void SqliteStore::FinishDesign(int64_t id, const DesignVerdict& verdict) {
  std::lock_guard<std::timed_mutex> lock(writeLock_);
  sqlite3_busy_timeout(writer_->Db, 5000);
  Use finish(writer_->Get(
      "UPDATE designs SET state = ?2, reason = ?3, cost = ?4, pieces = ?5, win_time = ?6, fingerprint = ?7, "
      "design = CASE WHEN ?2 <> 2 THEN '' WHEN ?8 <> '' THEN ?8 ELSE design END, client = '' WHERE id = ?1"));
  sqlite3_bind_int64(*finish, 1, id);
  sqlite3_bind_int(*finish, 2,
                   static_cast<int>(verdict.Verified ? DesignState::Verified : DesignState::Refused));
  BindText(*finish, 3, verdict.Reason);
  sqlite3_bind_double(*finish, 4, verdict.Cost);
  sqlite3_bind_int(*finish, 5, verdict.Pieces);
  sqlite3_bind_double(*finish, 6, verdict.WinTime);
  BindText(*finish, 7, verdict.Fingerprint);
  BindText(*finish, 8, verdict.Text);
  if (sqlite3_step(*finish) != SQLITE_DONE) Fail(writer_->Db, "cannot store the verdict");
}

void SqliteStore::ReleaseDesign(int64_t id) {
  std::lock_guard<std::timed_mutex> lock(writeLock_);
  // The test on the state keeps a finished design from going back into the queue. Turn and id are
  // untouched, so the design returns to its old place in the order.
  Use release(writer_->Get("UPDATE designs SET state = 0 WHERE id = ?1 AND state = 1"));
  sqlite3_bind_int64(*release, 1, id);
  if (sqlite3_step(*release) != SQLITE_DONE) Fail(writer_->Db, "cannot release the design");
}

// Leaves out ids that are unknown or still without a verdict, so the result can be shorter than
// the list asked for. Callers must match by Id and not by position.
std::vector<DesignStatus> SqliteStore::FinishedDesigns(const std::vector<int64_t>& ids,
                                                       StoreDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) TooLate();
  Reader reader(*this);
  sqlite3_busy_timeout(reader->Db, MillisecondsUntil(deadline));
  std::vector<DesignStatus> finished;
  for (const int64_t id : ids) {
    DesignStatus status;
    {
      Use find(reader->Get(DesignById.c_str()));
      sqlite3_bind_int64(*find, 1, id);
      const int step = sqlite3_step(*find);
      if (step == SQLITE_DONE) continue;
      if (step != SQLITE_ROW) Fail(reader->Db, "cannot read a design");
      status = StatusOf(*find);
    }
    if (status.State != DesignState::Verified && status.State != DesignState::Refused) continue;
    // Reader offers only the arrow operator, so it is called by name to get the connection itself.
    RankDesign(*reader.operator->(), status);
    finished.push_back(std::move(status));
  }
  return finished;
}

// Lists verified designs only, cheapest first, then by fewer pieces and by arrival. Without
// AllEntries each player appears once, with the best design by that same order.
LevelSlice SqliteStore::LevelTable(const LevelQuery& query, StoreDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) TooLate();
  Reader reader(*this);
  sqlite3_busy_timeout(reader->Db, MillisecondsUntil(deadline));
  LevelSlice slice;
  {
    // The two texts have different addresses, so Get keeps a statement for each. Both return the
    // same columns in the same order, which the loop below depends on.
    Use page(reader->Get(
        query.AllEntries
            ? "SELECT id, player, cost, pieces, win_time, building_time, submitted FROM designs WHERE level "
              "= ?1 "
              "AND state = 2 ORDER BY cost, pieces, id LIMIT ?2 OFFSET ?3"
            : "SELECT id, player, cost, pieces, win_time, building_time, submitted FROM (SELECT id, player, "
              "cost, pieces, win_time, building_time, submitted, row_number() OVER (PARTITION BY player "
              "ORDER "
              "BY cost, pieces, id) AS n FROM designs WHERE level = ?1 AND state = 2) WHERE n = 1 ORDER BY "
              "cost, pieces, id LIMIT ?2 OFFSET ?3"));
    sqlite3_bind_int(*page, 1, query.Level);
    sqlite3_bind_int64(*page, 2, query.Limit);
    sqlite3_bind_int64(*page, 3, query.Offset);
    int step;
    while ((step = sqlite3_step(*page)) == SQLITE_ROW) {
      DesignRow row;
      // The place in the list asked for: the third row after an offset of 50 gets 50 + 2 + 1 = 53.
      row.Rank = query.Offset + static_cast<int64_t>(slice.Rows.size()) + 1;
      row.Id = sqlite3_column_int64(*page, 0);
      row.Player = ColumnText(*page, 1);
      row.Cost = sqlite3_column_double(*page, 2);
      row.Pieces = sqlite3_column_int(*page, 3);
      row.WinTime = sqlite3_column_double(*page, 4);
      row.BuildingTime = sqlite3_column_double(*page, 5);
      row.Submitted = sqlite3_column_int64(*page, 6);
      slice.Rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) Fail(reader->Db, "cannot read the level's table");
  }
  // Counts designs or distinct players to match the list chosen above.
  Use total(reader->Get(query.AllEntries
                            ? "SELECT count(*) FROM designs WHERE level = ?1 AND state = 2"
                            : "SELECT count(DISTINCT player) FROM designs WHERE level = ?1 AND state = 2"));
  sqlite3_bind_int(*total, 1, query.Level);
  if (sqlite3_step(*total) != SQLITE_ROW) Fail(reader->Db, "cannot count the level's designs");
  slice.Total = sqlite3_column_int64(*total, 0);
  return slice;
}

// An unknown id and a design that is waiting, running or refused all give nullopt, so the caller
// cannot tell them apart.
std::optional<std::string> SqliteStore::VerifiedDesign(int64_t id, StoreDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) TooLate();
  Reader reader(*this);
  Use find(reader->Get("SELECT design FROM designs WHERE id = ?1 AND state = 2"));
  sqlite3_bind_int64(*find, 1, id);
  const int step = sqlite3_step(*find);
  if (step == SQLITE_DONE) return std::nullopt;
  if (step != SQLITE_ROW) Fail(reader->Db, "cannot read the design");
  return ColumnText(*find, 0);
}

// The ranking is worked out from the designs on each call and stored nowhere, so a new verdict
// shows in the next read.
CostSlice SqliteStore::CostTable(const CostQuery& query, StoreDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) TooLate();
  Reader reader(*this);
  sqlite3_busy_timeout(reader->Db, MillisecondsUntil(deadline));
  CostSlice slice;
  {
    Use page(reader->Get(CostTableSql));
    sqlite3_bind_int(*page, 1, VerifiedLevelsNeeded);
    sqlite3_bind_int64(*page, 2, query.Limit);
    sqlite3_bind_int64(*page, 3, query.Offset);
    int step;
    while ((step = sqlite3_step(*page)) == SQLITE_ROW)
      slice.Rows.push_back(CostRow{query.Offset + static_cast<int64_t>(slice.Rows.size()) + 1,
                                   ColumnText(*page, 0), sqlite3_column_double(*page, 1),
                                   sqlite3_column_int64(*page, 2), sqlite3_column_int64(*page, 3)});
    if (step != SQLITE_DONE) Fail(reader->Db, "cannot read the cost table");
  }
  // Uses the same number of levels as the page, so the two agree on who belongs in the table.
  Use total(reader->Get(CostPlayersSql));
  sqlite3_bind_int(*total, 1, VerifiedLevelsNeeded);
  if (sqlite3_step(*total) != SQLITE_ROW) Fail(reader->Db, "cannot count the cost table");
  slice.Total = sqlite3_column_int64(*total, 0);
  return slice;
}

// Gives the name to the first key that asks and tells later callers whether they hold that key.
// Only hashes are compared. The reader goes back to the pool before the wait for the write lock
// begins.
NameClaim SqliteStore::ClaimName(const std::string& name, const std::string& keyHash, int64_t now,
                                 StoreDeadline deadline) {
  // Most claims are a known player's again: a read answers them without taking the write lock.
  {
    if (std::chrono::steady_clock::now() >= deadline) TooLate();
    Reader reader(*this);
    sqlite3_busy_timeout(reader->Db, MillisecondsUntil(deadline));
    Use owner(reader->Get("SELECT key_hash FROM players WHERE name = ?1"));
    BindText(*owner, 1, name);
    const int step = sqlite3_step(*owner);
    if (step == SQLITE_ROW) return ColumnText(*owner, 0) == keyHash ? NameClaim::Yours : NameClaim::Taken;
    if (step != SQLITE_DONE) Fail(reader->Db, "cannot read the name's owner");
  }
  std::unique_lock<std::timed_mutex> lock(writeLock_, std::defer_lock);
  if (!lock.try_lock_until(deadline)) TooLate();
  sqlite3* db = writer_->Db;
  sqlite3_busy_timeout(db, MillisecondsUntil(deadline));
  {
    // The name may have been taken since the read above, by another thread or another server. DO
    // NOTHING then leaves the first owner in place instead of failing.
    Use claim(writer_->Get(
        "INSERT INTO players (name, key_hash, since) VALUES (?1, ?2, ?3) ON CONFLICT (name) DO NOTHING"));
    BindText(*claim, 1, name);
    BindText(*claim, 2, keyHash);
    sqlite3_bind_int64(*claim, 3, now);
    if (sqlite3_step(*claim) != SQLITE_DONE) Fail(db, "cannot claim the name");
  }
  // The stored hash decides, whoever inserted it. If two servers claim one name with hashes a1 and
  // b2 and a1 comes first, the second insert changes nothing, reads a1 and answers Taken.
  Use owner(writer_->Get("SELECT key_hash FROM players WHERE name = ?1"));
  BindText(*owner, 1, name);
  if (sqlite3_step(*owner) != SQLITE_ROW) Fail(db, "cannot read the name's owner");
  return ColumnText(*owner, 0) == keyHash ? NameClaim::Yours : NameClaim::Taken;
}
