#include "postgres_store.h"

#include <memory>

namespace {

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

const struct {
  const char* Name;
  const char* Sql;
} Statements[] = {
    {"record",
     "INSERT INTO scores (gid, player, score, email, rand, submitted) VALUES ($1, $2, $3, $4, $5, $6) "
     "ON CONFLICT (gid, player, score, rand) DO NOTHING RETURNING id"},
    {"find", "SELECT id FROM scores WHERE gid = $1 AND player = $2 AND score = $3 AND rand = $4"},
    {"rank", "SELECT count(*) FROM scores WHERE gid = $1 AND (score, id) < ($2, $3)"},
    {"best", "SELECT player, score, submitted FROM scores WHERE gid = $1 ORDER BY score, id LIMIT $2"},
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

Result Expect(PGconn* connection, PGresult* raw, ExecStatusType wanted, const std::string& what) {
  Result result(raw);
  if (!result || PQresultStatus(result.get()) != wanted)
    throw StoreError("PostgreSQL: " + what + ": " + Message(connection));
  return result;
}

void Exec(PGconn* connection, const char* sql, const std::string& what) {
  Expect(connection, PQexec(connection, sql), PGRES_COMMAND_OK, what);
}

Result ExecPrepared(PGconn* connection, const char* name, const std::vector<std::string>& values,
                    ExecStatusType wanted, const std::string& what) {
  std::vector<const char*> pointers;
  for (const auto& value : values) pointers.push_back(value.c_str());
  return Expect(
      connection,
      PQexecPrepared(connection, name, static_cast<int>(values.size()), pointers.data(), nullptr, nullptr, 0),
      wanted, what);
}

int64_t Integer(PGresult* result, int row, int column) {
  return std::stoll(PQgetvalue(result, row, column));
}

}  // namespace

// A pooled connection for one call; a connection that broke is closed instead of going back to the pool.
class PostgresStore::Lease {
 public:
  explicit Lease(PostgresStore& store) : store_(store), connection_(store.Take()) {}
  ~Lease() { store_.Return(connection_); }
  PGconn* operator*() const { return connection_; }

 private:
  PostgresStore& store_;
  PGconn* connection_;
};

PostgresStore::PostgresStore(const std::string& url, int connections)
    : url_(url), maxConnections_(connections < 1 ? 1 : connections) {
  PGconn* connection = Connect();
  try {
    // Many instances may start on an empty database at once: a transaction-wide lock lets one create the
    // schema while the others wait and then find it.
    Exec(connection, "BEGIN", "cannot start the schema check");
    Expect(connection, PQexec(connection, SchemaLock), PGRES_TUPLES_OK, "cannot lock the schema");
    Exec(connection, "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)",
         "cannot create the schema");
    Result read =
        Expect(connection, PQexec(connection, "SELECT coalesce(max(version), 0) FROM schema_version"),
               PGRES_TUPLES_OK, "cannot read the schema version");
    const int64_t version = Integer(read.get(), 0, 0);
    if (version > ScoreSchemaVersion)
      throw StoreError("PostgreSQL: the database has schema version " + std::to_string(version) +
                       "; this server knows version " + std::to_string(ScoreSchemaVersion) + " and older");
    if (version == 0) {
      Exec(connection, CreateSchema, "cannot create the schema");
      const std::string value = std::to_string(ScoreSchemaVersion);
      const char* values[] = {value.c_str()};
      Expect(connection,
             PQexecParams(connection, "INSERT INTO schema_version (version) VALUES ($1)", 1, nullptr, values,
                          nullptr, nullptr, 0),
             PGRES_COMMAND_OK, "cannot write the schema version");
    }
    Exec(connection, "COMMIT", "cannot create the schema");
    for (const auto& statement : Statements)
      Expect(connection, PQprepare(connection, statement.Name, statement.Sql, 0, nullptr), PGRES_COMMAND_OK,
             "cannot prepare a statement");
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

PGconn* PostgresStore::Connect() {
  PGconn* connection = PQconnectdb(url_.c_str());
  if (!connection) throw StoreError("PostgreSQL: out of memory");
  if (PQstatus(connection) != CONNECTION_OK) {
    // libpq's message names the host and the cause, never the password.
    const std::string message = Message(connection);
    PQfinish(connection);
    throw StoreError("PostgreSQL: cannot connect: " + message);
  }
  // Notices ("relation already exists, skipping") are no news; the request log stays one line per request.
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  return connection;
}

PGconn* PostgresStore::Take() {
  std::unique_lock<std::mutex> lock(lock_);
  returned_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
  if (!idle_.empty()) {
    PGconn* connection = idle_.back();
    idle_.pop_back();
    return connection;
  }
  ++open_;
  lock.unlock();
  try {
    PGconn* connection = Connect();
    for (const auto& statement : Statements)
      Expect(connection, PQprepare(connection, statement.Name, statement.Sql, 0, nullptr), PGRES_COMMAND_OK,
             "cannot prepare a statement");
    return connection;
  } catch (...) {
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

void PostgresStore::Return(PGconn* connection) {
  std::lock_guard<std::mutex> lock(lock_);
  if (PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE) {
    idle_.push_back(connection);
  } else {
    PQfinish(connection);
    --open_;
  }
  returned_.notify_one();
}

RecordedEntry PostgresStore::Record(const ScoreEntry& entry) {
  Lease lease(*this);
  const std::string gid = std::to_string(entry.Gid), score = std::to_string(entry.Score),
                    rand = std::to_string(entry.Rand);
  RecordedEntry recorded;
  // A concurrent insert of the same entry makes this one wait for it and then do nothing.
  Result insert = ExecPrepared(*lease, "record",
                               {gid, entry.Player, score, entry.Email, rand, std::to_string(entry.Submitted)},
                               PGRES_TUPLES_OK, "cannot store the entry");
  if (PQntuples(insert.get()) == 1) {
    recorded.Id = Integer(insert.get(), 0, 0);
    recorded.Inserted = true;
  } else {
    Result find = ExecPrepared(*lease, "find", {gid, entry.Player, score, rand}, PGRES_TUPLES_OK,
                               "cannot find the entry");
    if (PQntuples(find.get()) != 1) throw StoreError("PostgreSQL: the entry is neither new nor stored");
    recorded.Id = Integer(find.get(), 0, 0);
  }
  Result rank = ExecPrepared(*lease, "rank", {gid, score, std::to_string(recorded.Id)}, PGRES_TUPLES_OK,
                             "cannot rank the entry");
  recorded.Rank = Integer(rank.get(), 0, 0) + 1;
  return recorded;
}

std::vector<TableRow> PostgresStore::Best(int32_t gid, int64_t limit) {
  Lease lease(*this);
  Result best = ExecPrepared(*lease, "best", {std::to_string(gid), std::to_string(limit)}, PGRES_TUPLES_OK,
                             "cannot read the table");
  std::vector<TableRow> rows;
  const int count = PQntuples(best.get());
  rows.reserve(count);
  for (int i = 0; i < count; ++i)
    rows.push_back(TableRow{i + 1, std::string(PQgetvalue(best.get(), i, 0), PQgetlength(best.get(), i, 0)),
                            static_cast<int32_t>(Integer(best.get(), i, 1)), Integer(best.get(), i, 2)});
  return rows;
}

int64_t PostgresStore::Count(int32_t gid) {
  Lease lease(*this);
  Result count =
      ExecPrepared(*lease, "count", {std::to_string(gid)}, PGRES_TUPLES_OK, "cannot count the entries");
  return Integer(count.get(), 0, 0);
}
