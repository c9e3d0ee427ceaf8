// The two stores behind one interface: the same cases on a fresh SQLite file and on a throwaway PostgreSQL
// cluster (with_postgres.sh starts it and names it in DT_TEST_POSTGRES).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "score_store.h"
#include "support/scratch_folder.h"

namespace {

ScoreEntry Entry(const std::string& player, int32_t score, int32_t rand, int64_t submitted = 1765843200) {
  return ScoreEntry{151, player, score, player + "@mail.cz", rand, submitted, ""};
}

DesignSubmission Design(int32_t level, const std::string& player, double buildingTime,
                        const std::string& text, const std::string& key, int64_t submitted,
                        const std::string& playerKey = "") {
  return DesignSubmission{level, player, buildingTime, text, key, submitted, playerKey, ""};
}

class Store : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "SQLite") {
      database_ = "sqlite:" + (folder_ / "scores.db").string();
      return;
    }
    const char* url = std::getenv("DT_TEST_POSTGRES");
    if (!url) GTEST_SKIP() << "DT_TEST_POSTGRES is not set: run through tests/server/with_postgres.sh";
    database_ = url;
    // Every case starts on an empty database.
    PGconn* connection = PQconnectdb(url);
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(connection, "DROP TABLE IF EXISTS scores, schema_version, designs, players"));
    PQfinish(connection);
  }
  std::unique_ptr<ScoreStore> Open(int connections = 8) { return OpenScoreStore(database_, connections); }
  // Runs an SQL statement outside the store (to look at or tamper with the schema).
  std::string Sql(const std::string& sql) {
    if (GetParam() == "SQLite") {
      sqlite3* db = nullptr;
      sqlite3_open((folder_ / "scores.db").c_str(), &db);
      std::string out;
      sqlite3_exec(
          db, sql.c_str(),
          [](void* text, int, char** values, char**) {
            *static_cast<std::string*>(text) += values[0] ? values[0] : "";
            return 0;
          },
          &out, nullptr);
      sqlite3_close(db);
      return out;
    }
    PGconn* connection = PQconnectdb(database_.c_str());
    PGresult* result = PQexec(connection, sql.c_str());
    std::string out =
        PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    PQfinish(connection);
    return out;
  }

  ScratchFolder folder_;
  std::string database_;
};

TEST_P(Store, SchemaIsMadeOnceWithItsVersionAndKeepsTheEntries) {
  {
    auto store = Open();
    EXPECT_EQ(store->Count(151), 0);
    EXPECT_TRUE(store->Record(Entry("Jan Novak", 5000, 1)).Inserted);
  }
  EXPECT_EQ(Sql("SELECT version FROM schema_version"), std::to_string(ScoreSchemaVersion));
  auto again = Open();
  EXPECT_EQ(again->Count(151), 1);
  EXPECT_EQ(Sql("SELECT count(*) FROM schema_version"), "1");
}

TEST_P(Store, ANewerSchemaIsRefused) {
  Open();
  Sql("UPDATE schema_version SET version = " + std::to_string(ScoreSchemaVersion + 1));
  try {
    Open();
    ADD_FAILURE() << "a store of a newer schema opened";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("schema version " + std::to_string(ScoreSchemaVersion + 1)),
              std::string::npos)
        << error.what();
  }
}

