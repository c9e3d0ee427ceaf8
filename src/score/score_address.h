#pragma once
// The score address: the values the score server takes and the MD5 check value that tells it the address was
// made by the game.
#include <cstdint>
#include <string>

#include "score_check/score_check.h"  // GameId, Md5Hex, ScoreCheck

// The score server's base address and the secret it shares with the game, from "score.ini" (KEY=value lines
// ScoreServer and ScoreSecret). The secret is never printed, logged or shown.
inline constexpr const char* ScoreSettingsFile = "score.ini";

struct ScoreSettings {
  std::string Server;
  std::string Secret;
};

namespace score {

// Reads the file (a game-style path, relative to the game folder). A missing or unreadable file, or a missing
// or empty key, raises EInOutError naming the file and the key, never the secret's value.
ScoreSettings ReadScoreSettings(const std::string& path);

// The total building time in hundredths of a second: seconds x 100 taken to single precision and rounded to
// the nearest whole number, halves to the even one. Out-of-range times from a damaged level file are clamped.
int32_t ScoreFromTotalTime(long double totalSeconds);

// A random number 0..999999 as decimal text, from a generator seeded by the clock.
std::string RandomRand();

// server + "savescore.php?gid=151&player=...&score=...&email=...&rand=...&check=...", then "&key=" and the
// player key when there is one (a server that knows no keys ignores it). The values go in as they are: only
// filtered names (letters, blank, "-", ".", "@", "_") and hexadecimal digits reach this point.
std::string ScoreAddress(const std::string& server, const std::string& player, int32_t score,
                         const std::string& email, const std::string& rand, const std::string& check,
                         const std::string& playerKey = "");

// POST <ScoreServer>/api/players: claims a name for the player key before a total goes out under it.
std::string PlayersAddress(const std::string& server);

// The cost table: the score server's front page.
std::string CostTableAddress(const std::string& server);

// The high-score table's page.
std::string HighScoreTableAddress(const std::string& server);

}  // namespace score
