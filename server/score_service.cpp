/*
 * Routes a request to a table page, a stored design, a submission or a refusal, and answers
 * through a callback. Handle checks the method and the address first; work that needs the store
 * goes through OnDatabase, which passes a job to the queue's threads or calls it at once as
 * expired. Table pages are kept in pages_ under pagesLock_, and generation_, raised after each
 * successful Record, outdates them. The queue has to end before these members do, which the
 * destructor sees to.
 */
#include "score_service.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "client_address.h"
#include "pages.h"
#include "query.h"
#include "score_check/score_check.h"
#include "submission.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows on a page of the table.
constexpr int64_t PageRows = 100;
// The furthest offset asked for: far beyond any table, and small enough for any database's integer.
constexpr int64_t MaxOffset = 1000000000;
// Table pages kept at once (each offset is a page of its own).
constexpr size_t MaxPages = 64;

// The English text doubles as the log note, so it must not contain anything secret from the
// request.
ServiceReply Refusal(int status, const std::string& cs, const std::string& en) {
  ServiceReply reply;
  reply.Status = status;
  reply.Body = RefusalPage(status, cs, en);
  reply.Note = en;
  return reply;
}

bool IsGame(const std::map<std::string, std::string>& values) {
  const auto gid = values.find("gid");
  return gid != values.end() && gid->second == GameId;
}

// A strong validator made from the page itself (FNV-1a): the same table gives the same tag in every
// instance.
std::string TagOf(const std::string& body) {
  uint64_t hash = 1469598103934665603ull;
  // The cast matters where char is signed: a byte above 127, as in Czech text, would otherwise be
  // sign-extended and change the upper bits of the hash.
  for (const char c : body) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return tag;
}

// True when If-None-Match names the tag (a list, or "*").
bool Matches(const std::string& ifNoneMatch, const std::string& tag) {
  if (ifNoneMatch.empty()) return false;
  if (ifNoneMatch.find('*') != std::string::npos) return true;
  // Without its quotes the tag is found anywhere in the header, so a list and a weak form such as
  // W/"..." match too.
  const std::string bare = tag.substr(1, tag.size() - 2);
  return ifNoneMatch.find(bare) != std::string::npos;
}

ServiceReply FromPage(const std::string& body, const std::string& contentType, const std::string& tag,
                      const std::string& ifNoneMatch) {
  ServiceReply reply;
  reply.ContentType = contentType;
  // Any cache may keep the table, and asks again each time: an unchanged table costs a 304 and no body.
  reply.Headers.emplace_back("Cache-Control", "no-cache");
  reply.Headers.emplace_back("ETag", tag);
  // The headers are already in place here, so a 304 carries the same ETag and Cache-Control as the
  // full page.
  if (Matches(ifNoneMatch, tag)) {
    reply.Status = 304;
    return reply;
  }
  reply.Body = body;
  return reply;
}

const char* const Robots = "User-agent: *\nDisallow: /savescore.php\nDisallow: /api/\nDisallow: /designs/\n";

// A table's page from the address: offset, limit (JSON only) and all; a refusal when one is malformed.
std::optional<ServiceReply> ReadPage(const std::map<std::string, std::string>& values, bool json,
                                     int64_t& offset, int64_t& limit, bool& all) {
  // On an HTML page a limit in the address is ignored, even a malformed one, and the caller's
  // default stays. The outputs are written only for keys that are present, so callers set their
  // defaults first.
  if (const auto given = values.find("limit"); json && given != values.end()) {
    const auto number = CanonicalDecimal(given->second, PageRows);
    if (!number || *number < 1)
      return Refusal(400, "limit je číslo od 1 do 100", "limit is a number from 1 to 100");
    limit = *number;
  }
  if (const auto given = values.find("offset"); given != values.end()) {
    const auto number = CanonicalDecimal(given->second, MaxOffset);
    if (!number)
      return Refusal(400, "offset je číslo od 0 do 1000000000", "offset is a number from 0 to 1000000000");
    offset = *number;
  }
  if (const auto given = values.find("all"); given != values.end()) {
    if (given->second != "0" && given->second != "1") return Refusal(400, "all je 0 nebo 1", "all is 0 or 1");
    all = given->second == "1";
  }
  return std::nullopt;
}

