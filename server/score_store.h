#pragma once
// Where the high-score entries live: one small interface, an embedded SQLite file for one machine and
// PostgreSQL for many server instances. Every statement is prepared; values never become SQL text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
  // The hash of the player key the game sent along (PlayerKeyHash), empty when none came: such a total is
  // recorded but never counts as verified.
  std::string PlayerKey;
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
  // The same player (by key) has a verified design of every level and the total is not below the sum of
  // those designs' declared building times: verified totals rank above the others.
  bool Verified = false;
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

// Designs the game sends; the server runs each again before it counts (design_verifier.h). A design is one
// row from its arrival to its verdict: waiting, claimed by a verifier of any instance, then verified or
// refused. The same player, level and text make one row however often they are sent.
enum class DesignState { Waiting = 0, Running = 1, Verified = 2, Refused = 3 };

struct DesignSubmission {
  int32_t Level = 0;  // 1 = the first level
  std::string Player;
  double BuildingTime = 0;  // seconds, as the player's game measured them
  std::string Design;       // the .solution text
  std::string Key;          // the same for the same level, player, key and text
  int64_t Submitted = 0;    // Unix seconds
  std::string PlayerKey;    // the hash of the sender's player key (PlayerKeyHash); empty: none was sent
  // Who sent it (the rate limit's key), kept only while it waits: the verifiers take waiting designs in turn
  // across senders.
  std::string Client;
};

struct DesignVerdict {
  bool Verified = false;
  std::string Reason;  // refused: why, in words a player understands
  double Cost = 0;
  int32_t Pieces = 0;
  double WinTime = 0;  // seconds of simulated time to the win
  std::string Fingerprint;
  // Verified: the design in the game's own form (its header line, then the beam lines), what is stored and
  // served. A refused design keeps no text.
  std::string Text;
};

struct DesignStatus {
  int64_t Id = 0;
  int32_t Level = 0;
  DesignState State = DesignState::Waiting;
  DesignVerdict Verdict;
  int64_t Rank = 0;  // verified: among the level's verified designs, by cost, then pieces, then arrival
};

// Why a new design was not taken.
enum class DesignRefusal {
  None,
  Full,         // as many designs as allowed wait for a verifier
  SenderBusy,   // as many of this sender's designs as one sender may have wait already
  NoAllowance,  // the sender has used its allowance of new designs for now
};

struct SubmittedDesign {
  DesignStatus Status;
  DesignRefusal Refused = DesignRefusal::None;
};

// What a sender may have in hand at once, and whether a new design of theirs may be taken now (the service's
// allowance, asked only for a design the store does not know yet).
struct DesignLimits {
  int64_t Capacity = 64;        // waiting designs in all
  int64_t PerSender = 2;        // waiting designs of one sender
  std::function<bool()> Admit;  // empty: always
};

struct DesignJob {
  int64_t Id = 0;
  int32_t Level = 0;
  std::string Design;
  double BuildingTime = 0;
};

struct DesignRow {
  int64_t Rank = 0;
  int64_t Id = 0;
  std::string Player;
  double Cost = 0;
  int32_t Pieces = 0;
  double WinTime = 0;
  double BuildingTime = 0;
  int64_t Submitted = 0;
};

struct LevelQuery {
  int32_t Level = 1;
  int64_t Offset = 0;
  int64_t Limit = 100;
  bool AllEntries = false;  // else each player's best design only
};

struct LevelSlice {
  std::vector<DesignRow> Rows;
  int64_t Total = 0;
};

// A line of the cost table: a player (by key) with a verified design of every level, their best verified
// cost of each level summed, then the pieces of those designs, then when their last level's first verified
// design arrived.
struct CostRow {
  int64_t Rank = 0;
  std::string Player;
  double Cost = 0;
  int64_t Pieces = 0;
  int64_t Completed = 0;  // Unix seconds
};

struct CostQuery {
  int64_t Offset = 0;
  int64_t Limit = 100;
};

struct CostSlice {
  std::vector<CostRow> Rows;
  int64_t Total = 0;
};

// A name belongs to the first player key that used it.
enum class NameClaim { Yours, Taken };

// Levels a player needs verified designs of before their total counts as verified.
inline constexpr int VerifiedLevelsNeeded = 11;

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

  // Takes a design to verify, or finds the row the same key made before. A new design is refused when the
  // limits say so. Each new design gets its turn: after what its sender already has waiting, and level with
  // what is being verified now, so that no sender's backlog stands before another sender's design.
  virtual SubmittedDesign SubmitDesign(const DesignSubmission& design, const DesignLimits& limits,
                                       StoreDeadline deadline) = 0;
  // The waiting design whose turn comes first (then the oldest), or one whose verifier claimed it before
  // `staleBefore` (Unix seconds) and never answered (its instance died), now claimed at `now`. Safe with any
  // number of verifiers in any number of instances: each design goes to one.
  virtual std::optional<DesignJob> ClaimDesign(int64_t now, int64_t staleBefore) = 0;
  // Stores the verdict: a verified design's text becomes the verdict's, a refused design's text is dropped.
  virtual void FinishDesign(int64_t id, const DesignVerdict& verdict) = 0;
  // Back to waiting: the verifier could not run it (not a verdict on the design).
  virtual void ReleaseDesign(int64_t id) = 0;
  // The rows with these ids that have their verdict.
  virtual std::vector<DesignStatus> FinishedDesigns(const std::vector<int64_t>& ids,
                                                    StoreDeadline deadline) = 0;
  virtual LevelSlice LevelTable(const LevelQuery& query, StoreDeadline deadline) = 0;
  // The exact text of a verified design.
  virtual std::optional<std::string> VerifiedDesign(int64_t id, StoreDeadline deadline) = 0;
  // The players with a verified design of every level, cheapest first.
  virtual CostSlice CostTable(const CostQuery& query, StoreDeadline deadline) = 0;
  // Binds `name` to the key hash unless another key has it.
  virtual NameClaim ClaimName(const std::string& name, const std::string& keyHash, int64_t now,
                              StoreDeadline deadline) = 0;

  // The best `limit` entries of the game, best time first.
  std::vector<TableRow> Best(int32_t gid, int64_t limit) {
    return Table(TableQuery{gid, 0, limit, true}).Rows;
  }
};

// The schema version this build writes and reads.
inline constexpr int ScoreSchemaVersion = 3;

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates the schema on first use; a database
// whose schema is newer than this build, or that cannot be opened, raises StoreError. `connections` bounds
// the connections a PostgreSQL store keeps open (one per database worker is enough).
std::unique_ptr<ScoreStore> OpenScoreStore(const std::string& database, int connections = 8);
