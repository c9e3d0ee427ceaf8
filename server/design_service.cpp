// The score service's design routes: taking a sent design for verification, the per-level tables of verified
// designs and the designs' texts.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "client_address.h"
#include "design_verifier.h"
#include "pages.h"
#include "platform/os/code_page.h"
#include "platform/os/digest.h"
#include "score_check/score_check.h"
#include "score_check/transliteration.h"
#include "score_service.h"
#include "submission.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The longest building time believed for one level: thirty days (eleven of them still fit the total's
// hundredths of a second).
constexpr double MaxBuildingTime = 30.0 * 24 * 3600;

// Marked no-store because the same request can get another answer later: a design that was still
// waiting has its verdict the next time it is sent.
ServiceReply Json(int status, std::string body) {
  ServiceReply reply;
  reply.Status = status;
  reply.ContentType = "application/json";
  reply.Body = std::move(body);
  reply.Headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

ServiceReply NameTaken(const std::string& player) {
  ServiceReply reply = Json(409, "{\"verified\":false,\"player\":\"" + EscapeJson(player) +
                                     "\",\"error\":\"" + EscapeJson(NameTakenReason) + "\"}\n");
  reply.Note = "name taken";
  return reply;
}

ServiceReply BadDesign(const std::string& why) {
  ServiceReply reply = Json(400, "{\"verified\":false,\"error\":\"" + EscapeJson(why) + "\"}\n");
  reply.Note = why;
  return reply;
}

// A 503 by default, which blames the server's load. Callers overwrite the status with 429 when the
// sender's own rate is the reason; Retry-After, in seconds, stays either way.
ServiceReply Busy(const std::string& why, int retryAfter) {
  ServiceReply reply = Json(503, "{\"verified\":false,\"error\":\"" + EscapeJson(why) + "\"}\n");
  reply.Headers.emplace_back("Retry-After", std::to_string(retryAfter));
  reply.Note = why;
  return reply;
}

// A refused design is a 422: the request was understood and judged, so sending the same design
// again brings the same answer.
ServiceReply Answer(const DesignStatus& status) {
  ServiceReply reply = Json(status.Verdict.Verified ? 200 : 422, DesignAnswerJson(status));
  reply.Note = status.Verdict.Verified ? "verified" : "refused: " + status.Verdict.Reason;
  return reply;
}

bool Finished(const DesignStatus& status) {
  return status.State == DesignState::Verified || status.State == DesignState::Refused;
}

// The body's fields, checked; an empty `error` when the body has the expected shape.
struct SentDesign {
  DesignSubmission Design;
  std::string Error;
};

// The name in the table's alphabet, the way the game's high-score dialog puts it there: Czech letters lose
// their accents, anything else outside it becomes "_". Empty `error` when it is a name.
std::string TableName(const nlohmann::json& json, std::string& error) {
  const auto player = json.find("player");
  if (player == json.end() || !player->is_string()) {
    error = "\"player\" must be a string";
    return "";
  }
  std::string name;
  try {
    name = score::Transliterate(os::Utf8ToCp1250(player->get<std::string>()));
  } catch (const std::exception&) {
    error = "\"player\" is not a name the game can write";
    return "";
  }
  // Checked on the converted name, the text that will be stored, and not on the UTF-8 bytes that
  // were sent. The name is returned even when this sets an error, so callers must look at the
  // error first.
  if (name.find_first_not_of(' ') == std::string::npos || name.size() > MaxPlayerLength)
    error = "the name must have 1 to " + std::to_string(MaxPlayerLength) + " characters";
  return name;
}

// The hash of the body's player key; empty when it has none. `error` when it has one that is not a key.
std::string KeyHashOf(const nlohmann::json& json, std::string& error) {
  const auto key = json.find("playerKey");
  // A missing key is no error here; the callers decide. SaveDesign answers it with a 422 of its
  // own, ClaimPlayerName with a 400.
  if (key == json.end()) return "";
  if (!key->is_string() || !IsPlayerKey(key->get<std::string>())) {
    error = "\"playerKey\" must be " + std::to_string(PlayerKeyLength) + " lower-case hexadecimal digits";
    return "";
  }
  return PlayerKeyHash(key->get<std::string>());
}

// Checks the fields' types first, then their ranges, and stops at the first problem. The design is
// complete, with its key, only when the error comes back empty.
SentDesign ReadBody(const std::string& body) {
  SentDesign sent;
  // The last argument turns exceptions off: text that does not parse gives a discarded value,
  // which the next line tests.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    sent.Error = "the body is not a JSON object";
    return sent;
  }
  const auto field = [&](const char* name) { return json.find(name); };
  const auto level = field("level"), time = field("buildingTime"), design = field("design");
  // The name is converted inside one of the conditions of this chain, and the empty branch after
  // it is taken when that conversion set an error. The player key is hashed last, once the other
  // fields have the right types.
  if (level == json.end() || !level->is_number_integer()) {
    sent.Error = "\"level\" must be a whole number";
  } else if (sent.Design.Player = TableName(json, sent.Error); !sent.Error.empty()) {
  } else if (time == json.end() || !time->is_number()) {
    sent.Error = "\"buildingTime\" must be a number of seconds";
  } else if (design == json.end() || !design->is_string()) {
    sent.Error = "\"design\" must be the design's text";
  } else {
    sent.Design.PlayerKey = KeyHashOf(json, sent.Error);
  }
  if (!sent.Error.empty()) return sent;
  // Compared at 64 bits before it is narrowed. Cast first, 4294967297 would turn into 1 and pass
  // for a real level.
  const int64_t number = level->get<int64_t>();
  if (number < 1 || number > VerifiedLevelsNeeded) {
    sent.Error = "there is no level " + std::to_string(number);
    return sent;
  }
  sent.Design.Level = static_cast<int32_t>(number);
  sent.Design.BuildingTime = time->get<double>();
  // Finiteness is asked first because comparisons with NaN are false, so the two range tests alone
  // would let it through.
  if (!std::isfinite(sent.Design.BuildingTime) || sent.Design.BuildingTime < 0 ||
      sent.Design.BuildingTime > MaxBuildingTime) {
    sent.Error = "\"buildingTime\" must be a number of seconds from 0 to 30 days";
    return sent;
  }
  sent.Design.Design = design->get<std::string>();
  if (sent.Design.Design.empty() || sent.Design.Design.size() > MaxDesignBytes) {
    sent.Error = "the design's text must have 1 to " + std::to_string(MaxDesignBytes) + " bytes";
    return sent;
  }
  // One key for the same level, player, player key, time and text: sending it again finds its verdict.
  std::string identity = std::to_string(sent.Design.Level);
  // The line break keeps neighbouring fields apart: without it level 1 with player "2x" and level
  // 12 with player "x" would both begin "12x" and could share a key.
  identity += '\n';
  identity += sent.Design.Player;
  identity += '\n';
  identity += sent.Design.PlayerKey;
  identity += '\n';
  char seconds[40];
  // Seventeen significant digits tell any two different doubles apart, so another building time
  // makes another key.
  std::snprintf(seconds, sizeof seconds, "%.17g", sent.Design.BuildingTime);
  identity += seconds;
  identity += '\n';
  identity += sent.Design.Design;
  sent.Design.Key = os::Sha256Hex(identity.data(), identity.size());
  return sent;
}

}  // namespace

