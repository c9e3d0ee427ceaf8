/*
 * Builds the JSON body of a design request and turns the server's reply into a verdict. Bodies are
 * also read back, possibly in a later session, to find their level or add a key. Parsing is told
 * not to throw: broken text becomes a value that is not an object, and each reader then falls back
 * to a default.
 */
#include "score/design_request.h"

#include <nlohmann/json.hpp>

namespace score {

std::string DesignsAddress(const std::string& server) {
  std::string base = server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/api/designs";
}

std::string DesignRequestBody(int level, const std::string& playerUtf8, double buildingTime,
                              const std::string& design, const std::string& playerKey) {
  nlohmann::json body = {
      {"level", level}, {"player", playerUtf8}, {"buildingTime", buildingTime}, {"design", design}};
  if (!playerKey.empty()) body["playerKey"] = playerKey;
  // The replace handler matters: by default dump throws on a string that is not valid UTF-8.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WithPlayerKey(const std::string& body, const std::string& playerKey) {
  if (playerKey.empty()) return body;
  nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
  // Returned byte for byte rather than dumped again, so SendWaiting can compare the two bodies to
  // see whether a key was added.
  if (!request.is_object() || request.contains("playerKey")) return body;
  request["playerKey"] = playerKey;
  return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int LevelOfRequest(const std::string& body) {
  const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
  // The contains test has to come first, since operator[] on a const object must not be given a
  // key that is absent.
  if (!request.is_object() || !request.contains("level") || !request["level"].is_number_integer()) return 0;
  return request["level"].get<int>();
}

DesignAnswer ReadDesignAnswer(int level, bool reached, long status, const std::string& body,
                              const std::string& error) {
  // The verdict starts as Waiting, so a return that sets none keeps the request for another try.
  DesignAnswer answer;
  answer.Level = level;
  if (!reached) {
    answer.Reason = error;
    return answer;
  }
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  auto text = [&json](const char* key) {
    return json.is_object() && json.contains(key) && json[key].is_string() ? json[key].get<std::string>()
                                                                           : std::string();
  };
  const bool verified = json.is_object() && json.contains("verified") && json["verified"].is_boolean() &&
                        json["verified"].get<bool>();
  // A 200 without "verified": true, such as a page from some other server, matches no case here
  // and stays Waiting.
  if (status == 200 && verified) {
    answer.Verdict = DesignVerdict::Verified;
    if (json.contains("level") && json["level"].is_number_integer()) answer.Level = json["level"].get<int>();
    if (json.contains("rank") && json["rank"].is_number_integer())
      answer.Rank = json["rank"].get<long long>();
    return answer;
  }
  if (status == 422) {
    answer.Verdict = DesignVerdict::Refused;
    answer.Reason = text("reason");
    return answer;
  }
  if (status == 409) {
    answer.Verdict = DesignVerdict::NameTaken;
    answer.Reason = text("player");
    return answer;
  }
  if (status == 400) {
    answer.Verdict = DesignVerdict::Dropped;
    answer.Reason = text("error").empty() ? text("reason") : text("error");
    return answer;
  }
  // Other statuses end here with the verdict still Waiting; 503 gives "the server answered 503".
  answer.Reason = "the server answered " + std::to_string(status);
  return answer;
}

}  // namespace score
