#include "score_service.h"

#include <chrono>
#include <cstdlib>

#include "pages.h"
#include "query.h"
#include "score_check/score_check.h"
#include "submission.h"

namespace {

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

}  // namespace

ServiceReply ScoreService::Handle(const std::string& method, const std::string& target,
                                  const std::string& client) {
  if (method != "GET") {
    ServiceReply reply = Refusal(405, "server přijímá jen požadavky GET", "only GET requests are served");
    reply.Headers.emplace_back("Allow", "GET");
    return reply;
  }
  const auto parsed = ParseTarget(target);
  if (!parsed) return Refusal(400, "adresa není platná", "the address is malformed");
  const auto& values = parsed->Values;
  try {
    if (parsed->Path == "/savescore.php") return SaveScore(values, client);
    if (parsed->Path == "/index.php") {
      const auto page = values.find("page");
      if (page == values.end() || page->second != "hiscore" || !IsGame(values))
        return Refusal(404, "stránka neexistuje; tabulka je na index.php?page=hiscore&gid=151",
                       "no such page; the table is at index.php?page=hiscore&gid=151");
      ServiceReply reply;
      reply.Body = TablePage(store_.Best(std::atoi(GameId), 100));
      reply.Headers.emplace_back("Cache-Control", "no-cache");
      return reply;
    }
    if (parsed->Path == "/api/scores") {
      if (!IsGame(values)) return Refusal(404, "tabulka jen pro hru 151", "only game 151 has a table");
      int64_t limit = 100;
      if (const auto given = values.find("limit"); given != values.end()) {
        const auto number = CanonicalDecimal(given->second, 100);
        if (!number || *number < 1)
          return Refusal(400, "limit je číslo od 1 do 100", "limit is a number from 1 to 100");
        limit = *number;
      }
      ServiceReply reply;
      reply.ContentType = "application/json";
      reply.Body = TableJson(std::atoi(GameId), store_.Best(std::atoi(GameId), limit));
      reply.Headers.emplace_back("Cache-Control", "no-cache");
      return reply;
    }
    if (parsed->Path == "/") {
      ServiceReply reply;
      reply.Status = 302;
      reply.Headers.emplace_back("Location", std::string("/") + TablePath);
      return reply;
    }
  } catch (const StoreError& error) {
    ServiceReply reply = Refusal(503, "databáze teď neodpovídá, zkuste to prosím později",
                                 "the database does not answer now; please try again later");
    reply.Note = error.what();
    return reply;
  }
  return Refusal(404, "stránka neexistuje", "no such page");
}

ServiceReply ScoreService::SaveScore(const std::map<std::string, std::string>& values,
                                     const std::string& client) {
  if (!limit_.Admit(client)) {
    ServiceReply reply = Refusal(429, "příliš mnoho výsledků z této adresy; zkuste to znovu za minutu",
                                 "too many submissions from this address; try again in a minute");
    reply.Headers.emplace_back("Retry-After", "60");
    return reply;
  }
  SubmissionCheck check = CheckSubmission(values, secret_);
  if (check.Status != 200) return Refusal(check.Status, check.ReasonCs, check.ReasonEn);
  check.Entry.Submitted =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const RecordedEntry recorded = store_.Record(check.Entry);
  ServiceReply reply;
  reply.Body = RecordedPage(check.Entry.Player, check.Entry.Score, recorded.Rank);
  reply.Note = recorded.Inserted ? "recorded" : "already recorded";
  // The page answers a one-time address: a cache must not keep it or answer it for someone else.
  reply.Headers.emplace_back("Cache-Control", "no-store");
  return reply;
}