// An empty result means the post may go on. Parameters after the first semicolon are cut off, and
// blanks and letter case ignored, so "Application/JSON; charset=utf-8" is accepted.
std::optional<ServiceReply> ScoreService::RefusedPost(const ServiceRequest& request) const {
  // A page of another site can make its visitors' browsers post, but only a form's kinds of body without
  // asking: a JSON body, and an Origin that is this server's own, are what the game and this site send.
  const std::string type = request.ContentType.substr(0, request.ContentType.find(';'));
  std::string bare;
  for (const char c : type)
    if (c != ' ' && c != '\t') bare.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (bare != "application/json") {
    ServiceReply reply =
        Json(415, "{\"error\":\"the body must be JSON (Content-Type: application/json)\"}\n");
    reply.Note = "not JSON";
    return reply;
  }
  // A request without an Origin passes, since clients other than browsers need not send one. Host
  // carries no scheme, so the Origin is compared with both the http and the https form.
  if (!request.Origin.empty() && request.Origin != "http://" + request.Host &&
      request.Origin != "https://" + request.Host) {
    ServiceReply reply = Json(403, "{\"error\":\"posts from other sites' pages are not taken\"}\n");
    reply.Note = "foreign origin";
    return reply;
  }
  return std::nullopt;
}

// Takes a design in three stages: checks that need no database, a database job that claims the
// name and stores the design, then a wait for the verdict. Every path answers through done once,
// and the later stages run after this method has returned.
void ScoreService::SaveDesign(const ServiceRequest& request, Done& done) {
  if (!designLimit_.Admit(LimitKey(request.Client))) {
    ServiceReply reply = Busy("too many designs from this address; try again in a minute", 60);
    reply.Status = 429;
    return done(std::move(reply));
  }
  if (auto refused = RefusedPost(request)) return done(std::move(*refused));
  if (!verifiers_) return done(Busy("this server does not verify designs", 3600));
  SentDesign sent = ReadBody(request.Body);
  if (!sent.Error.empty()) return done(BadDesign(sent.Error));
  if (sent.Design.PlayerKey.empty()) {
    // Without a key no one can tell whose it is: it never counts, so it is not run either.
    ServiceReply reply = Json(422, "{\"verified\":false,\"level\":" + std::to_string(sent.Design.Level) +
                                       ",\"reason\":\"" + EscapeJson(NoKeyReason) + "\"}\n");
    reply.Note = "no player key";
    return done(std::move(reply));
  }
  sent.Design.Submitted = UnixNow();
  // The same key as the rate limit uses, so designs from one IPv6 /64 network count as one
  // sender's.
  sent.Design.Client = LimitKey(request.Client);
  // Both times run from the arrival of the request, so time spent in the database queue is taken
  // out of them and not added on top.
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  const auto waitUntil = request.Received + settings_.VerifyWait;
  DesignLimits limits;
  limits.Capacity = verifiers_->Settings().Queue;
  limits.PerSender = settings_.DesignsWaitingPerAddress;
  // Handed over as a function, so nothing is taken from the allowance at this point. It holds its
  // own copy of the client key because the design is moved into the job below.
  limits.Admit = [this, client = sent.Design.Client] { return designAllowance_.Admit(client); };
  // Adding 999 ms before the cut to whole seconds rounds up: a timeout of 2500 ms gives 3, one of
  // 2000 ms stays 2.
  const int retry = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                         settings_.DatabaseTimeout + std::chrono::milliseconds(999))
                                         .count());
  // The job owns what it needs, as the request may be gone when it runs. The caller's done is
  // moved from here on and must not be used again in this method.
  OnDatabase(deadline, [this, design = std::move(sent.Design), deadline, waitUntil, limits, retry,
                        done = std::move(done)](bool expired) {
    if (expired)
      return done(Busy("the database queue is full or waited too long; send the design again later", retry));
    SubmittedDesign submitted;
    try {
      // The name is claimed before the design is stored, so a design whose name belongs to another
      // key does not reach the verifiers.
      if (store_.ClaimName(design.Player, design.PlayerKey, design.Submitted, deadline) == NameClaim::Taken)
        return done(NameTaken(design.Player));
      submitted = store_.SubmitDesign(design, limits, deadline);
    } catch (const StoreError& error) {
      return done(Busy(std::string("the design was not taken: ") + error.what(), retry));
    }
    // A full queue keeps the 503, being the server's state. The two refusals that come from what
    // this sender has already sent become 429.
    switch (submitted.Refused) {
      case DesignRefusal::Full:
        return done(
            Busy("as many designs as the server takes wait for verification; send it again later", 30));
      case DesignRefusal::SenderBusy: {
        ServiceReply reply = Busy(
            "designs from this address already wait for verification; send this one once they have their "
            "verdicts",
            30);
        reply.Status = 429;
        return done(std::move(reply));
      }
      case DesignRefusal::NoAllowance: {
        ServiceReply reply = Busy("this address has sent as many new designs as it may for now", 300);
        reply.Status = 429;
        return done(std::move(reply));
      }
      case DesignRefusal::None:
        break;
    }
    // A design sent before may already have its verdict; it is answered at once, with no wait.
    if (Finished(submitted.Status)) return done(Answer(submitted.Status));
    // A verdict that lands between these two calls is not lost: the watcher asks the store by id,
    // so it also finds one written before the waiter was added. Waiting through a callback leaves
    // this database thread free for other jobs.
    verifiers_->Wake();
    verifiers_->Await(submitted.Status.Id, waitUntil, [done](std::optional<DesignStatus> status) {
      // No status means that the wait ran out or the verifiers are stopping. The design stays
      // stored, and the same body makes the same key, so sending it again picks up where this left
      // off.
      if (!status)
        return done(Busy("the design is still being verified; send it again to hear its verdict", 10));
      done(Answer(*status));
    });
  });
}

