/*
 * Chooses the store by the prefix of the database string; an unknown prefix raises StoreError.
 */
#include "score_store.h"

#include "postgres_store.h"
#include "sqlite_store.h"

std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& database, int connections) {
  if (database.rfind("sqlite:", 0) == 0) {
    const std::string path = database.substr(7);
    if (path.empty()) throw StoreError("--db sqlite: needs a file path, e.g. sqlite:scores.db");
    return std::make_unique<SqliteStore>(path);
  }
  // The whole address is passed on, prefix included, unlike the SQLite path; `connections` matters
  // only here.
  if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
    return std::make_unique<PostgresStore>(database, connections);
  throw StoreError("--db must be sqlite:PATH or postgresql://...");
}