// "/levels/N" (a page) or "/api/levels/N" (JSON): the level's number and whether JSON was asked for.
std::optional<std::pair<int32_t, bool>> LevelOfPath(const std::string& path) {
  for (const bool json : {false, true}) {
    const std::string start = json ? "/api/levels/" : "/levels/";
    if (path.rfind(start, 0) != 0) continue;
    const auto number = CanonicalDecimal(path.substr(start.size()), 1000000);
    // A malformed number still counts as a level address, with level 0, which Handle then refuses
    // with 404 as out of range.
    if (!number) return std::pair<int32_t, bool>{0, json};
    return std::pair<int32_t, bool>{static_cast<int32_t>(*number), json};
  }
  return std::nullopt;
}

// "/designs/ID.solution": the design's id.
std::optional<int64_t> DesignOfPath(const std::string& path) {
  const std::string start = "/designs/", end = ".solution";
  // The size test comes before the subtraction below, which would wrap around on a shorter path.
  // "/designs/.solution" has 9 + 9 characters and no id, so it is turned away;
  // "/designs/7.solution" has 19 and leaves "7".
  if (path.rfind(start, 0) != 0 || path.size() <= start.size() + end.size() ||
      path.compare(path.size() - end.size(), end.size(), end) != 0)
    return std::nullopt;
  const auto number = CanonicalDecimal(path.substr(start.size(), path.size() - start.size() - end.size()),
                                       std::numeric_limits<int64_t>::max() / 2);
  if (!number || *number < 1) return std::nullopt;
  return *number;
}

}  // namespace

// Scores and designs get separate limiters with the same rate, so sending one does not use up the
// tokens of the other. The store is held by reference and must outlive the service.
ScoreService::ScoreService(ScoreStore& store, std::string secret, const ServiceSettings& settings,
                           DesignVerifiers* verifiers)
    : store_(store),
      secret_(std::move(secret)),
      settings_(settings),
      limit_(settings.SubmissionsPerMinute),
      designLimit_(settings.SubmissionsPerMinute),
      designAllowance_(settings.DesignsPerAddress, settings.DesignPeriod),
      verifiers_(verifiers),
      queue_(std::make_unique<DatabaseQueue>(settings.DatabaseWorkers, settings.DatabaseQueue)) {}

ScoreService::~ScoreService() {
  // Queued jobs use pages_, pagesLock_ and generation_, which are declared after queue_ and so
  // would be destroyed before it. Stopping first lets the last job finish while they still exist.
  Stop();
}

void ScoreService::Stop() {
  // From here on queue_ is null, and OnDatabase answers further jobs as expired.
  queue_.reset();
}

ServiceReply ScoreService::Unavailable(const std::string& note, bool submission) const {
  ServiceReply reply =
      submission ? Refusal(503,
                           "databáze teď neodpovídá; zkuste tuto adresu otevřít znovu později (výsledek se "
                           "zaznamená jen jednou)",
                           "the database does not answer now; open this address again later (a score is "
                           "recorded once however often it is opened)")
                 : Refusal(503, "databáze teď neodpovídá, zkuste to prosím později",
                           "the database does not answer now; please try again later");
  // Rounds up to whole seconds: 5000 ms gives 5, 5001 ms gives 6, and a timeout of zero still asks
  // for 1 below.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.DatabaseTimeout +
                                                                        std::chrono::milliseconds(999));
  reply.Headers.emplace_back("Retry-After", std::to_string(seconds.count() < 1 ? 1 : seconds.count()));
  reply.Note = note;
  return reply;
}

