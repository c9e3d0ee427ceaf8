#pragma once
// What goes to the score server with a won design, and what its answer means to the player. Pure: the outbox
// (design_outbox.h) sends and keeps the requests.
#include <string>

namespace score {

// POST <ScoreServer>/api/designs, whatever the server's address ends with.
std::string DesignsAddress(const std::string& server);

// {"level": 3, "player": "Jan Novak", "buildingTime": 312.5, "design": "<the .solution text>", "playerKey":
// "<32 hexadecimal digits>"}; the player's name and the design in UTF-8 (a byte sequence that is not UTF-8
// becomes U+FFFD). Without a key (none could be kept) the body has no "playerKey".
std::string DesignRequestBody(int level, const std::string& playerUtf8, double buildingTime,
                              const std::string& design, const std::string& playerKey);
// A body kept by an older game, without a key: the same with `playerKey` added. Any other body as it is.
std::string WithPlayerKey(const std::string& body, const std::string& playerKey);
// The level a request body names, 0 when it names none.
int LevelOfRequest(const std::string& body);

enum class DesignVerdict {
  Verified,   // 200 with "verified": true: Rank and Level
  Refused,    // 422: Reason (the server's words)
  Dropped,    // 400: the server cannot read the request; sending it again would not help
  NameTaken,  // 409: the name belongs to another player (Reason: the name as the server spells it)
  Waiting,    // offline, refused to connect, timed out, 5xx or an answer that says nothing: sent again later
};

struct DesignAnswer {
  DesignVerdict Verdict = DesignVerdict::Waiting;
  int Level = 0;
  long long Rank = 0;
  std::string
      Reason;  // Refused: the server's reason (UTF-8); Waiting and Dropped: what happened, for the log
};

// The answer to a request for `level`: `reached` false when no HTTP answer came (`error` says why).
DesignAnswer ReadDesignAnswer(int level, bool reached, long status, const std::string& body,
                              const std::string& error);

}  // namespace score
