#include "postgres_store.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

const char* const CreateSchema = R"(
CREATE TABLE scores (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  gid integer NOT NULL,
  player text NOT NULL,
  score integer NOT NULL,
  email text NOT NULL,
  rand integer NOT NULL,
  submitted bigint NOT NULL,
  UNIQUE (gid, player, score, rand)
);
CREATE INDEX scores_by_time ON scores (gid, score, id);
)";

// Added in schema version 2: the designs the server verifies (score_store.h).
const char* const CreateDesigns = R"(
CREATE TABLE designs (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  level integer NOT NULL,
  player text NOT NULL,
  building_time double precision NOT NULL,
  design text NOT NULL,
  submission_key text NOT NULL UNIQUE,
  state integer NOT NULL DEFAULT 0,
  reason text NOT NULL DEFAULT '',
  cost double precision NOT NULL DEFAULT 0,
  pieces integer NOT NULL DEFAULT 0,
  win_time double precision NOT NULL DEFAULT 0,
  fingerprint text NOT NULL DEFAULT '',
  submitted bigint NOT NULL,
  claimed bigint NOT NULL DEFAULT 0
);
CREATE INDEX designs_by_level ON designs (level, state, cost, pieces, id);
CREATE INDEX designs_by_player ON designs (player, state, level);
CREATE INDEX designs_waiting ON designs (state, id);
)";

// Added in schema version 3: the player key behind a total or a design (the hash of it), the names each key
// took first, and the designs' turns (taken in turn across their senders). A refused design keeps no text.
const char* const AddPlayerKeys = R"(
ALTER TABLE scores ADD COLUMN player_key text NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN player_key text NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN client text NOT NULL DEFAULT '';
ALTER TABLE designs ADD COLUMN turn bigint NOT NULL DEFAULT 0;
CREATE INDEX designs_by_key ON designs (player_key, state, level);
CREATE INDEX designs_by_turn ON designs (state, turn, id);
CREATE INDEX designs_by_client ON designs (client, state);
CREATE TABLE players (
  name text PRIMARY KEY,
  key_hash text NOT NULL,
  since bigint NOT NULL
);
UPDATE designs SET design = '' WHERE state = 3;
)";

// Whether a total is verified ($4 levels): its player key has a verified design of every level, and the total
// is not below the least building time declared with them, level by level (a hundredth given for rounding).
#define VERIFIED_TOTAL(total)                                                                            \
  "coalesce(" total ".player_key <> '' AND (SELECT count(*) = $4 AND " total                             \
  ".score + 1 >= sum(b) * 100 FROM (SELECT min(d.building_time) AS b FROM designs d WHERE d.player_key " \
  "= " total ".player_key AND d.state = 2 GROUP BY d.level) AS m), false)"

// Per player key: the best verified design of each level (cost, then pieces, then the first), summed; and
// when the key's last level got its first verified design (the arrival order decides ties). The name shown is
// the one of the key's latest verified design.
#define COST_TABLE                                                                                           \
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
  "done.done_at FROM sums JOIN done ON done.player_key = sums.player_key WHERE sums.levels = $1 ORDER BY "   \
  "sums.cost, sums.pieces, done.done_id LIMIT $2 OFFSET $3"
#define DESIGN_COLUMNS "id, level, state, reason, cost, pieces, win_time, fingerprint"

// Any fixed number: it only has to be the same in every instance that creates the schema.
const char* const SchemaLock = "SELECT pg_advisory_xact_lock(151151)";

// The longest a connection attempt may take when the caller has no deadline of its own (at start).
constexpr auto ConnectLimit = std::chrono::seconds(10);