// A table made by the first version keeps its entries and gains the designs.
// Older tables keep every entry: version 1 gains the designs and the player keys, version 2 the player keys,
// and its refused designs lose their text.
TEST_P(Store, AnOlderTableGainsWhatItLacksAndKeepsItsEntries) {
  for (const int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    if (GetParam() == "SQLite")
      std::filesystem::remove(folder_ / "scores.db");
    else
      Sql("DROP TABLE IF EXISTS scores, schema_version, designs, players");
    {
      auto store = Open();
      store->Record(Entry("Jan Novak", 5000, 1));
      store->SubmitDesign(Design(1, "Jan Novak", 100, "beam refused", "k", 0), {}, NoDeadline);
      const auto job = store->ClaimDesign(1000, 0);
      DesignVerdict refused;
      refused.Reason = "lost";
      store->FinishDesign(job->Id, refused);
    }
    // What that version's schema was: no player keys, no players, and refused designs kept their text.
    Sql("ALTER TABLE scores DROP COLUMN player_key");
    Sql("DROP TABLE players");
    Sql("DROP INDEX designs_by_key");
    Sql("DROP INDEX designs_by_turn");
    Sql("DROP INDEX designs_by_client");
    for (const char* column : {"player_key", "client", "turn"})
      Sql(std::string("ALTER TABLE designs DROP COLUMN ") + column);
    Sql("UPDATE designs SET design = 'beam refused'");
    if (version == 1) Sql("DROP TABLE designs");
    Sql("UPDATE schema_version SET version = " + std::to_string(version));
    auto store = Open();
    EXPECT_EQ(store->Count(151), 1);
    EXPECT_EQ(Sql("SELECT max(version) FROM schema_version"), std::to_string(ScoreSchemaVersion));
    EXPECT_EQ(Sql("SELECT count(*) FROM designs WHERE design <> ''"), "0");
    const SubmittedDesign taken =
        store->SubmitDesign(Design(1, "Jan Novak", 100, "beam", "k2", 0), {}, NoDeadline);
    EXPECT_GT(taken.Status.Id, 0);
    EXPECT_EQ(taken.Status.State, DesignState::Waiting);
    EXPECT_EQ(store->ClaimName("Jan Novak", "hash", 0, NoDeadline), NameClaim::Yours);
  }
}

// Each waiting design goes to exactly one of many verifiers claiming at once; a claim whose verifier went
// away is taken again; the waiting queue is bounded; the level table holds verified designs only, cheapest
// first.
TEST_P(Store, DesignsGoToOneVerifierEachAndOnlyVerifiedOnesAreListed) {
  auto store = Open();
  constexpr int Designs = 24;
  DesignLimits limits;
  limits.Capacity = Designs;
  for (int i = 0; i < Designs; ++i)
    EXPECT_EQ(store
                  ->SubmitDesign(Design(2, "P" + std::to_string(i % 3), 100, "beam " + std::to_string(i),
                                        "key" + std::to_string(i), 0),
                                 limits, NoDeadline)
                  .Refused,
              DesignRefusal::None);
  EXPECT_EQ(store->SubmitDesign(Design(2, "Late", 100, "beam", "late", 0), limits, NoDeadline).Refused,
            DesignRefusal::Full);
  const SubmittedDesign again =
      store->SubmitDesign(Design(2, "P0", 100, "beam 0", "key0", 0), limits, NoDeadline);
  EXPECT_EQ(again.Refused, DesignRefusal::None) << "a design sent again is found, not queued";
  EXPECT_EQ(again.Status.Id, 1);

  std::mutex lock;
  std::vector<int64_t> claimed;
  std::vector<std::thread> verifiers;
  for (int v = 0; v < 6; ++v)
    verifiers.emplace_back([&] {
      while (const auto job = store->ClaimDesign(1000, 0)) {
        std::lock_guard<std::mutex> guard(lock);
        claimed.push_back(job->Id);
      }
    });
  for (auto& verifier : verifiers) verifier.join();
  std::sort(claimed.begin(), claimed.end());
  ASSERT_EQ(claimed.size(), static_cast<size_t>(Designs));
  EXPECT_EQ(std::adjacent_find(claimed.begin(), claimed.end()), claimed.end()) << "a design claimed twice";
  // Their verifiers went away: a claim made before the stale bound is taken again, once.
  const auto stale = store->ClaimDesign(2000, 1001);
  ASSERT_TRUE(stale);
  store->ReleaseDesign(stale->Id);
  EXPECT_EQ(store->ClaimDesign(2000, 0)->Id, stale->Id) << "a released design waits again";

  for (int i = 0; i < Designs; ++i) {
    DesignVerdict verdict;
    verdict.Verified = i % 4 != 0;
    verdict.Reason = verdict.Verified ? "" : "lost";
    verdict.Cost = 100 - i;
    verdict.Pieces = 3;
    verdict.Text = verdict.Verified ? "beam " + std::to_string(i) + " as run" : "";
    store->FinishDesign(claimed[i], verdict);
  }
  const LevelSlice all = store->LevelTable({2, 0, 100, true}, NoDeadline);
  EXPECT_EQ(all.Total, Designs - Designs / 4);
  for (size_t i = 1; i < all.Rows.size(); ++i) EXPECT_LE(all.Rows[i - 1].Cost, all.Rows[i].Cost);
  const LevelSlice best = store->LevelTable({2, 0, 100, false}, NoDeadline);
  EXPECT_EQ(best.Total, 3);
  const auto finished = store->FinishedDesigns({claimed[0], claimed[1]}, NoDeadline);
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].State, DesignState::Refused);
  EXPECT_EQ(finished[1].State, DesignState::Verified);
  EXPECT_GE(finished[1].Rank, 1);
  EXPECT_FALSE(store->VerifiedDesign(claimed[0], NoDeadline)) << "a refused design is not served";
  EXPECT_EQ(store->VerifiedDesign(claimed[1], NoDeadline), "beam 1 as run")
      << "the text as the verifier wrote it";
  EXPECT_EQ(Sql("SELECT count(*) FROM designs WHERE state = 3 AND design <> ''"), "0")
      << "a refused design keeps no text";
  EXPECT_EQ(store->LevelTable({3, 0, 100, true}, NoDeadline).Total, 0);
}

