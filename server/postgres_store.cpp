#include "postgres_store.h"

#include <poll.h>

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
     "WITH new AS (INSERT INTO scores (gid, player, score, email, rand, submitted) VALUES ($1, $2, $3, $4, "
     "$5, "
     "$6) ON CONFLICT (gid, player, score, rand) DO NOTHING RETURNING id) SELECT id, (SELECT count(*) FROM "
     "scores WHERE gid = $1 AND (score, id) < ($3, new.id)) FROM new"},
    {"find", "SELECT id FROM scores WHERE gid = $1 AND player = $2 AND score = $3 AND rand = $4"},
    {"rank", "SELECT count(*) FROM scores WHERE gid = $1 AND (score, id) < ($2, $3)"},
    {"all",
     "SELECT player, score, submitted, id FROM scores WHERE gid = $1 ORDER BY score, id LIMIT $2 OFFSET $3"},
    {"best",
     "SELECT player, score, submitted, id FROM (SELECT player, score, submitted, id, row_number() OVER "
     "(PARTITION BY player ORDER BY score, id) AS n FROM scores WHERE gid = $1) AS b WHERE n = 1 "
     "ORDER BY score, id LIMIT $2 OFFSET $3"},
    {"players", "SELECT count(DISTINCT player) FROM scores WHERE gid = $1"},
    {"count", "SELECT count(*) FROM scores WHERE gid = $1"},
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
    if (version == 0) {
      // Many instances may start on an empty database at once: a transaction-wide lock lets one create the
      // schema while the others wait and then find it.
      Sql(connection, deadline, "BEGIN", PGRES_COMMAND_OK, "cannot start the schema check");
      Sql(connection, deadline, SchemaLock, PGRES_TUPLES_OK, "cannot lock the schema");
      Sql(connection, deadline, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)",
          PGRES_COMMAND_OK, "cannot create the schema");
      Result read = Sql(connection, deadline, "SELECT coalesce(max(version), 0) FROM schema_version",
                        PGRES_TUPLES_OK, "cannot read the schema version");
      version = Integer(read.get(), 0, 0);
      if (version == 0) {
        Sql(connection, deadline, CreateSchema, PGRES_COMMAND_OK, "cannot create the schema");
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
    Result insert = Prepared(connection, deadline, "record",
                             {gid, entry.Player, score, entry.Email, rand, std::to_string(entry.Submitted)},
                             "cannot store the entry");
    RecordedEntry attempt;
    if (PQntuples(insert.get()) == 1) {
      attempt.Id = Integer(insert.get(), 0, 0);
      attempt.Inserted = true;
      attempt.Rank = Integer(insert.get(), 0, 1) + 1;
    } else {
      Result find =
          Prepared(connection, deadline, "find", {gid, entry.Player, score, rand}, "cannot find the entry");
      if (PQntuples(find.get()) != 1) throw StoreError("PostgreSQL: the entry is neither new nor stored");
      attempt.Id = Integer(find.get(), 0, 0);
      Result rank = Prepared(connection, deadline, "rank", {gid, score, std::to_string(attempt.Id)},
                             "cannot rank the entry");
      attempt.Rank = Integer(rank.get(), 0, 0) + 1;
    }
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
    Result page =
        Prepared(connection, deadline, query.AllEntries ? "all" : "best",
                 {gid, std::to_string(query.Limit), std::to_string(query.Offset)}, "cannot read the table");
    Result total = Prepared(connection, deadline, query.AllEntries ? "count" : "players", {gid},
                            "cannot count the entries");
    slice.Rows.clear();
    const int count = PQntuples(page.get());
    slice.Rows.reserve(count);
    for (int i = 0; i < count; ++i)
      slice.Rows.push_back(TableRow{query.Offset + i + 1,
                                    std::string(PQgetvalue(page.get(), i, 0), PQgetlength(page.get(), i, 0)),
                                    static_cast<int32_t>(Integer(page.get(), i, 1)),
                                    Integer(page.get(), i, 2), Integer(page.get(), i, 3)});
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