const struct {
  const char* Name;
  const char* Sql;
} Statements[] = {
    // The rank comes with the insert, in one round trip: the count runs on the statement's snapshot, which
    // holds every earlier entry and not the new one (which is not better than itself anyway).
    {"record",
     "INSERT INTO scores (gid, player, score, email, rand, submitted, player_key) VALUES ($1, $2, $3, $4, "
     "$5, "
     "$6, $7) ON CONFLICT (gid, player, score, rand) DO NOTHING RETURNING id"},
    {"find", "SELECT id FROM scores WHERE gid = $1 AND player = $2 AND score = $3 AND rand = $4"},
    // Verified totals first, then by time; ties keep the order of arrival.
    {"rank",
     "WITH t AS (SELECT s.id, s.score, " VERIFIED_TOTAL("s") " AS v FROM scores s WHERE s.gid = $1), "
                                                             "me AS (SELECT v FROM t WHERE id = $3) "
                                                             "SELECT count(*) FROM t, me WHERE t.v > "
                                                             "me.v OR (t.v = me.v AND (t.score, t.id) "
                                                             "< ($2, $3))"},
    {"all",
     "SELECT player, score, submitted, id, v FROM (SELECT s.player, s.score, s.submitted, "
     "s.id, " VERIFIED_TOTAL("s") " AS v FROM scores s WHERE s.gid = $1) AS a ORDER BY v DESC, "
                                  "score, id LIMIT $2 OFFSET $3"},
    // Each player's best: a verified total before a faster unverified one.
    {"best",
     "SELECT player, score, submitted, id, v FROM (SELECT player, score, submitted, id, v, row_number() OVER "
     "(PARTITION BY player ORDER BY v DESC, score, id) AS n FROM (SELECT s.player, s.score, s.submitted, "
     "s.id, " VERIFIED_TOTAL("s") " AS v FROM scores s WHERE s.gid = $1) AS a) AS b WHERE n = 1 "
                                  "ORDER BY v DESC, score, id LIMIT $2 OFFSET $3"},
    {"players", "SELECT count(DISTINCT player) FROM scores WHERE gid = $1"},
    {"design-find", "SELECT " DESIGN_COLUMNS " FROM designs WHERE submission_key = $1"},
    {"design-by-id", "SELECT " DESIGN_COLUMNS " FROM designs WHERE id = $1"},
    {"design-waiting", "SELECT count(*) FROM designs WHERE state = 0"},
    {"design-waiting-from", "SELECT count(*) FROM designs WHERE client = $1 AND state = 0"},
    // The turn of what is being verified (or was last), or one after this sender's last waiting design.
    {"design-insert",
     "INSERT INTO designs (level, player, building_time, design, submission_key, submitted, player_key, "
     "client, "
     "turn) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, greatest((SELECT max(turn) FROM designs WHERE state = "
     "1), "
     "(SELECT max(turn) FROM designs WHERE state = 2), (SELECT max(turn) FROM designs WHERE state = 3), "
     "(SELECT max(turn) + 1 FROM designs WHERE client = $8 AND $8 <> '' AND state = 0), 0)) ON CONFLICT "
     "(submission_key) DO NOTHING RETURNING id"},
    // Each waiting design goes to one verifier of one instance: the others skip the row it holds, and the
    // outer condition is checked again on the row as it is once locked.
    {"design-claim",
     "UPDATE designs SET state = 1, claimed = $1 WHERE id = (SELECT id FROM designs WHERE state = 0 OR "
     "(state "
     "= 1 AND claimed < $2) ORDER BY turn, id LIMIT 1 FOR UPDATE SKIP LOCKED) AND (state = 0 OR (state = 1 "
     "AND "
     "claimed < $2)) RETURNING id, level, design, building_time"},
    {"design-finish",
     "UPDATE designs SET state = $2, reason = $3, cost = $4, pieces = $5, win_time = $6, fingerprint = $7, "
     "design = CASE WHEN $2 <> 2 THEN '' WHEN $8 <> '' THEN $8 ELSE design END, client = '' WHERE id = $1"},
    {"design-release", "UPDATE designs SET state = 0 WHERE id = $1 AND state = 1"},
    {"design-rank",
     "SELECT count(*) FROM designs WHERE level = $1 AND state = 2 AND (cost, pieces, id) < ($2, $3, $4)"},
    {"level-all",
     "SELECT id, player, cost, pieces, win_time, building_time, submitted FROM designs WHERE level = $1 AND "
     "state = 2 ORDER BY cost, pieces, id LIMIT $2 OFFSET $3"},
    {"level-best",
     "SELECT id, player, cost, pieces, win_time, building_time, submitted FROM (SELECT id, player, cost, "
     "pieces, win_time, building_time, submitted, row_number() OVER (PARTITION BY player ORDER BY cost, "
     "pieces, id) AS n FROM designs WHERE level = $1 AND state = 2) AS b WHERE n = 1 ORDER BY cost, pieces, "
     "id LIMIT $2 OFFSET $3"},
    {"level-count", "SELECT count(*) FROM designs WHERE level = $1 AND state = 2"},
    {"level-players", "SELECT count(DISTINCT player) FROM designs WHERE level = $1 AND state = 2"},
    {"design-text", "SELECT design FROM designs WHERE id = $1 AND state = 2"},
    {"count", "SELECT count(*) FROM scores WHERE gid = $1"},
    {"cost-table", COST_TABLE},
    {"cost-players",
     "SELECT count(*) FROM (SELECT player_key FROM designs WHERE state = 2 AND player_key <> '' GROUP BY "
     "player_key HAVING count(DISTINCT level) = $1) AS k"},
    {"name-claim",
     "INSERT INTO players (name, key_hash, since) VALUES ($1, $2, $3) ON CONFLICT (name) DO NOTHING"},
    {"name-owner", "SELECT key_hash FROM players WHERE name = $1"},
};