TEST_P(Store, RanksFollowTheTimeThenTheOrderOfArrival) {
  auto store = Open();
  const struct {
    const char* player;
    int32_t score;
    int64_t rank;  // at the moment of recording
  } table[] = {
      {"Slow", 90000, 1}, {"Fast", 1000, 1}, {"Middle", 5000, 2}, {"Tie", 5000, 3}, {"Slowest", 99999, 5}};
  int32_t rand = 0;
  for (const auto& row : table) {
    const RecordedEntry recorded = store->Record(Entry(row.player, row.score, ++rand));
    EXPECT_TRUE(recorded.Inserted) << row.player;
    EXPECT_EQ(recorded.Rank, row.rank) << row.player;
  }
  const auto best = store->Best(151, 100);
  std::vector<std::string> players;
  for (const auto& row : best) players.push_back(row.Player);
  EXPECT_EQ(players, (std::vector<std::string>{"Fast", "Middle", "Tie", "Slow", "Slowest"}));
  EXPECT_EQ(best[2].Rank, 3);
  EXPECT_EQ(best[2].Score, 5000);
  EXPECT_EQ(best[2].Submitted, 1765843200);
  EXPECT_EQ(store->Best(151, 2).size(), 2u);
  EXPECT_TRUE(store->Best(152, 100).empty());
}

TEST_P(Store, TheSameEntryIsStoredOnceAndAnswersWithItsRank) {
  auto store = Open();
  const RecordedEntry first = store->Record(Entry("Jan Novak", 5000, 42));
  store->Record(Entry("Better", 100, 1));
  const RecordedEntry replay = store->Record(Entry("Jan Novak", 5000, 42, 1900000000));
  EXPECT_FALSE(replay.Inserted);
  EXPECT_EQ(replay.Id, first.Id);
  EXPECT_EQ(replay.Rank, 2);
  EXPECT_EQ(store->Count(151), 2);
  EXPECT_EQ(store->Best(151, 100)[1].Submitted, 1765843200) << "a replay changes nothing";
  // Another rand, score or player is another entry.
  for (const ScoreEntry& other :
       {Entry("Jan Novak", 5000, 43), Entry("Jan Novak", 5001, 42), Entry("Jan Novakk", 5000, 42)})
    EXPECT_TRUE(store->Record(other).Inserted) << other.Player << " " << other.Score << " " << other.Rand;
}