// The two POST addresses are matched on the raw path, before any decoding, and leave before the
// query is parsed. Everything after that is GET or HEAD, matched on the decoded path; HEAD is
// treated like GET here. Each branch returns after handing over `done`, so that it is not called
// twice.
void ScoreService::Handle(const ServiceRequest& request, Done done) {
  const std::string path = PathOf(request.Target);
  const bool post = path == "/api/designs" || path == "/api/players";
  if (post ? request.Method != "POST" : request.Method != "GET" && request.Method != "HEAD") {
    ServiceReply reply =
        post ? Refusal(405, "sem se posílá požadavkem POST", "this is sent with POST")
             : Refusal(405, "server přijímá jen požadavky GET", "only GET requests are served");
    reply.Headers.emplace_back("Allow", post ? "POST" : "GET, HEAD");
    return done(std::move(reply));
  }
  if (path == "/api/designs") return SaveDesign(request, done);
  if (path == "/api/players") return ClaimPlayerName(request, done);
  const auto parsed = ParseTarget(request.Target);
  if (!parsed) return done(Refusal(400, "adresa není platná", "the address is malformed"));
  const auto& values = parsed->Values;
  if (auto level = LevelOfPath(parsed->Path)) {
    LevelQuery query;
    query.Level = level->first;
    query.Limit = PageRows;
    const bool json = level->second;
    // Levels run from 1 to 11; this also catches the 0 that LevelOfPath gives for a malformed
    // number.
    if (query.Level < 1 || query.Level > VerifiedLevelsNeeded)
      return done(Refusal(404, "taková úroveň není", "there is no such level"));
    if (auto refused = ReadPage(values, json, query.Offset, query.Limit, query.AllEntries))
      return done(std::move(*refused));
    return ShowLevel(query, json, request, done);
  }
  if (auto id = DesignOfPath(parsed->Path)) return SendDesign(*id, request, done);
  if (parsed->Path == "/savescore.php") return SaveScore(values, request, done);
  if (parsed->Path == "/index.php" || parsed->Path == "/api/scores") {
    const bool json = parsed->Path == "/api/scores";
    // The count test guards values.at, which throws on a missing key. The JSON address needs only
    // the game's id, the HTML one also page=hiscore.
    if (json ? !IsGame(values)
             : (values.count("page") == 0 || values.at("page") != "hiscore" || !IsGame(values)))
      return done(json ? Refusal(404, "tabulka jen pro hru 151", "only game 151 has a table")
                       : Refusal(404, "stránka neexistuje; tabulka je na index.php?page=hiscore&gid=151",
                                 "no such page; the table is at index.php?page=hiscore&gid=151"));
    TableQuery query;
    query.Gid = std::atoi(GameId);
    query.Limit = PageRows;
    if (auto refused = ReadPage(values, json, query.Offset, query.Limit, query.AllEntries))
      return done(std::move(*refused));
    return ShowTable(query, json, request, done);
  }
  // The front page is the cost table: it ranks only what the server computed itself.
  if (parsed->Path == "/" || parsed->Path == "/cost" || parsed->Path == "/api/cost") {
    const bool json = parsed->Path == "/api/cost";
    CostQuery query;
    query.Limit = PageRows;
    // The cost table has no such choice: the value is checked, so all=2 is refused, and then
    // dropped.
    bool all = false;
    if (auto refused = ReadPage(values, json, query.Offset, query.Limit, all))
      return done(std::move(*refused));
    return ShowCost(query, json, request, done);
  }
  if (parsed->Path == "/favicon.ico" || parsed->Path == "/robots.txt") {
    const bool icon = parsed->Path == "/favicon.ico";
    static const std::string robots = Robots;
    const std::string& body = icon ? FaviconIco() : robots;
    ServiceReply reply =
        FromPage(body, icon ? "image/x-icon" : "text/plain; charset=utf-8", TagOf(body), request.IfNoneMatch);
    // Replaces the no-cache that FromPage set: these files may be kept for a day (86400 seconds)
    // without asking again.
    for (auto& [name, value] : reply.Headers)
      if (name == "Cache-Control") value = "max-age=86400";
    return done(std::move(reply));
  }
  done(Refusal(404, "stránka neexistuje", "no such page"));
}