struct Clear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, Clear>;

std::string Message(PGconn* connection) {
  std::string message = PQerrorMessage(connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// The connection is gone (the database restarted or went away): another connection may do better.
struct Broken : StoreError {
  using StoreError::StoreError;
};

// Waits until the connection's socket is ready for `events`, or throws at the deadline.
void Wait(PGconn* connection, short events, StoreDeadline deadline, const std::string& what) {
  for (;;) {
    int milliseconds = -1;
    if (deadline != NoDeadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0)
        throw StoreError("PostgreSQL: " + what + ": no answer in time (the database may be stalled)");
      milliseconds = left.count() > 60000 ? 60000 : static_cast<int>(left.count()) + 1;
    }
    pollfd wait{PQsocket(connection), events, 0};
    const int ready = poll(&wait, 1, milliseconds);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) throw Broken("PostgreSQL: " + what + ": cannot wait for the database");
  }
}

bool EndsSession(PGresult* result);

// Sends one command (what `send` starts) and collects its result within the deadline.
Result Run(PGconn* connection, StoreDeadline deadline, ExecStatusType wanted, const std::string& what,
           const std::function<int()>& send) {
  auto broken = [&] {
    if (PQstatus(connection) == CONNECTION_BAD)
      throw Broken("PostgreSQL: " + what + ": " + Message(connection));
  };
  if (!send()) {
    broken();
    throw StoreError("PostgreSQL: " + what + ": " + Message(connection));
  }
  int flushed;
  while ((flushed = PQflush(connection)) == 1) {
    Wait(connection, POLLIN | POLLOUT, deadline, what);
    if (!PQconsumeInput(connection)) broken();
  }
  if (flushed < 0) {
    broken();
    throw StoreError("PostgreSQL: " + what + ": " + Message(connection));
  }
  Result result;
  for (;;) {
    while (PQisBusy(connection)) {
      Wait(connection, POLLIN, deadline, what);
      if (!PQconsumeInput(connection)) {
        broken();
        throw Broken("PostgreSQL: " + what + ": " + Message(connection));
      }
    }
    PGresult* next = PQgetResult(connection);
    if (!next) break;
    if (!result)
      result.reset(next);
    else
      PQclear(next);
  }
  if (!result || PQresultStatus(result.get()) != wanted) {
    std::string message = result ? PQresultErrorMessage(result.get()) : Message(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (PQstatus(connection) == CONNECTION_BAD || EndsSession(result.get()))
      throw Broken("PostgreSQL: " + what + ": " + message);
    throw StoreError("PostgreSQL: " + what + ": " + message);
  }
  return result;
}

Result Sql(PGconn* connection, StoreDeadline deadline, const char* sql, ExecStatusType wanted,
           const std::string& what) {
  return Run(connection, deadline, wanted, what, [&] { return PQsendQuery(connection, sql); });
}

Result Prepared(PGconn* connection, StoreDeadline deadline, const char* name,
                const std::vector<std::string>& values, const std::string& what) {
  std::vector<const char*> pointers;
  for (const auto& value : values) pointers.push_back(value.c_str());
  return Run(connection, deadline, PGRES_TUPLES_OK, what, [&] {
    return PQsendQueryPrepared(connection, name, static_cast<int>(values.size()), pointers.data(), nullptr,
                               nullptr, 0);
  });
}

int64_t Integer(PGresult* result, int row, int column) {
  return std::stoll(PQgetvalue(result, row, column));
}

StoreDeadline ConnectDeadline(StoreDeadline deadline) {
  const StoreDeadline limit = Clock::now() + ConnectLimit;
  return deadline < limit ? deadline : limit;
}

[[noreturn]] void TooLate() {
  throw StoreError("PostgreSQL: the request waited too long; nothing was stored");
}

// A connection that looks alive: nothing has arrived on it while it lay in the pool. The database says
// nothing unasked on an idle connection but its goodbye (a restart, an administrator's termination) or the
// closing of the socket.
bool LooksAlive(PGconn* connection) {
  if (PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) != PQTRANS_IDLE) return false;
  pollfd wait{PQsocket(connection), POLLIN, 0};
  return poll(&wait, 1, 0) == 0;
}