// Many servers (here: many threads, each with its own connection) get the same address at once: exactly one
// row per entry, and every caller is told the same one.
TEST_P(Store, ConcurrentReplaysStoreEachEntryOnce) {
  auto store = Open(8);
  constexpr int Threads = 8, Entries = 40;
  std::vector<std::vector<int64_t>> ids(Threads, std::vector<int64_t>(Entries));
  std::atomic<int> inserted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < Entries; ++i) {
        const RecordedEntry recorded = store->Record(Entry("Racer", 1000 + i, i));
        ids[t][i] = recorded.Id;
        if (recorded.Inserted) ++inserted;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(inserted, Entries);
  EXPECT_EQ(store->Count(151), Entries);
  for (int t = 1; t < Threads; ++t) EXPECT_EQ(ids[t], ids[0]);
}

// Values are bound, never pasted into SQL: quotes, comments and statements come back as they went in.
TEST_P(Store, ValuesThatLookLikeSqlAreStoredAsText) {
  auto store = Open();
  const std::vector<std::string> names = {"x'); DROP TABLE scores; --", "Robert' OR '1'='1", "a\"b\\c;--",
                                          "<script>alert(1)</script>", "Ji\xc5\x99\xc3\xad"};
  int32_t rand = 0;
  for (const auto& name : names) {
    ++rand;
    store->Record(Entry(name, 7000 + rand, rand));
  }
  std::set<std::string> stored;
  for (const auto& row : store->Best(151, 100)) stored.insert(row.Player);
  EXPECT_EQ(stored, std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(store->Count(151), static_cast<int64_t>(names.size()));
}

// Pages of every entry or of each player's best, with the whole table's size; ranks run on across pages.
TEST_P(Store, TablePagesOfEveryEntryOrEachPlayersBest) {
  auto store = Open();
  // 150 entries by 3 players: Ann's best is the best of all, Bob has one entry.
  int32_t rand = 0;
  for (int i = 0; i < 149; ++i) store->Record(Entry(i % 2 ? "Ann" : "Cyril", 1000 + i, ++rand));
  const RecordedEntry bob = store->Record(Entry("Bob", 1050, ++rand));
  EXPECT_EQ(bob.Rank, 52) << "51 entries are faster or as fast and earlier";
  const TableSlice second = store->Table(TableQuery{151, 100, 100, true});
  EXPECT_EQ(second.Total, 150);
  ASSERT_EQ(second.Rows.size(), 50u);
  EXPECT_EQ(second.Rows[0].Rank, 101);
  EXPECT_EQ(second.Rows[0].Score, 1099);
  const TableSlice best = store->Table(TableQuery{151, 0, 100, false});
  EXPECT_EQ(best.Total, 3);
  std::vector<std::string> players;
  for (const auto& row : best.Rows) players.push_back(row.Player + " " + std::to_string(row.Score));
  EXPECT_EQ(players, (std::vector<std::string>{"Cyril 1000", "Ann 1001", "Bob 1050"}));
  EXPECT_EQ(best.Rows[2].Id, bob.Id);
  EXPECT_EQ(store->Table(TableQuery{151, 1, 1, false}).Rows.at(0).Rank, 2);
  EXPECT_TRUE(store->Table(TableQuery{151, 500, 100, true}).Rows.empty());

  // An entry removed by its id (the host's command) is gone from both.
  EXPECT_TRUE(store->Remove(bob.Id));
  EXPECT_FALSE(store->Remove(bob.Id));
  EXPECT_EQ(store->Table(TableQuery{151, 0, 100, false}).Total, 2);
  EXPECT_EQ(store->Count(151), 149);
}

// A call whose deadline has passed stores nothing: the client has been told it failed.
TEST_P(Store, NothingIsStoredAfterTheDeadline) {
  auto store = Open();
  const auto past = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  EXPECT_THROW(store->Record(Entry("Late", 1000, 1), past), StoreError);
  EXPECT_THROW(store->Table(TableQuery{151, 0, 100, false}, past), StoreError);
  EXPECT_EQ(store->Count(151), 0);
  EXPECT_TRUE(
      store->Record(Entry("Late", 1000, 1), std::chrono::steady_clock::now() + std::chrono::seconds(30))
          .Inserted);
}

TEST_P(Store, AnUnreachableDatabaseIsAClearError) {
  const std::string bad =
      GetParam() == "SQLite"
          ? "sqlite:" + (folder_ / "no" / "such" / "folder.db").string()
          : std::regex_replace(database_, std::regex("/postgres\\?"), "/no_such_database?");
  try {
    OpenScoreStore(bad);
    ADD_FAILURE() << bad;
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam()), std::string::npos) << error.what();
  }
}