// Draws on the same per-address limit as SaveDesign, so claims and designs together use it up.
void ScoreService::ClaimPlayerName(const ServiceRequest& request, Done& done) {
  if (!designLimit_.Admit(LimitKey(request.Client))) {
    ServiceReply reply = Busy("too many requests from this address; try again in a minute", 60);
    reply.Status = 429;
    return done(std::move(reply));
  }
  if (auto refused = RefusedPost(request)) return done(std::move(*refused));
  const nlohmann::json json = nlohmann::json::parse(request.Body, nullptr, false);
  // A discarded parse result is not an object either, so this one test covers broken JSON as well
  // as JSON of another kind.
  std::string error = json.is_object() ? "" : "the body is not a JSON object";
  std::string name, keyHash;
  // The steps run only while the error is still empty, so the first problem found is the one
  // reported.
  if (error.empty()) name = TableName(json, error);
  if (error.empty()) keyHash = KeyHashOf(json, error);
  if (error.empty() && keyHash.empty()) error = "\"playerKey\" is missing";
  if (!error.empty()) return done(BadDesign(error));
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  OnDatabase(deadline, [this, name, keyHash, deadline, done = std::move(done)](bool expired) {
    if (expired) return done(Busy("the database queue is full or waited too long; try again later", 5));
    try {
      if (store_.ClaimName(name, keyHash, UnixNow(), deadline) == NameClaim::Taken)
        return done(NameTaken(name));
    } catch (const StoreError& error) {
      return done(Busy(std::string("the name was not claimed: ") + error.what(), 5));
    }
    ServiceReply reply = Json(200, "{\"player\":\"" + EscapeJson(name) + "\",\"yours\":true}\n");
    reply.Note = "name claimed";
    done(std::move(reply));
  });
}