// Errors that end the session rather than the statement: a lost connection (08), the server shutting down
// or the session being terminated (57P).
bool EndsSession(PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state && (std::string(state, 2) == "08" || std::string(state).rfind("57P", 0) == 0);
}

}  // namespace

PostgresStore::PostgresStore(const std::string& url, int connections)
    : url_(url), maxConnections_(connections < 1 ? 1 : connections) {
  const StoreDeadline deadline = Clock::now() + std::chrono::seconds(60);
  PGconn* connection = Connect(NoDeadline, false);
  try {
    // A role that may only read and add entries can run the server once the schema is there: look before
    // creating anything.
    Result there = Sql(connection, deadline, "SELECT to_regclass('schema_version') IS NOT NULL",
                       PGRES_TUPLES_OK, "cannot look for the schema");
    int64_t version = 0;
    if (std::string(PQgetvalue(there.get(), 0, 0)) == "t") {
      Result read = Sql(connection, deadline, "SELECT coalesce(max(version), 0) FROM schema_version",
                        PGRES_TUPLES_OK, "cannot read the schema version");
      version = Integer(read.get(), 0, 0);
    }
    if (version < ScoreSchemaVersion) {
      // Many instances may start on an empty (or older) database at once: a transaction-wide lock lets one
      // create or extend the schema while the others wait and then find it.
      Sql(connection, deadline, "BEGIN", PGRES_COMMAND_OK, "cannot start the schema check");
      Sql(connection, deadline, SchemaLock, PGRES_TUPLES_OK, "cannot lock the schema");
      Sql(connection, deadline, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)",
          PGRES_COMMAND_OK, "cannot create the schema");
      Result read = Sql(connection, deadline, "SELECT coalesce(max(version), 0) FROM schema_version",
                        PGRES_TUPLES_OK, "cannot read the schema version");
      version = Integer(read.get(), 0, 0);
      if (version < ScoreSchemaVersion) {
        if (version == 0)
          Sql(connection, deadline, CreateSchema, PGRES_COMMAND_OK, "cannot create the schema");
        // A table of version 1 keeps every entry and gains the designs, one of version 2 the player keys.
        if (version < 2)
          Sql(connection, deadline, CreateDesigns, PGRES_COMMAND_OK, "cannot add the designs to the schema");
        if (version < 3)
          Sql(connection, deadline, AddPlayerKeys, PGRES_COMMAND_OK,
              "cannot add the player keys to the schema");
        const std::string value = std::to_string(ScoreSchemaVersion);
        Run(connection, deadline, PGRES_COMMAND_OK, "cannot write the schema version", [&] {
          const char* values[] = {value.c_str()};
          return PQsendQueryParams(connection, "INSERT INTO schema_version (version) VALUES ($1)", 1, nullptr,
                                   values, nullptr, nullptr, 0);
        });
        version = ScoreSchemaVersion;
      }
      Sql(connection, deadline, "COMMIT", PGRES_COMMAND_OK, "cannot create the schema");
    }
    if (version > ScoreSchemaVersion)
      throw StoreError("PostgreSQL: the database has schema version " + std::to_string(version) +
                       "; this server knows version " + std::to_string(ScoreSchemaVersion) + " and older");
    for (const auto& statement : Statements)
      Run(connection, deadline, PGRES_COMMAND_OK, "cannot prepare a statement",
          [&] { return PQsendPrepare(connection, statement.Name, statement.Sql, 0, nullptr); });
  } catch (...) {
    PQfinish(connection);
    throw;
  }
  open_ = 1;
  idle_.push_back(connection);
}

PostgresStore::~PostgresStore() {
  for (PGconn* connection : idle_) PQfinish(connection);
}