// E-mail addresses are kept from other users of the machine: the file and its companions are the owner's.
TEST(StoreFile, TheSqliteFileAndItsCompanionsAreTheOwnersOnly) {
  ScratchFolder folder;
  const mode_t before = umask(022);
  {
    auto store = OpenScoreStore("sqlite:" + (folder / "scores.db").string());
    store->Record(Entry("Jan", 1000, 1));
    for (const char* name : {"scores.db", "scores.db-wal", "scores.db-shm"}) {
      struct stat status {};
      ASSERT_EQ(stat((folder / name).c_str(), &status), 0) << name;
      EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
  }
  umask(before);
}

// Once the schema is there, a role that may only read and add entries runs the server; it cannot create
// anything (PostgreSQL 15's default for the public schema).
TEST(StorePostgreSQL, ARoleWithSelectAndInsertOnlyRunsOnAnExistingSchema) {
  const char* url = std::getenv("DT_TEST_POSTGRES");
  if (!url) GTEST_SKIP() << "DT_TEST_POSTGRES is not set: run through tests/server/with_postgres.sh";
  PGconn* admin = PQconnectdb(url);
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK);
  PQsetNoticeProcessor(
      admin, [](void*, const char*) {}, nullptr);
  for (const char* sql :
       {"DROP TABLE IF EXISTS scores, schema_version, designs, players", "DROP ROLE IF EXISTS scores_app"})
    PQclear(PQexec(admin, sql));
  OpenScoreStore(url)->Record(Entry("Owner", 1000, 1));
  for (const char* sql : {"CREATE ROLE scores_app LOGIN", "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
                          "GRANT SELECT, INSERT ON scores, schema_version, designs, players TO scores_app"}) {
    PGresult* result = PQexec(admin, sql);
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(admin);
    PQclear(result);
  }
  const std::string app = std::regex_replace(url, std::regex("user=[^&]*"), "user=scores_app");
  {
    auto store = OpenScoreStore(app);
    EXPECT_EQ(store->ClaimName("Player", "hash", 0, NoDeadline), NameClaim::Yours);
    EXPECT_TRUE(store->Record(Entry("Player", 900, 2)).Inserted);
    EXPECT_EQ(store->Table(TableQuery{151, 0, 100, false}).Total, 2);
    EXPECT_THROW(store->Remove(1), StoreError) << "removing is the owner's";
  }
  for (const char* sql : {"DROP OWNED BY scores_app", "DROP ROLE scores_app"}) PQclear(PQexec(admin, sql));
  PQfinish(admin);
}

// A verified design of `level` for a player key, verified at once.
int64_t VerifiedDesign(ScoreStore& store, int level, const std::string& player, const std::string& keyHash,
                       double cost, int pieces, double buildingTime = 100) {
  static int serial = 0;
  const std::string text = "beam " + std::to_string(++serial);
  DesignSubmission design =
      Design(level, player, buildingTime, text, "key " + text, 1765843200 + serial, keyHash);
  const SubmittedDesign taken = store.SubmitDesign(design, {}, NoDeadline);
  const auto job = store.ClaimDesign(2000000000, 0);
  EXPECT_TRUE(job && job->Id == taken.Status.Id);
  DesignVerdict verdict;
  verdict.Verified = true;
  verdict.Cost = cost;
  verdict.Pieces = pieces;
  verdict.Text = text;
  store.FinishDesign(taken.Status.Id, verdict);
  return taken.Status.Id;
}