void ScoreService::ShowTable(const TableQuery& query, bool json, const ServiceRequest& request, Done& done) {
  char key[64];
  // The key must hold everything that changes the page: "h0,100" is the first HTML page,
  // "j0,100,all" the JSON with every entry. The game is left out because Handle admits only one; a
  // second game would need its id here.
  std::snprintf(key, sizeof key, "%c%lld,%lld%s", json ? 'j' : 'h', static_cast<long long>(query.Offset),
                static_cast<long long>(query.Limit), query.AllEntries ? ",all" : "");
  // The query is captured by value because the job may run after Handle has returned.
  ShowKept(key, json, request, done, [this, query, json](StoreDeadline deadline) {
    const TableSlice slice = store_.Table(query, deadline);
    return json ? TableJson(query, slice) : TablePage(query, slice);
  });
}

void ScoreService::ShowCost(const CostQuery& query, bool json, const ServiceRequest& request, Done& done) {
  char key[64];
  // The leading 'c' keeps these keys apart from the time table's in the shared map: "cj0,100"
  // against "j0,100".
  std::snprintf(key, sizeof key, "c%c%lld,%lld", json ? 'j' : 'h', static_cast<long long>(query.Offset),
                static_cast<long long>(query.Limit));
  ShowKept(key, json, request, done, [this, query, json](StoreDeadline deadline) {
    const CostSlice slice = store_.CostTable(query, deadline);
    return json ? CostJson(query, slice) : CostPage(query, slice);
  });
}

void ScoreService::ShowKept(const std::string& key, bool json, const ServiceRequest& request, Done& done,
                            std::function<std::string(StoreDeadline)> make) {
  {
    std::lock_guard<std::mutex> guard(pagesLock_);
    const auto kept = pages_.find(key);
    // A kept page is served only while both hold: no score was recorded here since it was made,
    // and it is younger than PageLife. `done` is called with pagesLock_ held, so it must not ask
    // this service for a table on the same thread.
    if (kept != pages_.end() && kept->second.Generation == generation_ &&
        Clock::now() - kept->second.Made < settings_.PageLife)
      return done(
          FromPage(kept->second.Body, kept->second.ContentType, kept->second.ETag, request.IfNoneMatch));
  }
  // Counted from the request's arrival, so time spent waiting in the queue uses up the same
  // allowance as the database call.
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  OnDatabase(deadline, [this, key, json, make = std::move(make), ifNoneMatch = request.IfNoneMatch, deadline,
                        done = std::move(done)](bool expired) {
    if (expired) return done(Unavailable("the database queue is full or waited too long", false));
    // Read before the database is asked. If a score is recorded while the page is being made, the
    // page carries 7 while the counter is at 8, and it is not served again. Read afterwards, a
    // page without that score could pass as current until PageLife ran out.
    const uint64_t generation = generation_;
    Page page;
    try {
      page.Body = make(deadline);
    } catch (const StoreError& error) {
      return done(Unavailable(error.what(), false));
    }
    page.ContentType = json ? "application/json" : "text/html; charset=utf-8";
    page.ETag = TagOf(page.Body);
    page.Made = Clock::now();
    page.Generation = generation;
    // Built before the page is moved into the map, which leaves its strings unusable here.
    ServiceReply reply = FromPage(page.Body, page.ContentType, page.ETag, ifNoneMatch);
    {
      std::lock_guard<std::mutex> guard(pagesLock_);
      // Dropping everything keeps the map bounded without tracking use; a dropped page is simply
      // made again at its next request.
      if (pages_.size() >= MaxPages) pages_.clear();
      pages_[key] = std::move(page);
    }
    done(std::move(reply));
  });
}