PGconn* PostgresStore::Connect(StoreDeadline deadline, bool prepare) {
  deadline = ConnectDeadline(deadline);
  PGconn* connection = PQconnectStart(url_.c_str());
  if (!connection) throw StoreError("PostgreSQL: out of memory");
  try {
    // libpq's messages name the host and the cause, never the password.
    if (PQstatus(connection) == CONNECTION_BAD)
      throw StoreError("PostgreSQL: cannot connect: " + Message(connection));
    for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;
         state = PQconnectPoll(connection)) {
      if (state == PGRES_POLLING_FAILED)
        throw StoreError("PostgreSQL: cannot connect: " + Message(connection));
      Wait(connection, state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, "cannot connect");
    }
    PQsetnonblocking(connection, 1);
    // Notices ("relation already exists, skipping") are no news; the request log stays one line per request.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // The database gives up on a statement stuck behind a lock, too.
    Sql(connection, deadline, "SET statement_timeout = '10s'", PGRES_COMMAND_OK, "cannot set the time limit");
    if (prepare)
      for (const auto& statement : Statements)
        Run(connection, deadline, PGRES_COMMAND_OK, "cannot prepare a statement",
            [&] { return PQsendPrepare(connection, statement.Name, statement.Sql, 0, nullptr); });
  } catch (...) {
    PQfinish(connection);
    throw;
  }
  return connection;
}