// Serves one slice of a level's table as JSON or as a page; both forms come from the same store
// read and differ only in rendering and content type.
void ScoreService::ShowLevel(const LevelQuery& query, bool json, const ServiceRequest& request, Done& done) {
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  OnDatabase(deadline, [this, query, json, deadline, done = std::move(done)](bool expired) {
    if (expired) return done(Unavailable("the database queue is full or waited too long", false));
    std::string body;
    try {
      const LevelSlice slice = store_.LevelTable(query, deadline);
      body = json ? LevelJson(query, slice) : LevelPage(query, slice);
    } catch (const StoreError& error) {
      return done(Unavailable(error.what(), false));
    }
    ServiceReply reply;
    reply.ContentType = json ? "application/json" : "text/html; charset=utf-8";
    // A cache may keep the reply but must ask again before using it, because newly verified
    // designs change the table.
    reply.Headers.emplace_back("Cache-Control", "no-cache");
    reply.Body = std::move(body);
    done(std::move(reply));
  });
}

void ScoreService::SendDesign(int64_t id, const ServiceRequest& request, Done& done) {
  const StoreDeadline deadline = request.Received + settings_.DatabaseTimeout;
  OnDatabase(deadline, [this, id, deadline, done = std::move(done)](bool expired) {
    if (expired) return done(Unavailable("the database queue is full or waited too long", false));
    std::optional<std::string> text;
    try {
      text = store_.VerifiedDesign(id, deadline);
    } catch (const StoreError& error) {
      return done(Unavailable(error.what(), false));
    }
    // An id without a verified design is a 404, kept apart from a store failure, which is reported
    // as unavailable.
    if (!text) {
      ServiceReply reply;
      reply.Status = 404;
      reply.ContentType = "text/plain; charset=utf-8";
      reply.Body = "There is no verified design " + std::to_string(id) + ".\n";
      return done(std::move(reply));
    }
    ServiceReply reply;
    reply.ContentType = "text/plain; charset=utf-8";
    // A verified design never changes: any cache may keep it.
    reply.Headers.emplace_back("Cache-Control", "public, max-age=86400");
    // The id is a number, so it needs no escaping inside the quotes: id 12 is saved as
    // design12.solution.
    reply.Headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"design" + std::to_string(id) + ".solution\"");
    reply.Body = std::move(*text);
    done(std::move(reply));
  });
}