void ScoreService::SaveScore(const std::map<std::string, std::string>& values, const ServiceRequest& request,
                             Done& done) {
  // The token is taken before the submission is checked, so failed attempts count as well. An
  // empty bucket is full again after the 60 seconds named below, whatever the rate.
  if (!limit_.Admit(LimitKey(request.Client))) {
    ServiceReply reply = Refusal(429, "příliš mnoho výsledků z této adresy; zkuste to znovu za minutu",
                                 "too many submissions from this address; try again in a minute");
    reply.Headers.emplace_back("Retry-After", "60");
    return done(std::move(reply));
  }
  SubmissionCheck check = CheckSubmission(values, secret_);
  if (check.Status != 200) return done(Refusal(check.Status, check.ReasonCs, check.ReasonEn));
  // The game's player key comes after the check value; a game that sends none makes a total that is recorded
  // but never verified.
  if (const auto key = values.find("key"); key != values.end()) {
    if (!IsPlayerKey(key->second))
      return done(Refusal(400, "klíč hráče není platný", "the player key is malformed"));
    // Only the hash goes into the entry; the key itself is not passed to the store.
    check.Entry.PlayerKey = PlayerKeyHash(key->second);
  }
  // The time comes from the server's clock, not from the request.
  check.Entry.Submitted =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  OnDatabase(deadline, [this, entry = check.Entry, deadline, done = std::move(done)](bool expired) {
    if (expired) {
      return done(Unavailable("not recorded: the database queue is full or waited too long", true));
    }
    try {
      // A name belongs to the first key that used it; an empty name is no one's.
      if (!entry.PlayerKey.empty() && !entry.Player.empty() &&
          store_.ClaimName(entry.Player, entry.PlayerKey, entry.Submitted, deadline) == NameClaim::Taken) {
        // The claim comes before Record so that a name held by another key leaves no entry behind.
        // A submission without a key skips the claim and is recorded all the same.
        ServiceReply reply = Refusal(409, NameTakenReasonCs, NameTakenReason);
        reply.Headers.emplace_back("Cache-Control", "no-store");
        return done(std::move(reply));
      }
      const RecordedEntry recorded = store_.Record(entry, deadline);
      // Raised only after Record has returned: raised earlier, a page read before the commit could
      // carry the new number and hide the score. It also moves for a repeated submission, which
      // merely costs remaking the pages.
      ++generation_;
      ServiceReply reply;
      reply.Body = RecordedPage(entry.Player, entry.Score, recorded.Rank, recorded.Id);
      reply.Note = recorded.Inserted ? "recorded" : "already recorded";
      // The page answers a one-time address: a cache must not keep it or answer it for someone else.
      reply.Headers.emplace_back("Cache-Control", "no-store");
      done(std::move(reply));
    } catch (const StoreError& error) {
      // Unknown separates a lost answer to the commit from a plain failure, but only in the log
      // note; the client is told in both cases to open the address again, which cannot record the
      // score twice.
      ServiceReply reply = Unavailable(
          std::string(error.Unknown ? "perhaps recorded: " : "not recorded: ") + error.what(), true);
      reply.Headers.emplace_back("Cache-Control", "no-store");
      done(std::move(reply));
    }
  });
}

void ScoreService::OnDatabase(StoreDeadline deadline, std::function<void(bool expired)> job) {
  // The queue takes the job only when there is room; otherwise it is still ours to call.
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(job));
  // The shared pointer keeps the job callable when Post declines it. A null or full queue runs it
  // right here with expired set, so the client still gets its answer, on the calling thread.
  if (!queue_ || !queue_->Post(deadline, [shared](bool expired) { (*shared)(expired); })) (*shared)(true);
}