PGconn* PostgresStore::Take(StoreDeadline deadline, bool& fresh) {
  std::unique_lock<std::mutex> lock(lock_);
  auto ready = [&] { return !idle_.empty() || open_ < maxConnections_; };
  if (deadline == NoDeadline)
    returned_.wait(lock, ready);
  else if (!returned_.wait_until(lock, deadline, ready))
    TooLate();
  while (!idle_.empty()) {
    PGconn* connection = idle_.back();
    idle_.pop_back();
    if (LooksAlive(connection)) {
      fresh = false;
      return connection;
    }
    // Dead since it was last used: replaced below.
    PQfinish(connection);
    --open_;
  }
  ++open_;
  lock.unlock();
  try {
    fresh = true;
    return Connect(deadline, true);
  } catch (...) {
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

void PostgresStore::Return(PGconn* connection) {
  std::lock_guard<std::mutex> lock(lock_);
  // A connection left inside a transaction or in the middle of a command (its call ran out of time) is
  // closed: the database then rolls back whatever it held.
  if (PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE) {
    idle_.push_back(connection);
  } else {
    PQfinish(connection);
    --open_;
  }
  returned_.notify_one();
}

void PostgresStore::WithConnection(StoreDeadline deadline, const std::function<void(PGconn*)>& work) {
  // Whether the first attempt's commit may have arrived: still so when the second attempt fails too.
  bool unknown = false;
  for (int attempt = 0;; ++attempt) {
    try {
      bool fresh = false;
      PGconn* connection = Take(deadline, fresh);
      try {
        work(connection);
        Return(connection);
        return;
      } catch (const Broken& error) {
        Return(connection);
        unknown = unknown || error.Unknown;
        if (fresh || attempt > 0 || Clock::now() >= deadline) throw;
      } catch (...) {
        Return(connection);
        throw;
      }
    } catch (StoreError& error) {
      error.Unknown = error.Unknown || unknown;
      throw;
    }
  }
}

RecordedEntry PostgresStore::Record(const ScoreEntry& entry, StoreDeadline deadline) {
  const std::string gid = std::to_string(entry.Gid), score = std::to_string(entry.Score),
                    rand = std::to_string(entry.Rand);
  RecordedEntry recorded;
  // Retrying is safe: the same entry is stored once however often it comes.
  WithConnection(deadline, [&](PGconn* connection) {
    if (Clock::now() >= deadline) TooLate();
    // One transaction, committed only while the caller still waits: a database that stalls and wakes up
    // later finds the connection gone and rolls the entry back, so no one is told "failed" for an entry that
    // then appears.
    Sql(connection, deadline, "BEGIN", PGRES_COMMAND_OK, "cannot store the entry");
    // A concurrent insert of the same entry makes this one wait for it and then do nothing.
    Result insert = Prepared(
        connection, deadline, "record",
        {gid, entry.Player, score, entry.Email, rand, std::to_string(entry.Submitted), entry.PlayerKey},
        "cannot store the entry");
    RecordedEntry attempt;
    if (PQntuples(insert.get()) == 1) {
      attempt.Id = Integer(insert.get(), 0, 0);
      attempt.Inserted = true;
    } else {
      Result find =
          Prepared(connection, deadline, "find", {gid, entry.Player, score, rand}, "cannot find the entry");
      if (PQntuples(find.get()) != 1) throw StoreError("PostgreSQL: the entry is neither new nor stored");
      attempt.Id = Integer(find.get(), 0, 0);
    }
    Result rank = Prepared(connection, deadline, "rank",
                           {gid, score, std::to_string(attempt.Id), std::to_string(VerifiedLevelsNeeded)},
                           "cannot rank the entry");
    attempt.Rank = Integer(rank.get(), 0, 0) + 1;
    if (Clock::now() >= deadline) TooLate();
    try {
      Sql(connection, deadline, "COMMIT", PGRES_COMMAND_OK, "cannot store the entry");
    } catch (StoreError& error) {
      // The commit went out; whether it arrived is not known.
      error.Unknown = attempt.Inserted;
      throw;
    }
    recorded = attempt;
  });
  return recorded;
}

TableSlice PostgresStore::Table(const TableQuery& query, StoreDeadline deadline) {
  TableSlice slice;
  WithConnection(deadline, [&](PGconn* connection) {
    const std::string gid = std::to_string(query.Gid);
    Result page = Prepared(connection, deadline, query.AllEntries ? "all" : "best",
                           {gid, std::to_string(query.Limit), std::to_string(query.Offset),
                            std::to_string(VerifiedLevelsNeeded)},
                           "cannot read the table");
    Result total = Prepared(connection, deadline, query.AllEntries ? "count" : "players", {gid},
                            "cannot count the entries");
    slice.Rows.clear();
    const int count = PQntuples(page.get());
    slice.Rows.reserve(count);
    for (int i = 0; i < count; ++i)
      slice.Rows.push_back(TableRow{
          query.Offset + i + 1, std::string(PQgetvalue(page.get(), i, 0), PQgetlength(page.get(), i, 0)),
          static_cast<int32_t>(Integer(page.get(), i, 1)), Integer(page.get(), i, 2),
          Integer(page.get(), i, 3), std::string(PQgetvalue(page.get(), i, 4)) == "t"});
    slice.Total = Integer(total.get(), 0, 0);
  });
  return slice;
}

bool PostgresStore::Remove(int64_t id) {
  bool removed = false;
  const StoreDeadline deadline = Clock::now() + std::chrono::seconds(60);
  WithConnection(deadline, [&](PGconn* connection) {
    const std::string value = std::to_string(id);
    Result result = Run(connection, deadline, PGRES_COMMAND_OK, "cannot remove the entry", [&] {
      const char* values[] = {value.c_str()};
      return PQsendQueryParams(connection, "DELETE FROM scores WHERE id = $1", 1, nullptr, values, nullptr,
                               nullptr, 0);
    });
    removed = std::string(PQcmdTuples(result.get())) == "1";
  });
  return removed;
}

int64_t PostgresStore::Count(int32_t gid) {
  int64_t count = 0;
  WithConnection(NoDeadline, [&](PGconn* connection) {
    Result result =
        Prepared(connection, NoDeadline, "count", {std::to_string(gid)}, "cannot count the entries");
    count = Integer(result.get(), 0, 0);
  });
  return count;
}

namespace {

std::string Text(PGresult* result, int row, int column) {
  return std::string(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

double Real(PGresult* result, int row, int column) {
  return std::strtod(PQgetvalue(result, row, column), nullptr);
}

// Doubles written so that they read back as the same bits.
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

DesignStatus StatusOf(PGresult* result, int row) {
  DesignStatus status;
  status.Id = Integer(result, row, 0);
  status.Level = static_cast<int32_t>(Integer(result, row, 1));
  status.State = static_cast<DesignState>(Integer(result, row, 2));
  status.Verdict.Verified = status.State == DesignState::Verified;
  status.Verdict.Reason = Text(result, row, 3);
  status.Verdict.Cost = Real(result, row, 4);
  status.Verdict.Pieces = static_cast<int32_t>(Integer(result, row, 5));
  status.Verdict.WinTime = Real(result, row, 6);
  status.Verdict.Fingerprint = Text(result, row, 7);
  return status;
}

void RankDesign(PGconn* connection, StoreDeadline deadline, DesignStatus& status) {
  if (status.State != DesignState::Verified) return;
  Result rank = Prepared(connection, deadline, "design-rank",
                         {std::to_string(status.Level), Exact(status.Verdict.Cost),
                          std::to_string(status.Verdict.Pieces), std::to_string(status.Id)},
                         "cannot rank the design");
  status.Rank = Integer(rank.get(), 0, 0) + 1;
}

// Verifiers' own calls have no request waiting on them, only a bound on a stalled database.
StoreDeadline VerifierDeadline() {
  return Clock::now() + std::chrono::seconds(30);
}

}  // namespace

SubmittedDesign PostgresStore::SubmitDesign(const DesignSubmission& design, const DesignLimits& limits,
                                            StoreDeadline deadline) {
  SubmittedDesign submitted;
  WithConnection(deadline, [&](PGconn* connection) {
    if (Clock::now() >= deadline) TooLate();
    SubmittedDesign attempt;
    Result found = Prepared(connection, deadline, "design-find", {design.Key}, "cannot look for the design");
    // The counts are bounds on the queue's length, not promises: instances racing past them by a few is fine.
    auto waiting = [&](const char* name, std::vector<std::string> values) {
      Result count = Prepared(connection, deadline, name, values, "cannot count the waiting designs");
      return Integer(count.get(), 0, 0);
    };
    if (PQntuples(found.get()) == 1) {
      attempt.Status = StatusOf(found.get(), 0);
    } else if (waiting("design-waiting", {}) >= limits.Capacity) {
      attempt.Refused = DesignRefusal::Full;
    } else if (!design.Client.empty() &&
               waiting("design-waiting-from", {design.Client}) >= limits.PerSender) {
      attempt.Refused = DesignRefusal::SenderBusy;
    } else if (limits.Admit && !limits.Admit()) {
      attempt.Refused = DesignRefusal::NoAllowance;
    } else {
      Result insert =
          Prepared(connection, deadline, "design-insert",
                   {std::to_string(design.Level), design.Player, Exact(design.BuildingTime), design.Design,
                    design.Key, std::to_string(design.Submitted), design.PlayerKey, design.Client},
                   "cannot store the design");
      if (PQntuples(insert.get()) == 1) {
        attempt.Status.Id = Integer(insert.get(), 0, 0);
        attempt.Status.Level = design.Level;
      } else {
        // The same design arrived at another instance a moment ago.
        Result again =
            Prepared(connection, deadline, "design-find", {design.Key}, "cannot look for the design");
        if (PQntuples(again.get()) != 1) throw StoreError("PostgreSQL: the design is neither new nor stored");
        attempt.Status = StatusOf(again.get(), 0);
      }
    }
    RankDesign(connection, deadline, attempt.Status);
    submitted = attempt;
  });
  return submitted;
}

std::optional<DesignJob> PostgresStore::ClaimDesign(int64_t now, int64_t staleBefore) {
  std::optional<DesignJob> job;
  const StoreDeadline deadline = VerifierDeadline();
  WithConnection(deadline, [&](PGconn* connection) {
    Result claimed = Prepared(connection, deadline, "design-claim",
                              {std::to_string(now), std::to_string(staleBefore)}, "cannot claim a design");
    job.reset();
    if (PQntuples(claimed.get()) == 1)
      job = DesignJob{Integer(claimed.get(), 0, 0), static_cast<int32_t>(Integer(claimed.get(), 0, 1)),
                      Text(claimed.get(), 0, 2), Real(claimed.get(), 0, 3)};
  });
  return job;
}

void PostgresStore::FinishDesign(int64_t id, const DesignVerdict& verdict) {
  const StoreDeadline deadline = VerifierDeadline();
  WithConnection(deadline, [&](PGconn* connection) {
    Run(connection, deadline, PGRES_COMMAND_OK, "cannot store the verdict", [&] {
      const std::string values[] = {
          std::to_string(id),
          std::to_string(static_cast<int>(verdict.Verified ? DesignState::Verified : DesignState::Refused)),
          verdict.Reason,
          Exact(verdict.Cost),
          std::to_string(verdict.Pieces),
          Exact(verdict.WinTime),
          verdict.Fingerprint,
          verdict.Text};
      const char* pointers[8];
      for (int i = 0; i < 8; ++i) pointers[i] = values[i].c_str();
      return PQsendQueryPrepared(connection, "design-finish", 8, pointers, nullptr, nullptr, 0);
    });
  });
}

void PostgresStore::ReleaseDesign(int64_t id) {
  const StoreDeadline deadline = VerifierDeadline();
  WithConnection(deadline, [&](PGconn* connection) {
    const std::string value = std::to_string(id);
    Run(connection, deadline, PGRES_COMMAND_OK, "cannot release the design", [&] {
      const char* values[] = {value.c_str()};
      return PQsendQueryPrepared(connection, "design-release", 1, values, nullptr, nullptr, 0);
    });
  });
}

std::vector<DesignStatus> PostgresStore::FinishedDesigns(const std::vector<int64_t>& ids,
                                                         StoreDeadline deadline) {
  std::vector<DesignStatus> finished;
  WithConnection(deadline, [&](PGconn* connection) {
    finished.clear();
    for (const int64_t id : ids) {
      Result found =
          Prepared(connection, deadline, "design-by-id", {std::to_string(id)}, "cannot read a design");
      if (PQntuples(found.get()) != 1) continue;
      DesignStatus status = StatusOf(found.get(), 0);
      if (status.State != DesignState::Verified && status.State != DesignState::Refused) continue;
      RankDesign(connection, deadline, status);
      finished.push_back(std::move(status));
    }
  });
  return finished;
}

LevelSlice PostgresStore::LevelTable(const LevelQuery& query, StoreDeadline deadline) {
  LevelSlice slice;
  WithConnection(deadline, [&](PGconn* connection) {
    const std::string level = std::to_string(query.Level);
    Result page = Prepared(connection, deadline, query.AllEntries ? "level-all" : "level-best",
                           {level, std::to_string(query.Limit), std::to_string(query.Offset)},
                           "cannot read the level's table");
    Result total = Prepared(connection, deadline, query.AllEntries ? "level-count" : "level-players", {level},
                            "cannot count the level's designs");
    slice.Rows.clear();
    for (int i = 0; i < PQntuples(page.get()); ++i) {
      DesignRow row;
      row.Rank = query.Offset + i + 1;
      row.Id = Integer(page.get(), i, 0);
      row.Player = Text(page.get(), i, 1);
      row.Cost = Real(page.get(), i, 2);
      row.Pieces = static_cast<int32_t>(Integer(page.get(), i, 3));
      row.WinTime = Real(page.get(), i, 4);
      row.BuildingTime = Real(page.get(), i, 5);
      row.Submitted = Integer(page.get(), i, 6);
      slice.Rows.push_back(std::move(row));
    }
    slice.Total = Integer(total.get(), 0, 0);
  });
  return slice;
}

std::optional<std::string> PostgresStore::VerifiedDesign(int64_t id, StoreDeadline deadline) {
  std::optional<std::string> text;
  WithConnection(deadline, [&](PGconn* connection) {
    Result found =
        Prepared(connection, deadline, "design-text", {std::to_string(id)}, "cannot read the design");
    text.reset();
    if (PQntuples(found.get()) == 1) text = Text(found.get(), 0, 0);
  });
  return text;
}

CostSlice PostgresStore::CostTable(const CostQuery& query, StoreDeadline deadline) {
  CostSlice slice;
  WithConnection(deadline, [&](PGconn* connection) {
    const std::string levels = std::to_string(VerifiedLevelsNeeded);
    Result page = Prepared(connection, deadline, "cost-table",
                           {levels, std::to_string(query.Limit), std::to_string(query.Offset)},
                           "cannot read the cost table");
    Result total = Prepared(connection, deadline, "cost-players", {levels}, "cannot count the cost table");
    slice.Rows.clear();
    for (int i = 0; i < PQntuples(page.get()); ++i)
      slice.Rows.push_back(CostRow{query.Offset + i + 1, Text(page.get(), i, 0), Real(page.get(), i, 1),
                                   Integer(page.get(), i, 2), Integer(page.get(), i, 3)});
    slice.Total = Integer(total.get(), 0, 0);
  });
  return slice;
}

NameClaim PostgresStore::ClaimName(const std::string& name, const std::string& keyHash, int64_t now,
                                   StoreDeadline deadline) {
  NameClaim claim = NameClaim::Taken;
  WithConnection(deadline, [&](PGconn* connection) {
    // Most claims are a known player's again: one read answers them.
    Result known = Prepared(connection, deadline, "name-owner", {name}, "cannot read the name's owner");
    if (PQntuples(known.get()) == 1) {
      claim = Text(known.get(), 0, 0) == keyHash ? NameClaim::Yours : NameClaim::Taken;
      return;
    }
    const std::string since = std::to_string(now);
    Run(connection, deadline, PGRES_COMMAND_OK, "cannot claim the name", [&] {
      const char* values[] = {name.c_str(), keyHash.c_str(), since.c_str()};
      return PQsendQueryPrepared(connection, "name-claim", 3, values, nullptr, nullptr, 0);
    });
    Result owner = Prepared(connection, deadline, "name-owner", {name}, "cannot read the name's owner");
    if (PQntuples(owner.get()) != 1) throw StoreError("PostgreSQL: the name is neither new nor claimed");
    claim = Text(owner.get(), 0, 0) == keyHash ? NameClaim::Yours : NameClaim::Taken;
  });
  return claim;
}