ScoreEntry KeyedEntry(const std::string& player, int32_t score, int32_t rand, const std::string& keyHash) {
  ScoreEntry entry = Entry(player, score, rand);
  entry.PlayerKey = keyHash;
  return entry;
}

// A total is verified only for a player key with a verified design of every level, and only when it is not
// below the building times declared with those designs; a copied set of designs sent with a total of nothing
// stays unverified, below every verified total.
TEST_P(Store, ATotalIsVerifiedByItsKeysDesignsAndTheirDeclaredTimes) {
  auto store = Open();
  for (int level = 1; level <= VerifiedLevelsNeeded; ++level) {
    VerifiedDesign(*store, level, "Ann", "ka", 10, 5, 100);
    VerifiedDesign(*store, level, "Ann", "ka", 20, 5, 40);  // a second, dearer one built faster
    VerifiedDesign(*store, level, "Copier", "kc", 10, 5, 0.5 * 5);
    if (level < VerifiedLevelsNeeded) VerifiedDesign(*store, level, "Ten", "kt", 10, 5);
  }
  int32_t rand = 0;
  store->Record(KeyedEntry("Ann", 44000, ++rand, "ka"));    // the least times: 11 x 40 s
  store->Record(KeyedEntry("Ann", 43000, ++rand, "ka"));    // below them
  store->Record(KeyedEntry("Copier", 0, ++rand, "kc"));     // 0:00:00 with copied designs
  store->Record(KeyedEntry("Copier", 2750, ++rand, "kc"));  // exactly the floor it declared
  store->Record(KeyedEntry("Ten", 90000, ++rand, "kt"));    // ten levels only
  store->Record(KeyedEntry("Nobody", 100, ++rand, ""));     // no key
  store->Record(KeyedEntry("Ann", 99000, ++rand, "kb"));    // Ann's name, another key's total
  std::vector<std::string> all;
  for (const TableRow& row : store->Table(TableQuery{151, 0, 100, true}).Rows)
    all.push_back(row.Player + " " + std::to_string(row.Score) + (row.Verified ? " v" : ""));
  EXPECT_EQ(all, (std::vector<std::string>{"Copier 2750 v", "Ann 44000 v", "Copier 0", "Nobody 100",
                                           "Ann 43000", "Ten 90000", "Ann 99000"}));
  // Each player's best is their best verified total, never a faster unverified one.
  std::vector<std::string> best;
  for (const TableRow& row : store->Table(TableQuery{151, 0, 100, false}).Rows)
    best.push_back(row.Player + " " + std::to_string(row.Score) + (row.Verified ? " v" : ""));
  EXPECT_EQ(best, (std::vector<std::string>{"Copier 2750 v", "Ann 44000 v", "Nobody 100", "Ten 90000"}));
  // The rank a new total is told counts the verified ones first.
  EXPECT_EQ(store->Record(KeyedEntry("Nobody", 1, ++rand, "")).Rank, 4);
}

// The cost table: player keys with a verified design of every level, by the sum of each level's cheapest,
// then by pieces, then by who completed first; the name is the key's latest.
TEST_P(Store, TheCostTableRanksByCostThenPiecesThenWhoCompletedFirst) {
  auto store = Open();
  const struct {
    const char* Key;
    double Cost;
    int Pieces;
    int Levels;
  } players[] = {{"ka", 10, 5, 11}, {"kb", 10, 4, 11}, {"kc", 10, 5, 11}, {"kd", 1, 1, 10}, {"ke", 9, 9, 11}};
  for (int level = 1; level <= VerifiedLevelsNeeded; ++level)
    for (const auto& p : players)
      if (level <= p.Levels)
        VerifiedDesign(*store, level, std::string("Name ") + p.Key, p.Key, p.Cost, p.Pieces);
  VerifiedDesign(*store, 1, "Renamed a", "ka", 50, 1);  // dearer: the level's best stays
  const CostSlice slice = store->CostTable(CostQuery{0, 100}, NoDeadline);
  EXPECT_EQ(slice.Total, 4);
  std::vector<std::string> rows;
  for (const CostRow& row : slice.Rows)
    rows.push_back(std::to_string(row.Rank) + " " + row.Player + " " + std::to_string(std::lround(row.Cost)) +
                   " " + std::to_string(row.Pieces));
  EXPECT_EQ(rows, (std::vector<std::string>{"1 Name ke 99 99", "2 Name kb 110 44", "3 Renamed a 110 55",
                                            "4 Name kc 110 55"}));
  EXPECT_GT(slice.Rows[0].Completed, 1765843200);
  const CostSlice page = store->CostTable(CostQuery{1, 2}, NoDeadline);
  ASSERT_EQ(page.Rows.size(), 2u);
  EXPECT_EQ(page.Rows[0].Rank, 2);
  EXPECT_EQ(page.Rows[1].Player, "Renamed a");
}

TEST_P(Store, ANameBelongsToTheFirstKeyThatUsesIt) {
  auto store = Open();
  EXPECT_EQ(store->ClaimName("Jan Novak", "one", 1, NoDeadline), NameClaim::Yours);
  EXPECT_EQ(store->ClaimName("Jan Novak", "two", 2, NoDeadline), NameClaim::Taken);
  EXPECT_EQ(store->ClaimName("Jan Novak", "one", 3, NoDeadline), NameClaim::Yours);
  EXPECT_EQ(store->ClaimName("Jan Novakova", "two", 4, NoDeadline), NameClaim::Yours);
  EXPECT_EQ(Sql("SELECT since FROM players WHERE name = 'Jan Novak'"), "1");
}

// Waiting designs are taken in turn across senders: a sender's second design waits behind another sender's
// first, a sender may have only so many waiting, and the allowance is asked only for a design not known yet.
TEST_P(Store, WaitingDesignsAreTakenInTurnAcrossSenders) {
  auto store = Open();
  int asked = 0;
  DesignLimits limits;
  limits.PerSender = 2;
  limits.Admit = [&] { return ++asked <= 4; };
  auto send = [&](const std::string& text, const std::string& client) {
    DesignSubmission design = Design(1, "P", 100, text, "key " + text, 0, "k");
    design.Client = client;
    return store->SubmitDesign(design, limits, NoDeadline);
  };
  const int64_t x1 = send("x1", "10.0.0.1").Status.Id, x2 = send("x2", "10.0.0.1").Status.Id;
  EXPECT_EQ(send("x3", "10.0.0.1").Refused, DesignRefusal::SenderBusy);
  const int64_t y1 = send("y1", "10.0.0.2").Status.Id;
  EXPECT_EQ(send("x1", "10.0.0.1").Status.Id, x1) << "a known design is found, not refused";
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(store->ClaimDesign(1000, 0)->Id, x1);
  // x1 is being verified: a third sender's design comes before x2, after y1.
  const int64_t z1 = send("z1", "10.0.0.3").Status.Id;
  EXPECT_EQ(send("z2", "10.0.0.3").Refused, DesignRefusal::NoAllowance);
  std::vector<int64_t> order;
  while (const auto job = store->ClaimDesign(1000, 0)) order.push_back(job->Id);
  EXPECT_EQ(order, (std::vector<int64_t>{y1, z1, x2}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

TEST(StoreAddress, UnknownKindsAreRefused) {
  for (const std::string bad : {"", "scores.db", "sqlite:", "mysql://x", "file:scores.db"})
    EXPECT_THROW(OpenScoreStore(bad), StoreError) << bad;
}

}  // namespace
